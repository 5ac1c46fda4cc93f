#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/DoublePair.h"

// A ring of `Slots` values per channel for up to two channels, for the kernels that run both
// channels in lock step (MonoLane / BothLanes). The lanes are interleaved (slot s of channel c at
// 2 s + c) and the ring is stored twice over: a value written at slot p also goes to p + Slots, so
// the `Slots` newest values of a lane lie contiguous and are read back without wrapping.
//
// Each lane keeps its own position: a mono block advances lane 0 only and leaves channel 1's
// history as it was. Before a stereo block alignLanes() moves lane 1's history to lane 0's
// position (a no-op unless mono and stereo blocks were mixed).
template <int Slots>
class LaneRing
{
public:
    static_assert (Slots >= 1);

    void reset() noexcept
    {
        data.fill (0.0);
        position = { 0, 0 };
    }

    // Writes one value per lane; returns where the newest value of lane 0 sits: lane 0's value j
    // writes back is at [-2 j], lane 1's at [1 - 2 j], for j < Slots.
    template <typename L>
    const double* push (typename L::V x) noexcept
    {
        const int p = position[0];
        L::store (&data[static_cast<std::size_t> (2 * p)], x);
        L::store (&data[static_cast<std::size_t> (2 * (p + Slots))], x);
        const int next = p + 1 == Slots ? 0 : p + 1;
        position[0] = next;
        if constexpr (L::count == 2)
            position[1] = next;
        return &data[static_cast<std::size_t> (2 * (p + Slots))];
    }

    // A fixed delay of `Delay` samples (Delay < Slots): writes x, returns the value Delay back.
    template <int Delay, typename L>
    typename L::V delay (typename L::V x) noexcept
    {
        static_assert (Delay < Slots);
        return L::load (push<L> (x) - 2 * Delay);
    }

    void alignLanes() noexcept
    {
        if (position[0] == position[1])
            return;

        std::array<double, static_cast<std::size_t> (Slots)> history {}; // lane 1, oldest first
        for (int j = 0; j < Slots; ++j)
            history[static_cast<std::size_t> (j)] = data[static_cast<std::size_t> (2 * ((position[1] + j) % Slots) + 1)];
        for (int j = 0; j < Slots; ++j)
        {
            const int slot = (position[0] + j) % Slots;
            data[static_cast<std::size_t> (2 * slot + 1)] = history[static_cast<std::size_t> (j)];
            data[static_cast<std::size_t> (2 * (slot + Slots) + 1)] = history[static_cast<std::size_t> (j)];
        }
        position[1] = position[0];
    }

    bool isFinite() const noexcept
    {
        return std::all_of (data.begin(), data.end(), [] (double v) { return std::isfinite (v); });
    }

private:
    alignas (16) std::array<double, static_cast<std::size_t> (4 * Slots)> data {};
    std::array<int, 2> position { 0, 0 };
};
