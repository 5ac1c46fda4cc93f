/*
 * Checks the elliptic low-pass tables used for oversampling and the block pass that runs them.
 * Each test builds BiquadCascade objects from ellipticLowPassSections for factor index 1, 2 or 3,
 * which is oversampling by 1 << index: 2, 4 or 8. The cascades are checked against the stored
 * section counts and DC group delays, against the magnitude response computed from the
 * coefficients, and against processSample. applyCascadePass is held to bit-exact agreement, to
 * clearing non-finite state, and to touching only the channels it has cascades and delays for.
 */
#include <gtest/gtest.h>

#include "FilterResponse.h"
#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/CascadePass.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/lanes/FractionalDelay.h"
#include "support/SignalTools.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// One row per table; the stored delay is checked against both the closed-form group delay and the
// impulse response's centre of mass.
struct TableCase
{
    int factorIndex;
    int sections;
    double groupDelay; // DC group delay in oversampled samples
};

const TableCase tables[] = { { 1, 6, 3.7026136472827433 }, { 2, 7, 8.8537260749728 }, { 3, 7, 18.593890600258337 } };

// Feeds a unit impulse (1 at n = 0, then zeros) into a fresh cascade and returns the first length
// outputs in double precision; the pass tests cast these to float before comparing.
std::vector<double> cascadeImpulseResponse (int factorIndex, int length)
{
    BiquadCascade cascade;
    cascade.setSections (ellipticLowPassSections (factorIndex));
    std::vector<double> out;
    for (int n = 0; n < length; ++n)
        out.push_back (cascade.processSample (n == 0 ? 1.0 : 0.0));
    return out;
}
} // namespace

TEST (EllipticCascade, TablesHaveTheirSectionCountsAndThe2xTableIsTheDefault)
{
    for (const auto& t : tables)
        EXPECT_EQ (static_cast<int> (ellipticLowPassSections (t.factorIndex).size()), t.sections);

    // Index 0 returns the very same storage as index 1, and a default-constructed cascade points
    // at that storage with six sections, so the 2x table is the fallback.
    EXPECT_EQ (ellipticLowPassSections (0).data(), ellipticLowPassSections (1).data());
    BiquadCascade cascade;
    EXPECT_EQ (cascade.getSections().data(), ellipticLowPassSections (1).data());
    EXPECT_EQ (cascade.getNumSections(), 6);
}

// In host terms: 0.01 dB ripple to 0.44 fs and at least 90 dB down from fs / 2; at the
// oversampled rate D fs that is 0.44 / D and 0.5 / D.
TEST (EllipticCascade, EachTableHasItsPassbandRippleAndStopband)
{
    for (const auto& t : tables)
    {
        SCOPED_TRACE (t.factorIndex);
        // For factorIndex 1 the factor is 2, so the passband ends at 0.22 and the stopband starts
        // at 0.25 of the oversampled rate, with 0.5 as Nyquist.
        const double factor = 1 << t.factorIndex;
        const auto sections = ellipticLowPassSections (t.factorIndex);
        const auto response = [&] (double f) { return std::abs (filterresponse::cascadeResponse (sections, f)); };

        const auto passband = filterresponse::levelRange (response, 0.0, 0.44 / factor, 8001);
        // Allows a dip just over 0.01 dB below unity and essentially no gain above it, sampled at
        // 8001 points.
        EXPECT_GT (passband.minDb, -0.0101);
        EXPECT_LT (passband.maxDb, 0.0001);

        // The stopband is swept with 40001 points from 0.5 / factor up to Nyquist.
        EXPECT_LT (filterresponse::levelRange (response, 0.5 / factor, 0.5, 40001).maxDb, -89.99);
    }
}

TEST (EllipticCascade, GroupDelayFormulaMatchesTheImpulseResponse)
{
    for (const auto& t : tables)
    {
        SCOPED_TRACE (t.factorIndex);
        BiquadCascade cascade;
        cascade.setSections (ellipticLowPassSections (t.factorIndex));
        EXPECT_NEAR (cascadeGroupDelay (cascade), t.groupDelay, 1.0e-12);

        // tau(0) = sum n h[n] / sum h[n] for the (decayed) impulse response.
        const auto h = cascadeImpulseResponse (t.factorIndex, 20000);
        double moment = 0.0, area = 0.0;
        for (std::size_t n = 0; n < h.size(); ++n)
        {
            moment += static_cast<double> (n) * h[n];
            area += h[n];
        }
        // After 20000 samples the response has decayed enough that the truncated sums match the
        // formula to 1e-6 samples.
        EXPECT_NEAR (moment / area, t.groupDelay, 1.0e-6);
    }

    // An empty section list must give exactly zero delay.
    EXPECT_EQ (sectionsGroupDelay ({}), 0.0);
}

TEST (EllipticCascade, NonFiniteStateIsClearedAtTheEndOfTheBlock)
{
    std::array<BiquadCascade, 2> cascades;
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    // The non-finite values sit early in each channel, so with no alignment they reach the
    // recursive state within this block.
    left[3] = std::numeric_limits<float>::quiet_NaN();
    right[5] = std::numeric_limits<float>::infinity();
    float* channels[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, 64);

    applyCascadePass (block, cascades, {});
    // Within the block the NaN keeps circulating through the feedback, so an output seven samples
    // later is still non-finite.
    EXPECT_FALSE (std::isfinite (left[10]));

    std::fill (left.begin(), left.end(), 0.25f);
    std::fill (right.begin(), right.end(), 0.25f);
    // This second block comes out finite only if the pass cleared the cascades' non-finite state
    // at the end of the first block; otherwise the stored NaN and infinity would reach every
    // output.
    applyCascadePass (block, cascades, {});
    EXPECT_TRUE (testsignals::allFinite (left));
    EXPECT_TRUE (testsignals::allFinite (right));
}

TEST (EllipticCascade, PassRunsEachChannelThroughItsOwnCascadeAndTheAlignmentOnlyWhenGiven)
{
    std::array<BiquadCascade, 2> cascades;
    std::array<FractionalDelay, 2> alignment;
    // A delay of exactly 2 samples makes the expected output the plain impulse response shifted by
    // two, so exact equality can be used.
    alignment[0].setDelay (2.0);
    alignment[1].setDelay (2.0);

    std::vector<float> left (32, 0.0f), right (32, 0.0f), extra (32, 0.0f);
    left[0] = 1.0f;
    float* channels[] = { left.data(), right.data(), extra.data() };
    extra[0] = 1.0f;
    // The block has three channels but only two cascades and two delays, so the third channel must
    // come out as it went in.
    juce::dsp::AudioBlock<float> block (channels, 3, 32);

    applyCascadePass (block, cascades, alignment);

    const auto expected = cascadeImpulseResponse (1, 32);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (left[1], 0.0f);
    for (std::size_t n = 2; n < 32; ++n)
        EXPECT_EQ (left[n], static_cast<float> (expected[n - 2]));
    // The right channel's input is silent and runs through its own cascade and delay, so no trace
    // of the left impulse may appear in it.
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (extra[0], 1.0f) << "a third channel passes unchanged";

    std::fill (left.begin(), left.end(), 0.0f);
    left[0] = 1.0f;
    // The earlier pass left this cascade ringing; reset restarts it from rest so it matches a
    // fresh impulse response.
    cascades[0].reset();
    // A one-cascade span with no alignment filters only the left channel and adds no delay.
    applyCascadePass (block, std::span<BiquadCascade> (cascades).first (1), {});
    for (std::size_t n = 0; n < 32; ++n)
        EXPECT_EQ (left[n], static_cast<float> (expected[n]));
}

// The pass (both channels side by side, with products by coefficients of exactly 1 left out)
// gives the bits of BiquadCascade::processSample on each channel, for every table, across blocks.
TEST (EllipticCascade, PassMatchesSampleBySampleOnEveryTable)
{
    for (const auto& table : tables)
    {
        std::array<BiquadCascade, 2> cascades, references;
        for (auto* set : { &cascades, &references })
            for (auto& cascade : *set)
                cascade.setSections (ellipticLowPassSections (table.factorIndex));

        // Seeded with the table index so every run uses the same noise.
        juce::Random random (table.factorIndex);
        // The same cascades run through blocks of 64, 1 and 333 samples in turn, so their state
        // must carry across block boundaries, a one-sample block included.
        for (const int size : { 64, 1, 333 })
        {
            std::vector<float> left (static_cast<size_t> (size)), right (static_cast<size_t> (size));
            for (int n = 0; n < size; ++n)
            {
                left[static_cast<size_t> (n)] = random.nextFloat() - 0.5f;
                right[static_cast<size_t> (n)] = static_cast<float> (std::sin (0.05 * n));
            }
            // The expected outputs are computed first because applyCascadePass overwrites left and
            // right in place.
            auto expectedLeft = left, expectedRight = right;
            for (int n = 0; n < size; ++n)
            {
                expectedLeft[static_cast<size_t> (n)] = static_cast<float> (
                    references[0].processSample (left[static_cast<size_t> (n)]));
                expectedRight[static_cast<size_t> (n)] = static_cast<float> (
                    references[1].processSample (right[static_cast<size_t> (n)]));
            }

            float* channels[] = { left.data(), right.data() };
            applyCascadePass (juce::dsp::AudioBlock<float> (channels, 2, static_cast<size_t> (size)), cascades, {});
            // Vector equality demands identical bits; ASSERT stops at the first mismatch, since
            // every later block would differ as well.
            ASSERT_EQ (left, expectedLeft) << "table " << table.factorIndex << " block " << size;
            ASSERT_EQ (right, expectedRight) << "table " << table.factorIndex << " block " << size;
        }
    }
}
