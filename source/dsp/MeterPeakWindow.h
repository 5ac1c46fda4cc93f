#pragma once

#include <array>

struct MeterState;

// Publishes block peaks so that a reader polling now and then still sees every peak: each of the
// meter state's four peak fields gets the largest block peak of the last ~100 ms, and each
// channel's over counter counts the blocks that reached full scale. A block of 512 samples at
// 48 kHz lasts 10.7 ms while the editor looks every 33 ms, so the last block alone would hide two
// blocks in three.
//
// The window is a fixed ring of 16 buckets plus the one filling, each bucket a sixteenth of 100 ms
// in samples at the current rate; a block's peak counts in every bucket the block touches. It
// therefore holds a peak for 100 to 106.25 ms after its block. Audio thread only; nothing is
// allocated after construction.
class MeterPeakWindow
{
public:
    static constexpr int bucketCount = 16;
    static constexpr double windowSeconds = 0.1;
    static constexpr float fullScale = 1.0f;

    // The peaks of one block: over all channels, and of the left and right channel (channel 0 for
    // both in mono), at the input and at the output.
    struct BlockPeaks
    {
        float input = 0.0f, inputLeft = 0.0f, inputRight = 0.0f;
        float output = 0.0f, outputLeft = 0.0f, outputRight = 0.0f;
    };

    // Sizes the buckets for the rate and forgets all peaks.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Takes one block of `numSamples` samples and returns each peak's largest value over the window.
    BlockPeaks push (const BlockPeaks& block, int numSamples) noexcept;

    // push, then stores the held peaks in the four peak fields and counts the block's overs.
    void publish (MeterState& meters, const BlockPeaks& block, int numSamples) noexcept;

    int getBucketSamples() const noexcept { return bucketSamples; }

private:
    static constexpr int laneCount = 6;
    using Lanes = std::array<float, laneCount>;

    static Lanes toLanes (const BlockPeaks&) noexcept;
    static BlockPeaks fromLanes (const Lanes&) noexcept;
    void closeBucket (const Lanes& peaks) noexcept;

    std::array<Lanes, bucketCount> closed {};
    int nextClosed = 0;
    Lanes filling {};
    int fillingSamples = 0;
    int bucketSamples = 1;
};
