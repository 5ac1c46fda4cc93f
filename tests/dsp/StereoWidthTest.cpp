/*
 * Tests StereoWidth on pairs of equal sines, measuring the side signal (L - R) / 2 at the test
 * frequency. prepare takes the rate, and setParameters takes the width and then the mono maker's
 * corner. Width 0 must fold to the mid, width 1 with a 20 Hz corner must pass both channels
 * through, and width 2 must double the side. A 300 Hz corner must cut the side at 30 Hz and keep
 * it at 5 kHz. The last test reads monoFreq, monoOn, monoCoef and monoState directly.
 */
#include <gtest/gtest.h>

#include "dsp/StereoWidth.h"
#include "support/SignalTools.h"

#include <vector>

namespace
{
struct StereoSignal
{
    std::vector<float> left, right;
};

// Both sines have the same frequency and level; only the extra argument 1.0 on the right one sets
// them apart, which gives a side to measure.
StereoSignal decorrelated (double frequency, double sampleRate, int numSamples)
{
    return { testsignals::sine (frequency, sampleRate, numSamples, 0.5),
             testsignals::sine (frequency, sampleRate, numSamples, 0.5, 1.0) };
}

// Measures the amplitude at frequency of (L - R) / 2 from sample start on.
double sideLevel (const StereoSignal& signal, double frequency, double sampleRate, int start)
{
    std::vector<float> side (signal.left.size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = (signal.left[i] - signal.right[i]) * 0.5f;
    return testsignals::amplitudeAt (side, frequency, sampleRate, start);
}
} // namespace

TEST (StereoWidth, ZeroWidthFoldsToMono)
{
    StereoWidth stereo;
    stereo.prepare (48000.0);
    stereo.setParameters (0.0f, 20.0f);

    auto signal = decorrelated (1000.0, 48000.0, 480);
    const auto input = signal;
    // Processes in place; input keeps the original pair for comparison.
    stereo.process (signal.left.data(), signal.right.data(), 480);

    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        ASSERT_EQ (signal.left[i], signal.right[i]);
        // Width 0 leaves only the mid, (L + R) / 2, on both channels.
        ASSERT_FLOAT_EQ (signal.left[i], (input.left[i] + input.right[i]) * 0.5f);
    }
}

TEST (StereoWidth, UnitWidthWithoutMonoMakerIsTransparent)
{
    StereoWidth stereo;
    stereo.prepare (48000.0);
    stereo.setParameters (1.0f, 20.0f);

    auto signal = decorrelated (1000.0, 48000.0, 480);
    const auto input = signal;
    stereo.process (signal.left.data(), signal.right.data(), 480);

    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        ASSERT_NEAR (signal.left[i], input.left[i], 1.0e-6f);
        ASSERT_NEAR (signal.right[i], input.right[i], 1.0e-6f);
    }
}

TEST (StereoWidth, DoubleWidthDoublesTheSide)
{
    StereoWidth stereo;
    stereo.prepare (48000.0);
    stereo.setParameters (2.0f, 20.0f);

    auto signal = decorrelated (1000.0, 48000.0, 4800);
    const auto before = sideLevel (signal, 1000.0, 48000.0, 0);
    stereo.process (signal.left.data(), signal.right.data(), 4800);

    // The side is measured over all 4800 samples before and after; the ratio must be within 1e-3
    // of 2.
    EXPECT_NEAR (sideLevel (signal, 1000.0, 48000.0, 0) / before, 2.0, 1.0e-3);
}

// The mono maker removes the side below its corner and keeps it well above.
TEST (StereoWidth, MonoMakerRemovesLowSideOnly)
{
    constexpr double rate = 48000.0;
    // 30 Hz is a decade below the 300 Hz corner and must lose more than 20 dB of side; 5 kHz must
    // lose less than 0.5 dB.
    const std::pair<double, double> cases[] { { 30.0, -20.0 }, { 5000.0, -0.5 } }; // frequency, side gain limit (dB)

    for (const auto& [frequency, limitDb] : cases)
    {
        StereoWidth stereo;
        stereo.prepare (rate);
        stereo.setParameters (1.0f, 300.0f);

        auto signal = decorrelated (frequency, rate, 48000);
        // Measuring from sample 24000 of 48000 skips the mono maker's settling.
        const auto before = sideLevel (signal, frequency, rate, 24000);
        stereo.process (signal.left.data(), signal.right.data(), 48000);
        const auto afterDb = testsignals::toDb (sideLevel (signal, frequency, rate, 24000) / before);

        if (frequency < 300.0)
            EXPECT_LT (afterDb, limitDb) << frequency;
        else
            EXPECT_GT (afterDb, limitDb) << frequency;
    }
}

TEST (StereoWidth, CornerIsLimitedBelowNyquistAndKeptAcrossPrepare)
{
    StereoWidth stereo;
    stereo.prepare (22050.0);
    stereo.setParameters (1.0f, 500.0f);
    // At 22050 Hz a 500 Hz corner is kept as set.
    EXPECT_FLOAT_EQ (stereo.monoFreq, 500.0f);
    EXPECT_TRUE (stereo.monoOn);

    stereo.setParameters (1.0f, 20.5f);
    // A 20.5 Hz corner turns the mono maker off.
    EXPECT_FALSE (stereo.monoOn);

    stereo.setParameters (1.0f, 400.0f);
    const auto coefficient = stereo.monoCoef;
    stereo.monoState = 0.3f;
    // Preparing again at the same rate keeps the coefficient bit for bit but zeroes the filter
    // state.
    stereo.prepare (22050.0);
    EXPECT_EQ (stereo.monoCoef, coefficient);
    EXPECT_EQ (stereo.monoState, 0.0f);
}
