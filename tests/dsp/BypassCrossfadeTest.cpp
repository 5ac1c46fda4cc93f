#include <gtest/gtest.h>

#include "dsp/BypassCrossfade.h"
#include "support/SignalTools.h"

namespace
{
constexpr double rate = 48000.0;

// Runs `numBlocks` blocks of `blockSize`: input is a ramp (so a misaligned delay shows), the
// "processed" signal is the input negated (so the mix is visible). Returns the output.
std::vector<float> run (BypassCrossfade& fade, int numBlocks, int blockSize, std::function<bool (int)> bypassForBlock,
                        int& sampleCounter)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, static_cast<float> (sampleCounter + i) * 0.001f);

        fade.captureDry (buffer, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::negate (buffer.getWritePointer (channel), buffer.getReadPointer (channel),
                                                 blockSize);

        fade.process (buffer, blockSize, bypassForBlock (block));

        for (int i = 0; i < blockSize; ++i)
            output.push_back (buffer.getSample (0, i));

        sampleCounter += blockSize;
    }

    return output;
}
} // namespace

TEST (BypassCrossfade, SteadyBypassIsTheInputDelayedByTheLatency)
{
    BypassCrossfade fade;
    fade.prepare (2, 2000, 256, rate, 123);
    fade.fadePos = 1.0f; // already in bypass

    int counter = 0;
    const auto output = run (
        fade, 8, 256, [] (int) { return true; }, counter);

    for (size_t i = 0; i < output.size(); ++i)
    {
        const auto expected = i < 123 ? 0.0f : static_cast<float> (i - 123) * 0.001f;
        ASSERT_EQ (output[i], expected) << i;
    }
}

TEST (BypassCrossfade, TogglingFadesLinearlyOver15Milliseconds)
{
    BypassCrossfade fade;
    fade.prepare (2, 2000, 480, rate, 0);

    int counter = 0;
    const auto output = run (
        fade, 4, 480, [] (int block) { return block >= 1; }, counter);
    const int fadeLength = static_cast<int> (std::lround (0.015 * rate));

    // Before the switch: processed; after 15 ms: dry; in between: a straight line from -x to x.
    EXPECT_EQ (output[479], -(479.0f * 0.001f));
    for (int i = 0; i < fadeLength; ++i)
    {
        const auto x = static_cast<float> (480 + i) * 0.001f;
        const auto weight = static_cast<float> (i + 1) / static_cast<float> (fadeLength);
        ASSERT_NEAR (output[static_cast<size_t> (480 + i)], -x + 2.0f * x * std::min (1.0f, weight), 2.0e-5f) << i;
    }
    EXPECT_EQ (output[480 + static_cast<size_t> (fadeLength)], static_cast<float> (480 + fadeLength) * 0.001f);
}

TEST (BypassCrossfade, DelayWalksOneSamplePerSampleToANewLatency)
{
    BypassCrossfade fade;
    fade.prepare (2, 2000, 64, rate, 100);
    fade.fadePos = 1.0f;

    int counter = 0;
    run (
        fade, 4, 64, [] (int) { return true; }, counter);
    fade.targetDelay = 140;
    const auto output = run (
        fade, 2, 64, [] (int) { return true; }, counter);

    // While walking, each output sample repeats the previous (delay grows by one each sample).
    const auto start = static_cast<float> (256 - 100) * 0.001f;
    for (int i = 0; i < 40; ++i)
        ASSERT_NEAR (output[static_cast<size_t> (i)], start - 0.001f, 1.0e-6f) << i;
    ASSERT_NEAR (output[40], start, 1.0e-6f);
    EXPECT_EQ (fade.currentDelay, 140);
}

TEST (BypassCrossfade, BlockLongerThanPreparedGrowsTheDryCopy)
{
    BypassCrossfade fade;
    fade.prepare (2, 100, 16, rate, 0);

    int counter = 0;
    const auto output = run (
        fade, 1, 64, [] (int) { return false; }, counter);
    EXPECT_EQ (fade.dryCopy.getNumSamples(), 64);
    EXPECT_EQ (output[63], -(63.0f * 0.001f));
}

// A host may hand over a mono block to a stereo dry path: while it does, the missing channel's
// dry signal is silence, so a later stereo block does not bring back older audio from it.
TEST (BypassCrossfade, AChannelMissingFromABlockComesBackSilentNotOld)
{
    BypassCrossfade fade;
    fade.prepare (2, 300, 256, rate, 100); // a delay line shorter than two blocks, so it wraps
    fade.fadePos = 1.0f;                   // steady bypass

    auto runBlock = [&fade] (int channels, float value)
    {
        juce::AudioBuffer<float> buffer (channels, 256);
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, 256);
        fade.captureDry (buffer, 256);
        fade.process (buffer, 256, true);
        return buffer;
    };

    runBlock (2, 0.5f);
    runBlock (2, 0.5f); // the delay line holds 0.5 on both channels
    runBlock (1, 0.25f);
    runBlock (1, 0.25f); // ...and now 0.25 on the left only
    const auto output = runBlock (2, 0.125f);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (output.getSample (0, i), i < 100 ? 0.25f : 0.125f) << i;
        ASSERT_EQ (output.getSample (1, i), i < 100 ? 0.0f : 0.125f) << i;
    }
}

TEST (BypassCrossfade, UnpreparedDoesNothing)
{
    BypassCrossfade fade;
    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    fade.process (buffer, 8, true);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
}

// The steady path copies in stretches between the wrap points of the delay line: whatever the
// line's length, the latency and the block size (longer than the line, odd, one sample), the dry
// output is the input delayed by exactly the latency, also after blocks spent writing the line
// with the bypass off.
TEST (BypassCrossfade, SteadyDryPathIsTheExactDelayForAnyLineLatencyAndBlock)
{
    struct Case
    {
        int maxDelay, latency, blockSize;
    };
    const Case cases[] { { 10, 10, 37 },  { 10, 1, 64 },     { 2000, 0, 7 },
                         { 500, 250, 1 }, { 100, 99, 4096 }, { 300, 7, 333 } };

    for (const auto& c : cases)
    {
        BypassCrossfade fade;
        fade.prepare (2, c.maxDelay, c.blockSize, rate, c.latency);

        int counter = 0;
        const int blocks = std::max (4, 3000 / c.blockSize);
        run (
            fade, blocks / 2, c.blockSize, [] (int) { return false; }, counter);
        const int dryFrom = counter;

        fade.fadePos = 1.0f; // straight to steady bypass
        const auto output = run (
            fade, blocks - blocks / 2, c.blockSize, [] (int) { return true; }, counter);

        for (size_t i = 0; i < output.size(); ++i)
        {
            const int source = dryFrom + static_cast<int> (i) - c.latency;
            const auto expected = source < 0 ? 0.0f : static_cast<float> (source) * 0.001f;
            ASSERT_EQ (output[i], expected)
                << "line " << c.maxDelay << " latency " << c.latency << " block " << c.blockSize << " sample " << i;
        }
    }
}
