/*
 * Tests the equaliser's band design. designEqSection turns one section's type, frequency, Q and
 * decibel gain into normalised biquad coefficients. lookupShelfSections and designMidBand pick or
 * blend table rows into an EqBandSections of five (frequency, Q, gain) triples, and
 * designBandSections scales and clamps those triples and designs each one. The section formulas
 * are compared with JUCE's cookbook makers, and the row selection, neutral padding, clamping, gain
 * scaling and fallbacks for zero, non-finite or unusable inputs are each pinned down, with
 * EqCurveSettings tying all three bands together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <juce_dsp/juce_dsp.h>

#include "EqResponse.h"
#include "dsp/eq/EqBandDesign.h"
#include "dsp/eq/EqTables.h"

namespace
{
constexpr float nanGain = std::numeric_limits<float>::quiet_NaN();
constexpr float infGain = std::numeric_limits<float>::infinity();

// JUCE's array holds b0, b1, b2, a0, a1, a2; dividing by a0 and dropping it gives the b0, b1, b2,
// a1, a2 order that asArray uses.
std::array<double, 5> normalised (const std::array<double, 6>& juceCoefficients)
{
    const double a0 = juceCoefficients[3];
    return { juceCoefficients[0] / a0, juceCoefficients[1] / a0, juceCoefficients[2] / a0, juceCoefficients[4] / a0,
             juceCoefficients[5] / a0 };
}

std::array<double, 5> asArray (const Biquad<double>& k)
{
    return { k.b0, k.b1, k.b2, k.a1, k.a2 };
}

// True when the numerator equals the denominator, so the transfer function is exactly 1 whatever
// the poles are.
bool isPassThrough (const Biquad<double>& k)
{
    return k.b0 == 1.0 && k.b1 == k.a1 && k.b2 == k.a2;
}

// Rows are stored back to back, rowLength floats each.
const float* rowOf (EqTableRef table, int row)
{
    return table.firstRow + row * table.rowLength;
}

// Each row holds one (frequency, Q, gain) triple per section, so rowLength / 3 sections are
// compared, each exactly.
void expectSectionsEqualRow (const EqBandSections& s, EqTableRef table, int row)
{
    const float* r = rowOf (table, row);
    for (int i = 0; i < table.rowLength / 3; ++i)
    {
        EXPECT_EQ (s.freqHz[size_t (i)], r[3 * i]) << "section " << i;
        EXPECT_EQ (s.q[size_t (i)], r[3 * i + 1]) << "section " << i;
        EXPECT_EQ (s.gainDb[size_t (i)], r[3 * i + 2]) << "section " << i;
    }
}
} // namespace

// The section formulas against JUCE's own cookbook makers (which take a linear gain factor and
// return unnormalised coefficients).
TEST (EqBandDesign, SectionsMatchJuceCookbookFilters)
{
    struct Case
    {
        EqSectionType type;
        double freqHz, q, gainDb, sampleRate;
    };
    const Case cases[] {
        { EqSectionType::peak, 1000.0, 0.707, 6.0, 48000.0 },
        { EqSectionType::peak, 37.5, 2.5, -13.0, 44100.0 },
        { EqSectionType::peak, 18000.0, 0.1, 3.3, 192000.0 },
        { EqSectionType::peak, 20900.0, 4.0, -0.5, 44100.0 },
        { EqSectionType::lowShelf, 60.0, 0.48, 10.24, 48000.0 },
        { EqSectionType::lowShelf, 150.0, 0.9, -12.0, 96000.0 },
        { EqSectionType::lowShelf, 20.0, 0.3, 40.0, 176400.0 },
        { EqSectionType::highShelf, 8000.0, 0.43, 13.6, 48000.0 },
        { EqSectionType::highShelf, 16000.0, 0.7, -13.1, 88200.0 },
        { EqSectionType::highShelf, 3000.0, 1.5, -70.0, 44100.0 },
    };
    using Makers = juce::dsp::IIR::ArrayCoefficients<double>;
    for (const auto& c : cases)
    {
        const double gainFactor = std::pow (10.0, c.gainDb / 20.0);
        const auto expected = normalised (
            c.type == EqSectionType::peak       ? Makers::makePeakFilter (c.sampleRate, c.freqHz, c.q, gainFactor)
            : c.type == EqSectionType::lowShelf ? Makers::makeLowShelf (c.sampleRate, c.freqHz, c.q, gainFactor)
                                                : Makers::makeHighShelf (c.sampleRate, c.freqHz, c.q, gainFactor));
        const auto actual = asArray (designEqSection (c.type, c.freqHz, c.q, c.gainDb, c.sampleRate));
        // The tolerance is 1e-12 relative for coefficients larger than 1 and absolute below that;
        // the cases cover frequencies near Nyquist, a Q of 0.1 and gains of +40 and -70 dB.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-12 * std::max (1.0, std::abs (expected[i])))
                << "type " << int (c.type) << " at " << c.freqHz << " Hz, coefficient " << i;
    }
}

TEST (EqBandDesign, UnknownSectionTypeIsAHighShelf)
{
    // A value outside the enumeration falls through to the high-shelf design and gives identical
    // coefficients.
    const auto unknown = designEqSection (static_cast<EqSectionType> (7), 8000.0, 0.7, 6.0, 48000.0);
    EXPECT_EQ (asArray (unknown), asArray (designEqSection (EqSectionType::highShelf, 8000.0, 0.7, 6.0, 48000.0)));
}

TEST (EqBandDesign, ZeroGainSectionsPassThrough)
{
    // At 0 dB the numerator must equal the denominator exactly, not merely closely.
    for (auto type : { EqSectionType::lowShelf, EqSectionType::peak, EqSectionType::highShelf })
        for (double rate : { 44100.0, 48000.0, 192000.0 })
            EXPECT_TRUE (isPassThrough (designEqSection (type, 1234.5, 0.8, 0.0, rate)))
                << int (type) << " at " << rate;
}

TEST (EqBandDesign, UnusableRateOrSectionGivesPassThroughNotNaN)
{
    const double badRates[] { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity() };
    for (double rate : badRates)
        for (auto type : { EqSectionType::lowShelf, EqSectionType::peak, EqSectionType::highShelf })
        {
            const auto k = designEqSection (type, 1000.0, 0.7, 6.0, rate);
            // For a zero, negative, NaN or infinite rate the section must be the bare identity: b0
            // of 1 and every other coefficient 0.
            EXPECT_TRUE (isPassThrough (k) && k.a1 == 0.0 && k.a2 == 0.0) << "rate " << rate;
        }
    // A NaN frequency, a zero Q or a NaN gain each fall back to pass-through too.
    EXPECT_TRUE (isPassThrough (designEqSection (EqSectionType::peak, std::nan (""), 0.7, 6.0, 48000.0)));
    EXPECT_TRUE (isPassThrough (designEqSection (EqSectionType::peak, 1000.0, 0.0, 6.0, 48000.0)));
    EXPECT_TRUE (isPassThrough (designEqSection (EqSectionType::peak, 1000.0, 0.7, std::nan (""), 48000.0)));

    // A whole band at rate 0 designs pass-through sections.
    const auto band = designBandSections (lookupShelfSections (EqTables::lfShelfTable48k (0), 12.0f), lfSectionTypes,
                                          1.0f, 1.0f, 0.0);
    for (const auto& k : band)
        EXPECT_TRUE (isPassThrough (k));
}

// Row = (g + 12) / 0.1 in single precision, rounded half away from zero; no interpolation.
TEST (EqBandDesign, GainSelectsTheNearestRowInSinglePrecision)
{
    // Worked examples: 5.96 dB gives 17.96 / 0.1 = 179.6, row 180; -6 dB gives 6 / 0.1 = 60; -20
    // and 13 dB clamp to rows 0 and 240.
    const struct
    {
        float gainDb;
        int row;
    } cases[] {
        { -12.0f, 0 },    { 12.0f, 240 },    { -20.0f, 0 },
        { 13.0f, 240 },   { 0.0f, 120 },     { 0.05f, 121 }, // the quotient is exactly 120.5 and rounds up
        { -0.05f, 120 },                                     // 119.5 rounds away from zero, to 120
        { 0.04f, 120 },   { 0.15f, 121 },                    // the single-precision quotient falls just below 121.5
        { 5.96f, 180 },   { -6.0f, 60 },     { nanGain, 120 },
        { infGain, 120 }, { -infGain, 120 }, // non-finite gains count as 0 dB
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (eqTableRowForGain (c.gainDb), c.row) << c.gainDb << " dB";
        // The looked-up sections must be that row copied verbatim, with no blending of
        // neighbouring rows.
        expectSectionsEqualRow (lookupShelfSections (EqTables::lfShelfTable (2, 1), c.gainDb),
                                EqTables::lfShelfTable (2, 1), c.row);
    }
}

TEST (EqBandDesign, ThreeSectionRowsLeaveTheLastTwoSectionsNeutral)
{
    for (float gain : { -12.0f, 3.3f, 12.0f })
    {
        const auto fromShelf = lookupShelfSections (EqTables::hfShelfTable48k (0), gain);
        // designMidBand at the 48 kHz rate index also reads three-section rows; its two unused
        // sections come back as 1000 Hz, Q 1, 0 dB, which design to pass-through.
        const auto fromMid = designMidBand (2345.0f, gain, EqTables::rateIndex48k);
        for (const auto& s : { fromShelf, fromMid })
            for (size_t i = 3; i < 5; ++i)
            {
                EXPECT_EQ (s.freqHz[i], 1000.0f);
                EXPECT_EQ (s.q[i], 1.0f);
                EXPECT_EQ (s.gainDb[i], 0.0f);
            }
    }
}

TEST (EqBandDesign, ZeroDecibelsDesignsAFlatBand)
{
    for (int rateIndex = 0; rateIndex < 6; ++rateIndex)
    {
        const double rate = EqTables::sampleRates[size_t (rateIndex)];
        // 0 dB selects centre row 120, and its zero section gains make every section pass-through
        // even with frequency or gain multipliers other than 1.
        for (const auto& band :
             { designBandSections (lookupShelfSections (EqTables::lfShelfTableForRate (rateIndex, 1), 0.0f),
                                   lfSectionTypes, 1.02f, 0.97f, rate),
               designBandSections (designMidBand (777.0f, 0.0f, rateIndex), mfSectionTypes, 1.0f, 1.0f, rate),
               designBandSections (lookupShelfSections (EqTables::hfShelfTableForRate (rateIndex, 0), 0.0f),
                                   hfSectionTypes, 1.0f, 1.0f, rate) })
            for (const auto& k : band)
                EXPECT_TRUE (isPassThrough (k)) << "rate index " << rateIndex;
    }
}

TEST (EqBandDesign, MidBandEndsAndBetweenPoints)
{
    // At each rate index, +12 dB selects row 240 and -3 dB row 90, since (-3 + 12) / 0.1 = 90;
    // 50000 Hz clamps to the top point just as 10 Hz clamps to point 0.
    for (int rateIndex : { 0, 1, 5 })
    {
        // 7000 Hz is point 60 exactly; 220 Hz and anything below are point 0.
        expectSectionsEqualRow (designMidBand (7000.0f, 12.0f, rateIndex), EqTables::mfTableForRate (rateIndex, 60),
                                240);
        expectSectionsEqualRow (designMidBand (50000.0f, 12.0f, rateIndex), EqTables::mfTableForRate (rateIndex, 60),
                                240);
        expectSectionsEqualRow (designMidBand (220.0f, -3.0f, rateIndex), EqTables::mfTableForRate (rateIndex, 0), 90);
        expectSectionsEqualRow (designMidBand (10.0f, -3.0f, rateIndex), EqTables::mfTableForRate (rateIndex, 0), 90);
    }

    // Halfway between points 20 and 21 (in log frequency): geometric mean of the frequencies and
    // arithmetic mean of Q and gain.
    const float halfway = static_cast<float> (eqtest::midPointHz (20) * std::sqrt (std::pow (31.818182, 1.0 / 60.0)));
    // Multiplying point 20 by the square root of one point's frequency ratio gives the geometric
    // midpoint of points 20 and 21; 4.5 dB selects row 165, and the band designed at rate index 3
    // is compared with slot 2 of mfTable.
    const auto mid = designMidBand (halfway, 4.5f, 3);
    const float* a = rowOf (EqTables::mfTable (2, 20), 165);
    const float* b = rowOf (EqTables::mfTable (2, 21), 165);
    for (size_t i = 0; i < 5; ++i)
    {
        // Frequencies are checked relative to the lower point's value, Q and gain to within 0.001
        // absolute.
        EXPECT_NEAR (mid.freqHz[i], std::sqrt (a[3 * i] * b[3 * i]), 1.0e-3f * a[3 * i]) << i;
        EXPECT_NEAR (mid.q[i], 0.5f * (a[3 * i + 1] + b[3 * i + 1]), 1.0e-3f) << i;
        EXPECT_NEAR (mid.gainDb[i], 0.5f * (a[3 * i + 2] + b[3 * i + 2]), 1.0e-3f) << i;
    }
}

TEST (EqBandDesign, NonFiniteMidSettingsActAsThousandHertzAndZeroDecibels)
{
    const auto reference = designMidBand (1000.0f, 6.0f, 1);
    for (float f : { nanGain, infGain, -infGain })
    {
        // Only frequencies and gains are compared: a NaN or infinite frequency must design as if
        // 1000 Hz had been given.
        const auto s = designMidBand (f, 6.0f, 1);
        EXPECT_EQ (s.freqHz, reference.freqHz);
        EXPECT_EQ (s.gainDb, reference.gainDb);
    }
    // A NaN gain gives the same section gains as 0 dB.
    EXPECT_EQ (designMidBand (1000.0f, nanGain, 3).gainDb, designMidBand (1000.0f, 0.0f, 3).gainDb);
}

// Section frequencies times the multiplier are clamped to 20 Hz .. 0.49 x the rate, with a cap of
// 20900 Hz at 48 kHz and below.
TEST (EqBandDesign, BandDesignClampsSectionFrequencies)
{
    const struct
    {
        float tableHz, multiplier;
        double rate, expectedHz;
    } cases[] {
        { 20482.0f, 1.03f, 44100.0, 20900.0 },
        { 20482.0f, 1.03f, 96000.0, double (20482.0f * 1.03f) },
        { 20.0f, 0.97f, 48000.0, 20.0 },
        { 40000.0f, 1.0f, 64000.0, 31360.0 },
        { 20000.0f, 1.0f, 32000.0, 15680.0 },
        { 100000.0f, 1.0f, 192000.0, double (static_cast<float> (0.49 * 192000.0)) },
    };
    // Worked cases: 20482 x 1.03 is about 21096 Hz, capped to 20900 at 44.1 kHz but kept at 96
    // kHz, where the limit is 47040; 40000 Hz at 64 kHz clamps to 0.49 x 64000 = 31360; 19.4 Hz
    // rises to 20. Only the first section is compared, against a peak design.
    for (const auto& c : cases)
    {
        EqBandSections s;
        s.freqHz.fill (c.tableHz);
        s.q.fill (0.9f);
        s.gainDb.fill (4.0f);
        const auto band = designBandSections (s, mfSectionTypes, c.multiplier, 1.0f, c.rate);
        EXPECT_EQ (asArray (band[0]),
                   asArray (designEqSection (EqSectionType::peak, c.expectedHz, double (0.9f), 4.0, c.rate)))
            << c.tableHz << " x " << c.multiplier << " at " << c.rate;
    }
}

TEST (EqBandDesign, GainMultiplierScalesEverySectionGain)
{
    const auto sections = lookupShelfSections (EqTables::lfShelfTable (0, 0), 9.0f);
    const auto scaled = designBandSections (sections, lfSectionTypes, 1.0f, 1.05f, 44100.0);
    // The gain is multiplied in single precision, 1.05f times the float gain, before widening to
    // double; exact equality depends on that order.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (asArray (scaled[i]), asArray (designEqSection (lfSectionTypes[i], sections.freqHz[i], sections.q[i],
                                                                  double (1.05f * sections.gainDb[i]), 44100.0)));
}

TEST (EqBandDesign, CurveSettingsUseThe48kTablesAtAnyRate)
{
    EqCurveSettings settings;
    settings.lfFreqHi = 1;
    settings.lfGain = 7.3f;
    settings.mfFreq = 3100.0f;
    settings.mfGain = -4.4f;
    settings.hfGain = 11.0f;
    settings.freqScale = { 1.02f, 0.99f, 1.01f };
    settings.gainScale = { 0.98f, 1.03f, 1.0f };

    // Five sections per band: LF first, then MF, then HF from index 10.
    std::array<Biquad<double>, eqNumSections> at96k, at48k;
    settings.designSections (96000.0, at96k);
    settings.designSections (48000.0, at48k);

    // The 48 kHz tables have three sections per band: sections 4 and 5 of every band are flat.
    for (size_t b = 0; b < 3; ++b)
        for (size_t i = 3; i < 5; ++i)
            EXPECT_TRUE (isPassThrough (at96k[5 * b + i]) && isPassThrough (at48k[5 * b + i]));

    // The LF band at +7.3 dB on the high shelf reads half its gain near 150 Hz x 1.02 and the same
    // curve (from the 48 kHz table) at 96 kHz as at 48 kHz, up to the rate's warping.
    const std::vector<Biquad<double>> lf96 (at96k.begin(), at96k.begin() + 5), lf48 (at48k.begin(), at48k.begin() + 5);
    // lfFreqHi = 1 selects the 150 Hz half; the target 0.5 x 7.3 x 0.98 is half the gain after
    // gainScale[0], read at the corner moved by freqScale[0].
    EXPECT_NEAR (eqtest::cascadeDb (lf48, 150.0 * 1.02, 48000.0), 0.5 * 7.3 * 0.98, 0.1);
    // At 150 Hz the 96 kHz result must match the 48 kHz one to 0.01 dB, as both come from the same
    // 48 kHz table.
    EXPECT_NEAR (eqtest::cascadeDb (lf96, 150.0, 96000.0), eqtest::cascadeDb (lf48, 150.0, 48000.0), 0.01);

    // The HF band uses element 2 of the display's multipliers.
    const std::vector<Biquad<double>> hf (at48k.begin() + 10, at48k.end());
    // 5.5 dB is half of hfGain 11 with gainScale[2] of 1.0, read at 8000 Hz moved by freqScale[2].
    EXPECT_NEAR (eqtest::cascadeDb (hf, 8000.0 * 1.01, 48000.0), 5.5, 0.1);
}
