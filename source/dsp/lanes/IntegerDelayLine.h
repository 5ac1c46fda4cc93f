#pragma once

#include <algorithm>
#include <array>

// A fixed delay of 0 to 31 whole samples in double precision, with no allocation: d + 1 slots in
// use; each sample is written at the write index, the value d positions back is read, and the
// index advances with wrap. Used for the compensation delays that give every route of one
// oversampling factor the same latency, and for the delays inside the Iron kernel's stages.
class IntegerDelayLine
{
public:
    static constexpr int maxDelay = 31;

    // Sets the delay (clamped to 0 .. maxDelay) and clears the line.
    void setDelay (int delayInSamples) noexcept
    {
        delay = std::clamp (delayInSamples, 0, maxDelay);
        reset();
    }

    int getDelay() const noexcept { return delay; }

    void reset() noexcept
    {
        ring.fill (0.0);
        writeIndex = 0;
    }

    double processSample (double x) noexcept
    {
        const int slots = delay + 1;
        ring[static_cast<std::size_t> (writeIndex)] = x;
        const double delayed = ring[static_cast<std::size_t> ((writeIndex + 1) % slots)];
        writeIndex = (writeIndex + 1) % slots;
        return delayed;
    }

    // processSample on each of `numSamples` float samples in place, with the samples moved by one
    // copy instead of through the ring one at a time: the first d outputs come from the ring, the
    // rest from the block itself, and the ring keeps the block's last d + 1 inputs.
    void processInPlace (float* samples, int numSamples) noexcept
    {
        const int slots = delay + 1;
        if (numSamples <= delay)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = static_cast<float> (processSample (samples[i]));
            return;
        }

        std::array<float, maxDelay + 1> fromRing {};
        for (int j = 0; j < delay; ++j)
            fromRing[static_cast<std::size_t> (j)] = static_cast<float> (
                ring[static_cast<std::size_t> ((writeIndex + 1 + j) % slots)]);

        // The last d + 1 inputs, at the positions the per-sample writes would have left them.
        const int nextWrite = (writeIndex + numSamples) % slots;
        for (int k = 0; k < slots; ++k)
            ring[static_cast<std::size_t> ((nextWrite + slots - 1 - k) % slots)] = samples[numSamples - 1 - k];
        writeIndex = nextWrite;

        std::copy_backward (samples, samples + numSamples - delay, samples + numSamples);
        std::copy_n (fromRing.begin(), delay, samples);
    }

private:
    std::array<double, maxDelay + 1> ring {};
    int delay = 0;
    int writeIndex = 0;
};
