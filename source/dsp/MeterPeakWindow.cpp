/*
 * Keeps a sliding maximum of six block peaks over about 100 ms and hands it to the meter state.
 * push folds a block's peaks into the filling bucket and closes buckets into a ring as samples
 * accumulate. It then returns the maximum over the filling bucket and every closed one. publish
 * stores that result and counts full-scale blocks. prepare sizes the buckets, so it must run for
 * each new rate before blocks are pushed.
 */
#include "dsp/MeterPeakWindow.h"

#include "dsp/MeterState.h"

#include <algorithm>
#include <cmath>

void MeterPeakWindow::prepare (double sampleRate) noexcept
{
    const auto windowSamples = sampleRate > 0.0 ? sampleRate * windowSeconds : 0.0;
    // The ceiling keeps 16 buckets covering at least the window; e.g. 48 kHz gives 4800 / 16 = 300
    // samples per bucket. A non-positive rate gives 1 sample, and the clamp keeps the int cast in
    // range.
    bucketSamples = static_cast<int> (std::clamp (std::ceil (windowSamples / bucketCount), 1.0, 1.0e6));
    reset();
}

void MeterPeakWindow::reset() noexcept
{
    for (auto& bucket : closed)
        bucket.fill (0.0f);

    filling.fill (0.0f);
    fillingSamples = 0;
    nextClosed = 0;
}

void MeterPeakWindow::closeBucket (const Lanes& peaks) noexcept
{
    closed[static_cast<size_t> (nextClosed)] = peaks;
    // nextClosed always names the oldest closed bucket, which the next close overwrites.
    nextClosed = (nextClosed + 1) % bucketCount;
}

MeterPeakWindow::BlockPeaks MeterPeakWindow::push (const BlockPeaks& block, int numSamples) noexcept
{
    const auto peaks = toLanes (block);

    for (size_t lane = 0; lane < laneCount; ++lane)
        filling[lane] = std::max (filling[lane], peaks[lane]);

    fillingSamples += std::max (0, numSamples);

    if (fillingSamples >= bucketSamples)
    {
        // The filling bucket closes with this block's peak in it; every further bucket the block
        // fills (at most the whole ring) holds the block's peak alone, and so does the remainder.
        const auto bucketsFilled = fillingSamples / bucketSamples;
        closeBucket (filling);

        // Capping at bucketCount stops a long block from overwriting the ring more than once. For
        // example, 1000 samples at 300 per bucket with an empty filling bucket gives bucketsFilled
        // 3: the filling bucket and two more close, and 100 samples remain.
        for (int i = 1; i < std::min (bucketsFilled, bucketCount); ++i)
            closeBucket (peaks);

        fillingSamples -= bucketsFilled * bucketSamples;

        if (fillingSamples > 0)
            filling = peaks;
        else
            filling.fill (0.0f);
    }

    auto held = filling;

    for (const auto& bucket : closed)
        for (size_t lane = 0; lane < laneCount; ++lane)
            held[lane] = std::max (held[lane], bucket[lane]);

    return fromLanes (held);
}

void MeterPeakWindow::publish (MeterState& meters, const BlockPeaks& block, int numSamples) noexcept
{
    const auto held = push (block, numSamples);

    meters.inPeak.store (held.input);
    meters.outPeak.store (held.output);
    meters.inPeakPair.store (held.inputLeft, held.inputRight);
    meters.outPeakPair.store (held.outputLeft, held.outputRight);

    // One writer: a load and a store count without a read-modify-write.
    const auto countOver = [] (std::atomic<std::uint32_t>& counter, float peak)
    {
        // Overs use this block's own left and right peaks, not the held ones, so each block is
        // counted at most once.
        if (peak >= fullScale)
            counter.store (counter.load (std::memory_order_relaxed) + 1u, std::memory_order_relaxed);
    };

    countOver (meters.inOverBlocks[0], block.inputLeft);
    countOver (meters.inOverBlocks[1], block.inputRight);
    countOver (meters.outOverBlocks[0], block.outputLeft);
    countOver (meters.outOverBlocks[1], block.outputRight);
}

MeterPeakWindow::Lanes MeterPeakWindow::toLanes (const BlockPeaks& p) noexcept
{
    return { p.input, p.inputLeft, p.inputRight, p.output, p.outputLeft, p.outputRight };
}

MeterPeakWindow::BlockPeaks MeterPeakWindow::fromLanes (const Lanes& l) noexcept
{
    return { l[0], l[1], l[2], l[3], l[4], l[5] };
}
