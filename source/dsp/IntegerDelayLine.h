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

private:
    std::array<double, maxDelay + 1> ring {};
    int delay = 0;
    int writeIndex = 0;
};
