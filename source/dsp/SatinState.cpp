/*
 * Processes up to two channels through one of two modes, air and body, whose filter designs and
 * branch weights come from a masked coefficient table. prepare unmasks that table and sizes the
 * buffer of added values. setRate derives the rate-dependent smoothing constants and clears all
 * state. updateDesign redesigns only when the mode or amount changes, copying the shared designs
 * into each channel. process then runs, per sample, a high-pass and mode-specific tone path, a
 * differentiated product branch and a peak-normalised cubic branch. It writes the output in place
 * and the channel-averaged added signal into values.
 */
#include "dsp/SatinState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/MaskedConstants.h"
#include "dsp/SatinCoefficients.h"

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
// The dynamic gain is recomputed once every 8 samples per channel, not on every sample.
constexpr int dynamicGainInterval = 8;

double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

double clampFrequency (double frequency, double rate) noexcept
{
    // The 0.49-of-rate limit keeps tan away from its pole at half the rate; e.g. at 96 kHz
    // frequencies are capped at 47040 Hz.
    return std::clamp (frequency, 1.0, 0.49 * rate);
}

// Bilinear-transform high- and low-pass sections (RBJ "Audio EQ Cookbook" forms, written with
// K = tan(pi f / r)).
KernelBiquad makeHighPass (double frequency, double q, double rate) noexcept
{
    const double K = std::tan (std::numbers::pi * clampFrequency (frequency, rate) / rate);
    const double n = 1.0 / (1.0 + K / q + K * K);
    KernelBiquad s;
    s.b0 = n;
    s.b1 = -2.0 * n;
    s.b2 = n;
    // n is 1 / a0, so every coefficient is already normalised and the section's a0 is taken as 1.
    s.a1 = 2.0 * n * (K * K - 1.0);
    s.a2 = n * (1.0 - K / q + K * K);
    return s;
}

KernelBiquad makeLowPassAt (double clampedFrequency, double q, double rate) noexcept
{
    // Using Kp = 1 / tan gives the same normalised section as the K form (numerator and
    // denominator multiplied by Kp squared). Callers must pass a frequency already limited below
    // half the rate.
    const double Kp = 1.0 / std::tan (std::numbers::pi * clampedFrequency / rate);
    const double n = 1.0 / (1.0 + Kp / q + Kp * Kp);
    KernelBiquad s;
    s.b0 = n;
    s.b1 = 2.0 * n;
    s.b2 = n;
    s.a1 = 2.0 * n * (1.0 - Kp * Kp);
    s.a2 = n * (1.0 - Kp / q + Kp * Kp);
    return s;
}

KernelBiquad makeLowPass (double frequency, double q, double rate) noexcept
{
    return makeLowPassAt (clampFrequency (frequency, rate), q, rate);
}

KernelBiquad makeHighShelf (double frequency, double q, double gain, double rate) noexcept
{
    // JUCE returns b0, b1, b2, a0, a1, a2, so index 3 is a0; dividing by it normalises this
    // section like the others.
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeHighShelf (rate, clampFrequency (frequency, rate), q, gain);
    const double inverseA0 = 1.0 / c[3];
    KernelBiquad s;
    s.b0 = c[0] * inverseA0;
    s.b1 = c[1] * inverseA0;
    s.b2 = c[2] * inverseA0;
    s.a1 = c[4] * inverseA0;
    s.a2 = c[5] * inverseA0;
    return s;
}

bool finiteSections (const std::initializer_list<const KernelBiquad*> sections) noexcept
{
    return std::all_of (sections.begin(), sections.end(), [] (const KernelBiquad* s) { return s->hasFiniteState(); });
}
} // namespace

SatinState::SatinState()
{
    // Derives the rate-dependent constants and clears every channel at construction, before any
    // prepare.
    setRate (rate);
}

void SatinState::prepare (int maxBlockSize)
{
    std::array<float, coefficientCount> plain {};
    // The satin table is unmasked with its own selector into a float buffer and then copied into
    // k.
    unscrambleConstants (satinCoefficients::maskedValues.data(), maskSelectors::satinEngine, coefficientCount, plain.data());
    std::copy (plain.begin(), plain.end(), k.begin());

    // Room for eight times the largest block, with at least one value even for a zero or negative
    // size; e.g. 512 gives 4096 values.
    values.assign (static_cast<size_t> (std::max (1, 8 * std::max (0, maxBlockSize))), 0.0f);
    valueCount = 0;
    // Resetting designedMode makes the next updateDesign with a real mode count as a mode change,
    // so every filter is rebuilt.
    designedMode = -1;
}

void SatinState::setRate (double newRate) noexcept
{
    // A non-positive rate falls back to 96 kHz so the exponentials below stay finite.
    rate = newRate > 0.0 ? newRate : 96000.0;
    designedMode = -1;
    // One-pole coefficients come from exp(-1 / (T r)); e.g. at 48 kHz the 100 ms follower uses 1 -
    // exp(-1/4800), about 0.000208.
    envelopeCoefficient = 1.0 - std::exp (-1.0 / (0.1 * rate)); // 100 ms mean-square follower
    peakDecay = std::exp (-1.0 / (0.5 * rate));                  // 500 ms peak decay
    differentiatorLeak = std::exp (-31.41592653589793 / rate);   // leak at 5 Hz
    clear();
}

void SatinState::clear() noexcept
{
    for (auto& ch : channels)
    {
        for (auto* s : { &ch.sections.highPass, &ch.sections.shelf, &ch.sections.lowPass1, &ch.sections.lowPass2,
                         &ch.sections.productLowPass, &ch.sections.butterworthLowPass })
            s->clearState();

        ch.envelope = ch.follower1State = ch.follower2State = 0.0;
        ch.peak = ch.previousProduct = ch.differentiator = 0.0;
        // Dynamic gain restarts at 1 and countdown at 0, so the first processed sample recomputes
        // the gain.
        ch.dynamicGain = 1.0;
        ch.countdown = 0;
    }
}

bool SatinState::ChannelState::isFinite() const noexcept
{
    const auto& s = sections;
    return finiteSections ({ &s.highPass, &s.shelf, &s.lowPass1, &s.lowPass2, &s.productLowPass, &s.butterworthLowPass })
           && std::isfinite (envelope) && std::isfinite (follower1State) && std::isfinite (follower2State)
           && std::isfinite (peak) && std::isfinite (previousProduct) && std::isfinite (differentiator)
           && std::isfinite (dynamicGain);
}

void SatinState::updateDesign (int modeCode, double amount) noexcept
{
    // A change in amount below 1e-7 counts as none, so a steady parameter does not cause a
    // redesign.
    const double a = std::clamp (amount, 0.0, 1.0);
    if (modeCode != designedMode || std::abs (a - designedAmount) >= 1.0e-7)
        design (modeCode, a);
}

void SatinState::design (int modeCode, double a) noexcept
{
    const int previousMode = designedMode;
    designedMode = modeCode;
    designedAmount = a;
    const bool modeChanged = previousMode != modeCode;

    // A mode code that is neither air nor body changes no weights, but the stored designs are
    // still copied into the channels below.
    if (modeCode == airMode)
    {
        outputScale = dbToGain (coefficient (2) + a * coefficient (3));
        airDynamicWeight = a * coefficient (13) + coefficient (12);
        designed.highPass = makeHighPass (coefficient (4), a * a * a * coefficient (6) + coefficient (5), rate);
        designed.shelf = makeHighShelf (coefficient (7), coefficient (8),
                                        dbToGain (coefficient (9) + a * coefficient (10) + a * a * coefficient (11)), rate);
        // These filters depend only on the mode and the rate, so they are rebuilt only on a mode
        // change. setRate resets designedMode, which makes a rate change count as a mode change.
        if (modeChanged)
        {
            designed.lowPass1 = makeLowPass (coefficient (14), coefficient (15), rate);
            designBranchFilters (satinCoefficients::airBranchFilters);
        }
        // Each weight is a polynomial in the amount, in dB, turned into a linear gain; at amount 0
        // only the constant term is left.
        differenceWeight = dbToGain (coefficient (23) + a * coefficient (24) + a * a * coefficient (25) + a * a * a * coefficient (26));
        cubicWeight = dbToGain (coefficient (27) + a * coefficient (28) + a * a * coefficient (29));
    }
    else if (modeCode == bodyMode)
    {
        outputScale = dbToGain (coefficient (30));
        // bodyWeight has no constant term, so at amount 0 the body low-pass adds nothing to F.
        bodyWeight = a * coefficient (35) + a * a * coefficient (36) + a * a * a * coefficient (37);
        bodyDynamicWeight = a * coefficient (41) + coefficient (40) + a * a * coefficient (42);
        if (modeChanged)
        {
            designed.highPass = makeHighPass (coefficient (31), coefficient (32), rate);
            designed.lowPass1 = makeLowPass (coefficient (33), coefficient (34), rate);
            designed.lowPass2 = makeLowPass (coefficient (38), coefficient (39), rate);
            designBranchFilters (satinCoefficients::bodyBranchFilters);
        }
        differenceWeight = dbToGain (coefficient (50) + a * coefficient (51) + a * a * coefficient (52) + a * a * a * coefficient (53));
        cubicWeight = dbToGain (coefficient (54) + a * coefficient (55) + a * a * coefficient (56));
    }

    for (auto& ch : channels)
    {
        // The shared designs are copied into each channel's sections, so both channels use the
        // same coefficients.
        ch.sections.highPass.copyCoefficients (designed.highPass);
        ch.sections.shelf.copyCoefficients (designed.shelf);
        ch.sections.lowPass1.copyCoefficients (designed.lowPass1);
        ch.sections.lowPass2.copyCoefficients (designed.lowPass2);
        ch.sections.productLowPass.copyCoefficients (designed.productLowPass);
        ch.sections.butterworthLowPass.copyCoefficients (designed.butterworthLowPass);
    }
}

void SatinState::designBranchFilters (int first) noexcept
{
    // The branch reads seven consecutive entries from first. The two follower coefficients are the
    // one-pole form 1 - exp(-2 pi f / r) at their frequencies.
    follower1 = 1.0 - std::exp (-twoPi * coefficient (first) / rate);
    follower2 = 1.0 - std::exp (-twoPi * coefficient (first + 3) / rate);
    // Unlike clampFrequency, this limits only the top, at 0.49 of the rate, with no 1 Hz floor.
    designed.productLowPass = makeLowPassAt (std::min (coefficient (first + 1), 0.49 * rate), coefficient (first + 2), rate);
    // A Q of sqrt(2) / 2 gives a Butterworth low-pass.
    designed.butterworthLowPass = makeLowPassAt (std::min (coefficient (first + 4), 0.49 * rate), std::numbers::sqrt2 / 2.0, rate);
    cubicExponent = coefficient (first + 5);
    // The entry is squared because it is added to the squared peak in the cubic branch.
    cubicFloor = coefficient (first + 6) * coefficient (first + 6);
}

void SatinState::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = static_cast<int> (block.getNumSamples());
    // values is never extended: samples beyond its prepared size are processed but not recorded,
    // and valueCount says how many entries are valid.
    const int m = std::min (static_cast<int> (values.size()), n);
    valueCount = std::max (0, m);
    std::fill (values.begin(), values.begin() + valueCount, 0.0f);

    // Only the first two channels are processed; any others pass through unchanged.
    const int c = static_cast<int> (std::min<size_t> (block.getNumChannels(), 2));
    // With no channels the block's values stay zero; with no samples valueCount is already 0.
    if (c == 0 || n == 0)
        return;

    // log(k0) is taken once per block, so each gain update needs one log and one exp.
    const double logHalfGainLevel = std::log (coefficient (0));
    const double slopeExponent = coefficient (1);
    // values holds the mean of the channels' added signals: half each in stereo, the whole in
    // mono.
    const float channelShare = 1.0f / static_cast<float> (c);
    const bool air = designedMode == airMode;
    const double dynamicWeight = air ? airDynamicWeight : bodyDynamicWeight;

    // A state poisoned by a non-finite sample would keep the output NaN (or silent) for good: start
    // again from silence at the next block.
    if (! std::all_of (channels.begin(), channels.end(), [] (const ChannelState& ch) { return ch.isFinite(); }))
        clear();

    for (int channel = 0; channel < c; ++channel)
    {
        auto& st = channels[static_cast<size_t> (channel)];
        auto& sec = st.sections;
        float* samples = block.getChannelPointer (static_cast<size_t> (channel));

        for (int i = 0; i < n; ++i)
        {
            const double x = static_cast<double> (samples[i]);

            // Mean-square follower of the input, whose square root is the rms used by the dynamic
            // gain.
            st.envelope += (x * x - st.envelope) * envelopeCoefficient;

            if (--st.countdown < 1)
            {
                // When rms equals k0 the exponent is 0 and the gain is 0.5; louder input lowers
                // the gain, and the 1e-30 keeps the log finite in silence.
                st.countdown = dynamicGainInterval;
                // 1 / (1 + (rms / k0)^k1), with rms = sqrt(envelope)
                st.dynamicGain = 1.0 / (1.0 + std::exp ((0.5 * std::log (st.envelope + 1.0e-30) - logHalfGainLevel) * slopeExponent));
            }

            const double u = sec.highPass.process (x);
            double F, Y;
            if (air)
            {
                // Air mode shelves the high-passed signal and feeds the shelf's output into the
                // dynamic low-pass.
                F = sec.shelf.process (u);
                Y = st.dynamicGain * dynamicWeight * sec.lowPass1.process (F);
            }
            else
            {
                // Body mode adds a weighted low-pass to the high-passed signal and takes the
                // dynamic path from a second low-pass of it.
                F = u + bodyWeight * sec.lowPass1.process (u);
                Y = st.dynamicGain * dynamicWeight * sec.lowPass2.process (u);
            }

            // Two one-pole low-passes of the input, each with its own corner from the branch
            // filters.
            st.follower1State += (x - st.follower1State) * follower1;
            st.follower2State += (x - st.follower2State) * follower2;
            const double S = sec.productLowPass.process (x);
            const double M = sec.butterworthLowPass.process (x);

            // Difference branch: the product of two low-passed copies, differentiated with a 5 Hz leak.
            const double p = st.follower1State * S;
            // The differentiator adds each sample's change in p and leaks by differentiatorLeak,
            // so a constant product decays to zero.
            st.differentiator = differentiatorLeak * st.differentiator + (p - st.previousProduct);
            st.previousProduct = p;

            // Cubic branch: J^2 M / (P^2 + floor)^exponent, P a decaying peak of the two copies.
            const double J = st.follower2State;
            // The peak falls by peakDecay each sample but jumps to the larger magnitude of J or M
            // when either exceeds it.
            st.peak = std::max (st.peak * peakDecay, std::max (std::abs (J), std::abs (M)));
            // exp(-e log v) is v to the power -e; e.g. an exponent of 0.5 divides by sqrt(P^2 +
            // floor). A positive floor keeps the log finite when the peak is zero.
            const double C = std::exp (-cubicExponent * std::log (st.peak * st.peak + cubicFloor)) * J * J * M;

            // The recorded values hold only the two added branches, without the dry F and Y paths
            // or outputScale.
            const double added = C * cubicWeight + st.differentiator * differenceWeight;
            if (i < m)
                values[static_cast<size_t> (i)] += static_cast<float> (added) * channelShare;

            // The output is the same two branches plus the dry paths, Y + F, scaled by
            // outputScale.
            samples[i] = static_cast<float> (st.differentiator * differenceWeight + (Y + F) * outputScale + C * cubicWeight);
        }
    }
}
