/*
 * Checks MeterPeakWindow, which keeps six lanes of block peaks and reports, on each push, the
 * largest peak still inside a window of 16 buckets whose length prepare derives from the sample
 * rate. The tests cover bucket sizing, how long a peak is held across block sizes, expiry order,
 * lane independence and clearing by prepare. They also cover publish, which stores held peaks into
 * MeterState and counts over blocks per channel, including while another thread reads the counts.
 */
#include <gtest/gtest.h>

#include "dsp/MeterPeakWindow.h"
#include "dsp/MeterState.h"

#include <atomic>
#include <limits>
#include <thread>

namespace
{
// BlockPeaks has six lanes, in the order input, inputLeft, inputRight, output, outputLeft,
// outputRight.
MeterPeakWindow::BlockPeaks allLanes (float peak)
{
    return { peak, peak, peak, peak, peak, peak };
}

// How many samples after the end of a block with a peak of 0.9 the window still shows it, pushed
// in blocks of `blockSize` silent samples.
int samplesHeldAfter (MeterPeakWindow& window, int blockSize)
{
    window.push (allLanes (0.9f), blockSize);
    int held = 0;

    while (window.push (allLanes (0.0f), blockSize).input == 0.9f)
        held += blockSize;

    return held;
}
} // namespace

TEST (MeterPeakWindow, BucketsAreASixteenthOfTheWindowAtTheRate)
{
    // A bucket is a sixteenth of 100 ms of samples, made whole; 44100*0.1/16 = 275.625 gives 276.
    // Zero, negative and NaN rates give 1.
    const std::pair<double, int> cases[] = { { 22050.0, 138 },   { 44100.0, 276 },
                                             { 48000.0, 300 },   { 96000.0, 600 },
                                             { 384000.0, 2400 }, { 0.0, 1 },
                                             { -48000.0, 1 },    { std::numeric_limits<double>::quiet_NaN(), 1 } };

    for (const auto& [rate, bucket] : cases)
    {
        MeterPeakWindow window;
        window.prepare (rate);
        EXPECT_EQ (window.getBucketSamples(), bucket) << rate;
    }
}

TEST (MeterPeakWindow, HoldsABlockPeakForOneHundredToOneHundredSixMilliseconds)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto blockSize : { 1, 32, 64, 300, 512, 2048, 8192 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);
            MeterPeakWindow window;
            window.prepare (rate);

            // Start the spike at an odd place within the buckets.
            window.push (allLanes (0.0f), 7);

            const auto held = samplesHeldAfter (window, blockSize);
            const auto windowSamples = 16 * window.getBucketSamples();

            // Readers see the peak at every block end for at least 100 ms after its block...
            EXPECT_GE (held + blockSize, static_cast<int> (rate * 0.1));
            // ...and it is gone within 17 buckets (106.25 ms) plus one block.
            EXPECT_LE (held, windowSamples + window.getBucketSamples() + blockSize);
        }
    }
}

TEST (MeterPeakWindow, ShowsTheLargestPeakStillInsideTheWindow)
{
    MeterPeakWindow window;
    window.prepare (48000.0); // 300-sample buckets, 100 ms = 4800 samples

    // Each 480-sample block spans 1.6 buckets of 300.
    window.push (allLanes (0.9f), 480);
    for (int i = 0; i < 4; ++i)
        window.push (allLanes (0.0f), 480);
    EXPECT_EQ (window.push (allLanes (0.5f), 480).input, 0.9f); // 50 ms later, the larger still shows

    // Seven more blocks bring the total to 13 blocks, 6240 samples. The 0.9 from samples 0..479 is
    // gone, while the 0.5 from 2400..2879 is still inside.
    for (int i = 0; i < 6; ++i)
        window.push (allLanes (0.0f), 480);
    EXPECT_EQ (window.push (allLanes (0.0f), 480).input, 0.5f); // the first has left, the second not

    for (int i = 0; i < 5; ++i)
        window.push (allLanes (0.0f), 480);
    // After 19 blocks (9120 samples), the 0.5 has left as well.
    EXPECT_EQ (window.push (allLanes (0.0f), 480).input, 0.0f);
}

TEST (MeterPeakWindow, LanesAreIndependentAndPrepareForgets)
{
    MeterPeakWindow window;
    window.prepare (44100.0);

    const auto held = window.push ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }, 64);
    EXPECT_EQ (held.input, 0.1f);
    EXPECT_EQ (held.inputLeft, 0.2f);
    EXPECT_EQ (held.inputRight, 0.3f);
    EXPECT_EQ (held.output, 0.4f);
    EXPECT_EQ (held.outputLeft, 0.5f);
    EXPECT_EQ (held.outputRight, 0.6f);

    // A second prepare at the same rate still clears every held peak.
    window.prepare (44100.0);
    EXPECT_EQ (window.push (allLanes (0.0f), 64).outputRight, 0.0f);
}

TEST (MeterPeakWindow, PublishStoresHeldPeaksAndCountsOversPerChannel)
{
    MeterState meters;
    MeterPeakWindow window;
    window.prepare (48000.0);

    // An input-left peak of exactly 1.0 counts as an over and 0.999 does not. Output peaks of 2.0
    // are stored unclamped.
    window.publish (meters, { 1.0f, 1.0f, 0.999f, 2.0f, 0.5f, 2.0f }, 64);
    // The held peaks still show after this block, but the over counts do not grow, because only
    // block peaks are counted.
    window.publish (meters, { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f }, 64);

    EXPECT_EQ (meters.inPeak.load(), 1.0f);
    EXPECT_EQ (meters.inPeakPair.load().left, 1.0f);
    EXPECT_EQ (meters.inPeakPair.load().right, 0.999f);
    EXPECT_EQ (meters.outPeak.load(), 2.0f);
    EXPECT_EQ (meters.outPeakPair.load().left, 0.5f);
    EXPECT_EQ (meters.outPeakPair.load().right, 2.0f);

    EXPECT_EQ (meters.inOverBlocks[0].load(), 1u);
    EXPECT_EQ (meters.inOverBlocks[1].load(), 0u);
    EXPECT_EQ (meters.outOverBlocks[0].load(), 0u);
    EXPECT_EQ (meters.outOverBlocks[1].load(), 1u);

    // Each over block counts once, however long the peak is held.
    for (int i = 0; i < 3; ++i)
        window.publish (meters, allLanes (1.0f), 64);
    // One over from the first publish plus three more.
    EXPECT_EQ (meters.inOverBlocks[0].load(), 4u);
    EXPECT_EQ (meters.outOverBlocks[1].load(), 4u);
}

TEST (MeterPeakWindow, ConcurrentReaderSeesOverCountsOnlyGrow)
{
    MeterState meters;
    MeterPeakWindow window;
    window.prepare (48000.0);
    constexpr std::uint32_t overs = 20000;
    std::atomic<bool> done { false };
    // Written only by the reader thread and read only after join.
    bool grew = true;

    std::thread reader (
        [&]
        {
        std::uint32_t last = 0;

        while (! done.load())
        {
            const auto count = meters.inOverBlocks[0].load();
            // Every lane is 1.0 or 0, so inPeak can never read above 1.0, and the count may only
            // rise.
            grew = grew && count >= last && meters.inPeak.load() <= 1.0f;
            last = count;
        }
    });

    for (std::uint32_t i = 0; i < overs; ++i)
    {
        window.publish (meters, allLanes (1.0f), 32);
        window.publish (meters, allLanes (0.0f), 32);
    }

    done.store (true);
    reader.join();

    EXPECT_TRUE (grew);
    // Only the 1.0 blocks count, so the final count equals `overs` exactly.
    EXPECT_EQ (meters.inOverBlocks[0].load(), overs);
    EXPECT_EQ (meters.outOverBlocks[1].load(), overs);
}
