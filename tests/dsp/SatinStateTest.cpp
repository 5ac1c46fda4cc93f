/*
 * Tests SatinState through a fixture that prepares it for blocks of up to 4096 samples, sets 96
 * kHz and designs a mode and amount, in that order, then feeds whole signals through it in
 * maxBlock slices. The sine tests measure the fundamental and its harmonics from sample 24000 on,
 * so the first quarter second of each run stays out of the figures. Other tests read the state's
 * value buffer and dynamic gain. They check the averaging over channels, the eight-sample update,
 * recovery after NaN or infinity, and that a mode change redesigns while a tiny amount change does
 * not.
 */
#include <gtest/gtest.h>

#include "dsp/bloom/satin/SatinCoefficients.h"
#include "dsp/bloom/satin/SatinState.h"
#include "support/SignalTools.h"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 96000.0;
constexpr int maxBlock = 4096;

// Each test builds a new fixture, so no filter state carries from one measurement to the next.
struct SatinFixture
{
    SatinState state;

    SatinFixture (int mode, double amount)
    {
        // The same prepare, setRate, updateDesign order is used where the last test builds a
        // SatinState by hand.
        state.prepare (maxBlock);
        state.setRate (rate);
        state.updateDesign (mode, amount);
    }

    // Runs `channels` in blocks of at most maxBlock samples.
    void run (std::vector<std::vector<float>*> channels)
    {
        // The first channel sets the length for all of them; the slices are cut from it, so a
        // 48000-sample sine goes through as 11 blocks of 4096 and a last one of 2944.
        const int length = static_cast<int> (channels[0]->size());
        for (int start = 0; start < length; start += maxBlock)
        {
            // Only two pointer slots exist, so run takes mono or stereo; the unused slot stays
            // null for mono.
            float* pointers[2] {};
            for (size_t c = 0; c < channels.size(); ++c)
                pointers[c] = channels[c]->data() + start;
            juce::dsp::AudioBlock<float> block (pointers, channels.size(),
                                                static_cast<size_t> (std::min (maxBlock, length - start)));
            state.process (block);
        }
    }

    // Processes in place, so the vector that comes back holds the output and no longer the sine.
    std::vector<float> runSine (double frequency, double levelDb, int length)
    {
        auto x = testsignals::sine (frequency, rate, length, testsignals::fromDb (levelDb));
        run ({ &x });
        return x;
    }
};

// Copies getValueCount entries out of the state, so the values survive the next process call.
std::vector<float> valuesOf (const SatinState& s)
{
    return { s.getValues(), s.getValues() + s.getValueCount() };
}

// Half a second at 96 kHz; with the settle offset below, each measurement covers the second
// quarter second.
constexpr int measureLength = 48000;
constexpr int settle = 24000;
} // namespace

// Unmasks the stored table and compares bit patterns through bit_cast, so a flipped sign on zero
// or a different NaN would fail where a float comparison would not.
TEST (SatinState, CoefficientsUnmaskToThePlainTable)
{
    std::array<float, satinCoefficients::count> out {};
    unscrambleConstants (satinCoefficients::maskedValues.data(), maskSelectors::satinEngine, satinCoefficients::count,
                         out.data());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (out[i]),
                   std::bit_cast<std::uint32_t> (satinCoefficients::plainValues[i]))
            << "k" << i;
}

TEST (SatinState, SilenceGivesSilenceAndAnOpenDynamicGain)
{
    for (int mode : { SatinState::airMode, SatinState::bodyMode })
    {
        SatinFixture f (mode, 1.0);
        std::vector<float> x (20000, 0.0f);
        f.run ({ &x });
        EXPECT_EQ (testsignals::peak (x), 0.0) << "mode " << mode;
        EXPECT_EQ (testsignals::peak (valuesOf (f.state)), 0.0);
        // The expected gain is the formula 1 / (1 + (1e-15 / k0)^k1) on the first two plain
        // coefficients, so the check pins both that formula and the 1e-15 constant to the state.
        const double k0 = satinCoefficients::plainValues[0], k1 = satinCoefficients::plainValues[1];
        EXPECT_NEAR (f.state.getDynamicGain (0), 1.0 / (1.0 + std::pow (1.0e-15 / k0, k1)), 1.0e-12);
    }
}

TEST (SatinState, AmountZeroLeavesLevelAndHarmonicsAlone)
{
    for (int mode : { SatinState::airMode, SatinState::bodyMode })
    {
        SatinFixture f (mode, 0.0);
        // At amount 0 the 1 kHz level must stay within 0.1 dB of the -6 dB input and harmonics 2
        // to 5 must sit more than 90 dB below it.
        const auto y = f.runSine (1000.0, -6.0, measureLength);
        const double a1 = testsignals::amplitudeAt (y, 1000.0, rate, settle);
        EXPECT_NEAR (testsignals::toDb (a1 / testsignals::fromDb (-6.0)), 0.0, 0.1) << "mode " << mode;
        for (int h = 2; h <= 5; ++h)
            EXPECT_LT (testsignals::toDb (testsignals::amplitudeAt (y, 1000.0 * h, rate, settle) / a1), -90.0)
                << "mode " << mode << " harmonic " << h;
    }
}

// The colour grows with the amount and with the level; the level at 1 kHz stays put.
TEST (SatinState, HarmonicsGrowWithAmountAndLevel)
{
    for (int mode : { SatinState::airMode, SatinState::bodyMode })
    {
        // One slot per input level; the -200 dB seeds let the first amount and the first level
        // pass the growth checks.
        double previousByAmount[3] { -200.0, -200.0, -200.0 };
        for (double amount : { 0.1, 0.3, 0.6, 1.0 })
        {
            double previousByLevel = -200.0;
            int column = 0;
            for (double level : { -18.0, -12.0, -6.0 })
            {
                SatinFixture f (mode, amount);
                const auto y = f.runSine (1000.0, level, measureLength);
                const double thd = testsignals::thdDb (y, 1000.0, rate, settle);
                const double gain = testsignals::toDb (testsignals::amplitudeAt (y, 1000.0, rate, settle)
                                                       / testsignals::fromDb (level));
                SCOPED_TRACE (testing::Message() << "mode " << mode << " amount " << amount << " level " << level);
                // THD must rise by more than 2 dB from the next quieter level at this amount and
                // from the same level at the previous amount, while the 1 kHz gain stays within 2
                // dB.
                EXPECT_GT (thd, previousByLevel + 2.0);
                EXPECT_GT (thd, previousByAmount[column] + 2.0);
                EXPECT_LT (std::abs (gain), 2.0);
                // Stores this THD both as the reference for the next level and, in this level's
                // column, for the next amount.
                previousByLevel = previousByAmount[column++] = thd;
            }
        }
    }
}

TEST (SatinState, AirLiftsTheTopAndBodyTheBottom)
{
    // Returns the 100 Hz and 10 kHz levels relative to 1 kHz in dB, at -18 dB input and amount 1,
    // with a new fixture per frequency.
    auto tilt = [] (int mode)
    {
        auto gainAt = [mode] (double frequency)
        {
            SatinFixture f (mode, 1.0);
            const auto y = f.runSine (frequency, -18.0, measureLength);
            return testsignals::toDb (testsignals::amplitudeAt (y, frequency, rate, settle));
        };
        return std::pair { gainAt (100.0) - gainAt (1000.0), gainAt (10000.0) - gainAt (1000.0) };
    };
    const auto [airLow, airHigh] = tilt (SatinState::airMode);
    const auto [bodyLow, bodyHigh] = tilt (SatinState::bodyMode);
    // Air must lift 10 kHz and body 100 Hz by over 1 dB, and each must beat the other mode at its
    // own end by over 1 dB.
    EXPECT_GT (airHigh, 1.0);
    EXPECT_GT (bodyLow, 1.0);
    EXPECT_GT (airHigh - bodyHigh, 1.0);
    EXPECT_GT (bodyLow - airLow, 1.0);
}

// Each value is the mean over the channels of what the two harmonic branches added.
TEST (SatinState, ValuesAreTheChannelMeanOfTheAddedHarmonics)
{
    // Different frequencies and levels give the two channels different harmonics; at 2000 samples
    // each run is one block.
    auto left = testsignals::sine (1000.0, rate, 2000, 0.5);
    auto right = testsignals::sine (300.0, rate, 2000, 0.25);

    SatinFixture stereo (SatinState::bodyMode, 0.7);
    auto l = left, r = right;
    stereo.run ({ &l, &r });
    const auto both = valuesOf (stereo.state);

    SatinFixture monoLeft (SatinState::bodyMode, 0.7), monoRight (SatinState::bodyMode, 0.7);
    // The mono runs process left and right in place, so afterwards left holds the mono output of
    // the left channel.
    monoLeft.run ({ &left });
    monoRight.run ({ &right });
    const auto valuesLeft = valuesOf (monoLeft.state), valuesRight = valuesOf (monoRight.state);

    // One block of 2000 samples leaves 2000 values.
    ASSERT_EQ (both.size(), 2000u);
    EXPECT_GT (testsignals::peak (valuesLeft), 1.0e-3);
    for (size_t i = 0; i < both.size(); ++i)
        ASSERT_NEAR (both[i], 0.5f * valuesLeft[i] + 0.5f * valuesRight[i], 1.0e-6f) << i;
    // Here left is the mono-processed signal, so the stereo left output must equal it bit for bit.
    EXPECT_EQ (l, left); // the left channel's output does not depend on the right
}

// After a mode change and a clear, the state sounds exactly like one designed for the new mode
// from the start: every filter was redesigned.
TEST (SatinState, ModeChangeRedesignsEveryFilter)
{
    SatinFixture changed (SatinState::airMode, 0.5);
    // The air run fills every filter with state before the mode is switched and cleared.
    changed.runSine (440.0, -10.0, 3000);
    changed.state.updateDesign (SatinState::bodyMode, 0.5);
    changed.state.clear();
    const auto y = changed.runSine (1000.0, -6.0, 3000);

    SatinFixture fresh (SatinState::bodyMode, 0.5);
    // A bit-exact match fails if any filter kept an air coefficient or any state survived the
    // clear.
    EXPECT_EQ (y, fresh.runSine (1000.0, -6.0, 3000));
}

// An amount change alone keeps every state: the output runs on without a jump.
TEST (SatinState, AmountChangeKeepsTheStates)
{
    SatinFixture f (SatinState::airMode, 0.3);
    auto x = testsignals::sine (1000.0, rate, 4000, 0.5);
    // The 4000-sample sine is split at 2000 so the amount changes mid-signal.
    std::vector<float> first (x.begin(), x.begin() + 2000), second (x.begin() + 2000, x.end());
    f.run ({ &first });
    f.state.updateDesign (SatinState::airMode, 0.32);
    EXPECT_EQ (f.state.getDesignedAmount(), 0.32);
    f.run ({ &second });
    // 200 samples either side of the seam; the largest step there must stay under 1.2 times the
    // largest step in the last 400 samples before it, so a click at the seam fails.
    std::vector<float> joined (first.end() - 200, first.end());
    joined.insert (joined.end(), second.begin(), second.begin() + 200);
    EXPECT_LT (testsignals::largestStep (joined),
               1.2 * testsignals::largestStep (std::vector<float> (first.end() - 400, first.end())));

    // A change below 1e-7 is not a redesign.
    f.state.updateDesign (SatinState::airMode, 0.32 + 5.0e-8);
    // The exact equality holds only if the stored amount is still the 0.32 passed in by the
    // earlier call.
    EXPECT_EQ (f.state.getDesignedAmount(), 0.32);
}

// The dynamic gain is computed on the first sample after a clear, then every eighth sample.
TEST (SatinState, DynamicGainUpdatesEveryEighthSample)
{
    SatinFixture f (SatinState::airMode, 0.5);
    // Each run is a one-sample block, so block boundaries fall between every sample.
    std::vector<float> one { 1.0f };
    f.run ({ &one });
    const double first = f.state.getDynamicGain (0);
    EXPECT_LT (first, 1.0);
    for (int i = 0; i < 7; ++i)
    {
        // The run writes the output over the input, so the unit sample is set again before each
        // call.
        one[0] = 1.0f;
        f.run ({ &one });
        EXPECT_EQ (f.state.getDynamicGain (0), first) << i;
    }
    one[0] = 1.0f;
    f.run ({ &one });
    // The ninth sample is the eighth after the first update, so the gain moves here, lower because
    // the detector has seen more level.
    EXPECT_LT (f.state.getDynamicGain (0), first);
}

TEST (SatinState, RecoversFromNonFiniteInputAtTheNextBlock)
{
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SatinFixture f (SatinState::bodyMode, 1.0);
        auto x = testsignals::sine (1000.0, rate, 1000, 0.5);
        // One poisoned sample in the middle of the block.
        x[500] = poison;
        f.run ({ &x });
        const auto y = f.runSine (1000.0, -6.0, 4000);
        EXPECT_TRUE (testsignals::allFinite (y));
        // The -6 dB sine peaks near 0.5, so a peak above 0.3 shows real output, not a muted state.
        EXPECT_GT (testsignals::peak (y), 0.3);
        EXPECT_TRUE (testsignals::allFinite (valuesOf (f.state)));
    }
}

TEST (SatinState, BlockLongerThanTheValueBufferFillsOnlyItsSize)
{
    SatinState s;
    s.prepare (2); // value buffer of 16
    s.setRate (rate);
    s.updateDesign (SatinState::airMode, 1.0);
    // 100 samples go through in one block, well past the 16-value buffer.
    auto x = testsignals::sine (1000.0, rate, 100, 0.5);
    float* p[] = { x.data() };
    s.process (juce::dsp::AudioBlock<float> (p, 1, x.size()));
    EXPECT_EQ (s.getValueCount(), 16);
    EXPECT_TRUE (testsignals::allFinite (x));
}
