#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Two floats published together as one 64-bit atomic word, so a reader always sees the left and
// right values of the same block.
class LevelPair
{
public:
    struct Values
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    void store (float left, float right) noexcept;
    Values load() const noexcept;

private:
    std::atomic<std::uint64_t> bits { 0 };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "LevelPair must be a lock-free 8-byte unit");
};

// The record through which the audio thread hands levels, gain reduction and recent samples to
// the editor, the displays and the hosts' gain-reduction queries. One writer (the audio thread,
// and prepareToPlay while processing is stopped), any number of readers, no lock.
struct MeterState
{
    static constexpr int ringSize = 4096;
    static constexpr int ringMask = ringSize - 1;

    using Ring = std::array<std::atomic<float>, ringSize>;

    MeterState() noexcept;

    std::atomic<float> grDb { 0.0f };
    std::atomic<float> inPeak { 0.0f };
    std::atomic<float> outPeak { 0.0f };
    std::atomic<float> inRms { 0.0f };
    std::atomic<float> outRms { 0.0f };
    std::atomic<int> numChannels { 1 };
    std::atomic<double> sampleRate { 44100.0 };

    // historyGr (left: grDb) and historyLevel (right: inRms) of the last block, stored as one
    // unit for the gain-reduction history.
    LevelPair historyGrLevel;

    LevelPair inPeakPair;
    LevelPair inRmsPair;
    LevelPair outPeakPair;
    LevelPair outRmsPair;
    LevelPair grPair;

    // Blocks whose peak reached full scale (1.0) or more, per channel (left, right; channel 0 for
    // both in mono), counted since the record was made. A count wraps; readers only look for a
    // change. (The four peak fields above hold the largest block peak of the last ~100 ms.)
    std::array<std::atomic<std::uint32_t>, 2> inOverBlocks {};
    std::array<std::atomic<std::uint32_t>, 2> outOverBlocks {};

    Ring outputRing;
    std::atomic<int> outputRingWrite { 0 };
    Ring engineRing;
    std::atomic<int> engineRingWrite { 0 };

    // Stores one value at the ring's write index and advances the index, wrapping at ringSize.
    static void pushToRing (Ring& ring, std::atomic<int>& writeIndex, float value) noexcept;

    // The same as pushToRing for each of `count` values in order (zeros when `values` is null),
    // with the index stored once.
    static void pushBlockToRing (Ring& ring, std::atomic<int>& writeIndex, const float* values, int count) noexcept;

    // Copies the `count` entries that precede the write index, oldest first (count <= ringSize).
    static void readRecent (const Ring& ring, const std::atomic<int>& writeIndex, float* destination,
                            int count) noexcept;

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
};
