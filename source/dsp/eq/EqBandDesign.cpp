/*
 * Turns band settings into biquad coefficients. A band gain picks the nearest row of a fitted
 * table, and the mid band blends the rows of its two neighbouring frequency points.
 * designBandSections then scales and clamps each of a band's five sections and hands them to
 * designEqSection. EqCurveSettings::designSections chains these steps for all three bands.
 * Sections a table row lacks stay neutral.
 */
#include "dsp/eq/EqBandDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float neutralFreqHz = 1000.0f;
constexpr float neutralQ = 1.0f;
constexpr float maxTableGainDb = 12.0f;
constexpr float rowStepDb = 0.1f;
// Applied only at rates up to 48 kHz; higher rates keep 0.49 times the rate as their ceiling.
constexpr float sectionCapHz = 20900.0f;
constexpr float sectionFloorHz = 20.0f;
constexpr double capRateLimit = 48000.0;

EqBandSections neutralSections() noexcept
{
    // With 0 dB, A is 1, so a peak section's numerator equals its denominator and the neutral
    // sections pass the signal unchanged.
    EqBandSections s;
    s.freqHz.fill (neutralFreqHz);
    s.q.fill (neutralQ);
    s.gainDb.fill (0.0f);
    return s;
}

// Geometric interpolation in single precision; the ends (t = 0 or 1, or equal values) are exact.
float interpolateFrequency (float a, float b, float t) noexcept
{
    // Returning the ends without exp and log keeps them exact. At 7000 Hz designMidBand gets k =
    // 59 and t = 1, so it returns point 60's frequency bit for bit.
    if (a == b || t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    return std::exp ((1.0f - t) * std::log (a) + t * std::log (b));
}

float interpolateLinear (float a, float b, float t) noexcept
{
    return (1.0f - t) * a + t * b;
}
} // namespace

int eqTableRowForGain (float gainDb) noexcept
{
    // A NaN or infinite gain maps to row 120, the 0 dB row. For example, 0 dB gives 12 / 0.1 = row
    // 120, +12 dB gives row 240 and -12 dB gives row 0. The final clamp keeps rounding inside
    // 0..240.
    const float g = std::isfinite (gainDb) ? std::clamp (gainDb, -maxTableGainDb, maxTableGainDb) : 0.0f;
    const float quotient = (g + maxTableGainDb) / rowStepDb;
    return std::clamp (static_cast<int> (std::round (quotient)), 0, EqTables::numRows - 1);
}

EqBandSections lookupShelfSections (EqTableRef table, float gainDb) noexcept
{
    // Starting from neutral means a missing table, or a row shorter than one section, yields a
    // pass-through band.
    auto out = neutralSections();
    if (table.firstRow == nullptr || table.rowLength < 3)
        return out;

    const float* row = table.firstRow + static_cast<std::ptrdiff_t> (eqTableRowForGain (gainDb)) * table.rowLength;
    // A 48 kHz row of 9 floats fills sections 0..2 and leaves 3 and 4 neutral. A 15-float per-rate
    // row fills all five.
    const int count = std::min (table.rowLength / 3, eqSectionsPerBand);
    for (int i = 0; i < count; ++i)
    {
        const auto s = static_cast<std::size_t> (i);
        out.freqHz[s] = row[3 * i];
        out.q[s] = row[3 * i + 1];
        out.gainDb[s] = row[3 * i + 2];
    }
    return out;
}

EqBandSections designMidBand (float mfFreq, float mfGain, int rateIndex) noexcept
{
    const float f = std::isfinite (mfFreq) ? std::clamp (mfFreq, EqTables::midPointLowHz, EqTables::midPointHighHz)
                                           : 1000.0f;
    // Point position 60 x ln(f / 220) / ln(31.818182); the ratio of the logs first, so that 7000 Hz
    // lands on point 60 exactly.
    const float p = 60.0f * (std::log (f / EqTables::midPointLowHz) / std::log (EqTables::midPointRatio));
    // The clamp to 59 keeps k + 1 a valid point at the top. At f = 220 Hz, p = 0 gives k = 0 and t
    // = 0; at 7000 Hz, p = 60 gives k = 59 and t = 1.
    const int k = std::clamp (static_cast<int> (std::floor (p)), 0, EqTables::numMidPoints - 2);
    const float t = p - static_cast<float> (k);

    // Both neighbours use the same gain row, so only the frequency point changes between them.
    const auto lower = lookupShelfSections (EqTables::mfTableForRate (rateIndex, k), mfGain);
    const auto upper = lookupShelfSections (EqTables::mfTableForRate (rateIndex, k + 1), mfGain);

    EqBandSections out;
    for (std::size_t i = 0; i < static_cast<std::size_t> (eqSectionsPerBand); ++i)
    {
        // Frequencies blend geometrically, and Q and gain blend linearly in the same t.
        out.freqHz[i] = interpolateFrequency (lower.freqHz[i], upper.freqHz[i], t);
        out.q[i] = interpolateLinear (lower.q[i], upper.q[i], t);
        out.gainDb[i] = interpolateLinear (lower.gainDb[i], upper.gainDb[i], t);
    }
    return out;
}

// Coefficient formulas: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter
// coefficients" (peakingEQ, lowShelf, highShelf with the Q form of the bandwidth).
Biquad<double> designEqSection (EqSectionType type, double freqHz, double q, double gainDb, double sampleRate) noexcept
{
    // Any failed check returns the default Biquad (b0 = 1, the rest 0), which is a pass-through.
    const bool usable = std::isfinite (freqHz) && std::isfinite (q) && std::isfinite (gainDb)
                        && std::isfinite (sampleRate) && sampleRate > 0.0 && freqHz > 0.0 && q > 0.0;
    if (! usable)
        return {};

    // A is 10^(gain / 40); for example +6 dB gives about 1.995. At 48 kHz, 1000 Hz gives w0 of
    // about 0.1309 rad.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const double c = std::cos (w0);
    const double s = std::sin (w0);

    if (type == EqSectionType::peak)
    {
        const double alpha = s / (2.0 * q);
        const double a0 = 1.0 + alpha / A;
        return { (1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha / A) / a0 };
    }

    // For the shelves, beta is 2 x sqrt(A) x sin(w0) / (2Q) with the constant folded in. It is
    // shared by both shelf branches.
    const double beta = std::sqrt (A) * s / q;
    if (type == EqSectionType::lowShelf)
    {
        const double a0 = (A + 1.0) + (A - 1.0) * c + beta;
        return { A * ((A + 1.0) - (A - 1.0) * c + beta) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0,
                 A * ((A + 1.0) - (A - 1.0) * c - beta) / a0, -2.0 * ((A - 1.0) + (A + 1.0) * c) / a0,
                 ((A + 1.0) + (A - 1.0) * c - beta) / a0 };
    }

    // Every type other than peak and lowShelf reaches this high-shelf branch.
    const double a0 = (A + 1.0) - (A - 1.0) * c + beta;
    return { A * ((A + 1.0) + (A - 1.0) * c + beta) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
             A * ((A + 1.0) + (A - 1.0) * c - beta) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
             ((A + 1.0) - (A - 1.0) * c - beta) / a0 };
}

EqBandCoefficients designBandSections (const EqBandSections& sections, const EqSectionTypes& types,
                                       float freqMultiplier, float gainMultiplier, double sampleRate) noexcept
{
    // At 48000 or 44100 Hz the ceiling is 20900 Hz, because 0.49 x rate is 23520 or 21609. At
    // 96000 Hz it stays 47040. Taking lo as min(20, hi) keeps lo <= hi, as std::clamp requires,
    // even for tiny or non-positive rates, which designEqSection then turns into pass-throughs.
    float hi = static_cast<float> (0.49 * sampleRate);
    if (sampleRate <= capRateLimit && hi > sectionCapHz)
        hi = sectionCapHz;
    const float lo = std::min (sectionFloorHz, hi);

    EqBandCoefficients out;
    for (std::size_t i = 0; i < static_cast<std::size_t> (eqSectionsPerBand); ++i)
    {
        // The multiplier acts before the clamp. A NaN product passes std::clamp unchanged and
        // becomes a pass-through in designEqSection. The scaled gain is not clamped.
        const float f = std::clamp (freqMultiplier * sections.freqHz[i], lo, hi);
        const float gain = gainMultiplier * sections.gainDb[i];
        out[i] = designEqSection (types[i], f, sections.q[i], gain, sampleRate);
    }
    return out;
}

void EqCurveSettings::designSections (double sampleRate, std::array<Biquad<double>, eqNumSections>& out) const noexcept
{
    // The 48 kHz tables are always used, whatever sampleRate is. A non-zero freqHi flag selects
    // half 1.
    const std::array<EqBandSections, eqNumBands> bands {
        lookupShelfSections (EqTables::lfShelfTable48k (lfFreqHi != 0 ? 1 : 0), lfGain),
        designMidBand (mfFreq, mfGain, EqTables::rateIndex48k),
        lookupShelfSections (EqTables::hfShelfTable48k (hfFreqHi != 0 ? 1 : 0), hfGain),
    };
    const std::array<const EqSectionTypes*, eqNumBands> types { &lfSectionTypes, &mfSectionTypes, &hfSectionTypes };

    for (std::size_t b = 0; b < bands.size(); ++b)
    {
        const auto band = designBandSections (bands[b], *types[b], freqScale[b], gainScale[b], sampleRate);
        // Band b fills sections b x 5 through b x 5 + 4.
        std::copy (band.begin(), band.end(), out.begin() + static_cast<std::ptrdiff_t> (b) * eqSectionsPerBand);
    }
}
