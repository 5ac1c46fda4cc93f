#include <gtest/gtest.h>

#include "editor/widgets/meters/BarMeterBallistics.h"
#include "support/ProcessorHarness.h"

#include <cmath>

namespace
{
// The bar meters' models, fed from the meter state as the editor's timer feeds the "IN" and "OUT"
// meters in stereo: peaks, then the over counts.
struct EditorPoll
{
    BarMeterBallistics in { -60.0f, 6.0f };
    BarMeterBallistics out { -60.0f, 6.0f };

    void operator() (const MeterState& meters)
    {
        const auto inPeak = meters.inPeakPair.load();
        const auto outPeak = meters.outPeakPair.load();
        in.setPeak (inPeak.left, inPeak.right);
        out.setPeak (outPeak.left, outPeak.right);
        in.setOverCounts (meters.inOverBlocks[0].load(), meters.inOverBlocks[1].load());
        out.setOverCounts (meters.outOverBlocks[0].load(), meters.outOverBlocks[1].load());
    }
};

// A stereo processor passing its input at +6 dB, so a full-scale input block is an over at both
// ends.
struct Strip
{
    Strip (double rate, int blockSize) : block (2, blockSize)
    {
        harness.setNeutral();
        harness.set ("osRealtime", 0.0f);
        harness.set ("outputGain", 6.0f);
        harness.prepare (rate, blockSize);
    }

    void process (float level)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), level, block.getNumSamples());

        harness.processor.processBlock (block, midi);
    }

    const MeterState& meters() const { return *harness.processor.meterState; }

    ProcessorHarness harness;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};
} // namespace

// One full-scale block amid silence, with the editor looking every 33 ms (counted in samples) from
// several starting phases: whatever the block size, every poll sequence sees the over as a clip and
// as a 0 dB peak.
TEST (PeakCapture, EditorPollingEvery33MsSeesEveryOverAtAnyBlockSize)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto pollSamples = std::lround (0.033 * rate);

        for (const auto blockSize : { 32, 64, 512, 2048 })
        {
            for (const auto phase : { 0.0, 0.2, 0.45, 0.7, 0.93 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize) + ", poll phase "
                              + juce::String (phase));

                Strip strip (rate, blockSize);
                EditorPoll poll;
                const auto silentBlocks = static_cast<int> (std::ceil (0.3 * rate / blockSize));
                auto nextPoll = static_cast<long> (phase * static_cast<double> (pollSamples));
                long now = 0;

                for (int b = 0; b < 2 * silentBlocks + 1; ++b)
                {
                    strip.process (b == silentBlocks ? 1.0f : 0.0f);
                    now += blockSize;

                    for (; nextPoll <= now; nextPoll += pollSamples)
                        poll (strip.meters());

                    if (b == silentBlocks - 1)
                    {
                        ASSERT_FALSE (poll.in.clip[0] || poll.out.clip[0]) << "clipped before the over";
                    }
                }

                for (const auto* model : { &poll.in, &poll.out })
                {
                    EXPECT_TRUE (model->clip[0] && model->clip[1]);
                    EXPECT_GE (model->peakDb[0], 0.0f); // the hold (28 polls) still shows the over
                    EXPECT_GE (model->peakDb[1], 0.0f);
                }
            }
        }
    }
}

TEST (PeakCapture, StalledEditorStillLatchesClipFromTheOverCount)
{
    Strip strip (48000.0, 512);
    EditorPoll poll;

    for (int b = 0; b < 20; ++b)
        strip.process (0.0f);
    poll (strip.meters());

    // The message thread is busy for a quarter of a second, over and all.
    strip.process (1.0f);
    for (int b = 0; b < 24; ++b)
        strip.process (0.0f);
    poll (strip.meters());

    EXPECT_EQ (poll.in.peakDb[0], -60.0f);            // the held peak has expired...
    EXPECT_TRUE (poll.in.clip[0] && poll.in.clip[1]); // ...but the count moved
    EXPECT_TRUE (poll.out.clip[0] && poll.out.clip[1]);
}

TEST (PeakCapture, RmsAndGainReductionStillDescribeTheLastBlock)
{
    Strip strip (48000.0, 512);

    strip.process (0.5f);
    strip.process (0.0f);

    const auto& meters = strip.meters();
    EXPECT_EQ (meters.inPeak.load(), 0.5f); // held
    EXPECT_EQ (meters.inRms.load(), 0.0f);  // last block
    EXPECT_EQ (meters.inRmsPair.load().left, 0.0f);
    EXPECT_EQ (meters.grDb.load(), 0.0f);
    EXPECT_EQ (meters.inOverBlocks[0].load(), 0u);
}
