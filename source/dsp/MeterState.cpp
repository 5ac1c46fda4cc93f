/*
 * Implements the meter record's lock-free handoff. LevelPair packs two floats into one 64-bit
 * atomic. The rings are fixed circular buffers of atomic floats that the audio thread appends to
 * and readers copy from. Every access is relaxed, so a reader gets each value whole but may catch
 * a ring in the middle of a write.
 */
#include "dsp/MeterState.h"

#include <algorithm>
#include <cstring>

void LevelPair::store (float left, float right) noexcept
{
    std::uint32_t leftBits = 0, rightBits = 0;
    std::memcpy (&leftBits, &left, sizeof (float));
    std::memcpy (&rightBits, &right, sizeof (float));
    // Left goes in the low 32 bits and right in the high 32, the split that load undoes.
    bits.store (static_cast<std::uint64_t> (leftBits) | (static_cast<std::uint64_t> (rightBits) << 32),
                std::memory_order_relaxed);
}

LevelPair::Values LevelPair::load() const noexcept
{
    const auto word = bits.load (std::memory_order_relaxed);
    const auto leftBits = static_cast<std::uint32_t> (word & 0xffffffffu);
    const auto rightBits = static_cast<std::uint32_t> (word >> 32);
    Values values;
    std::memcpy (&values.left, &leftBits, sizeof (float));
    std::memcpy (&values.right, &rightBits, sizeof (float));
    return values;
}

MeterState::MeterState() noexcept
{
    for (auto& entry : outputRing)
        entry.store (0.0f);

    for (auto& entry : engineRing)
        entry.store (0.0f);
}

void MeterState::pushToRing (Ring& ring, std::atomic<int>& writeIndex, float value) noexcept
{
    // Because ringSize is a power of two, masking wraps the index into 0..4095.
    const auto index = writeIndex.load (std::memory_order_relaxed) & ringMask;
    ring[static_cast<size_t> (index)].store (value, std::memory_order_relaxed);
    writeIndex.store ((index + 1) & ringMask, std::memory_order_relaxed);
}

void MeterState::pushBlockToRing (Ring& ring, std::atomic<int>& writeIndex, const float* values, int count) noexcept
{
    const auto start = writeIndex.load (std::memory_order_relaxed) & ringMask;

    // Two stretches at most per pass over the ring, neither wrapping.
    for (int done = 0, index = start; done < count;)
    {
        // A stretch never runs past the ring's end; e.g. start 4000 and count 200 writes 96 slots,
        // then 104 from slot 0.
        const int length = std::min (count - done, ringSize - index);
        auto* slots = ring.data() + index;
        if (values != nullptr)
            for (int i = 0; i < length; ++i)
                slots[i].store (values[done + i], std::memory_order_relaxed);
        else
            for (int i = 0; i < length; ++i)
                slots[i].store (0.0f, std::memory_order_relaxed);
        done += length;
        index = (index + length) & ringMask;
    }

    // A negative count leaves the index where it was; a count larger than the ring advances it by
    // the full count modulo ringSize.
    writeIndex.store ((start + std::max (0, count)) & ringMask, std::memory_order_relaxed);
}

void MeterState::readRecent (const Ring& ring, const std::atomic<int>& writeIndex, float* destination,
                             int count) noexcept
{
    count = std::clamp (count, 0, ringSize);
    const auto write = writeIndex.load (std::memory_order_relaxed) & ringMask;

    for (int i = 0; i < count; ++i)
        destination[i] = ring[static_cast<size_t> ((write + ringSize - count + i) & ringMask)].load (
            std::memory_order_relaxed);
}
