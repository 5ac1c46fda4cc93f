#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "dsp/lanes/DoublePair.h"

// The newest `History` values of up to two channels, followed by room for a pass of up to
// `Capacity` new values, for the kernels that run both channels in lock step (MonoLane /
// BothLanes) a chunk at a time. Lanes are interleaved (slot s of channel c at 2 s + c), oldest
// first, so a filter or delay reads its taps from one plain array: a pass writes its values after
// the history, reads back as far as History slots before its first value, and keepNewest() then
// moves the newest History values to the front. Positions never leave the pass's locals.
//
// A mono pass reads and writes lane 0 only and leaves channel 1's history as it was.
template <int History, int Capacity>
class LaneHistory
{
public:
    static_assert (History >= 0 && Capacity >= 1);
    static constexpr int history = History;
    static constexpr int capacity = Capacity;

    void reset() noexcept { data.fill (0.0); }

    // Where value i of the pass sits (lane 0; lane 1 follows): i from -History to Capacity - 1.
    double* at (std::ptrdiff_t i) noexcept { return data.data() + 2 * (History + i); }
    const double* at (std::ptrdiff_t i) const noexcept { return data.data() + 2 * (History + i); }

    template <typename L>
    void put (std::ptrdiff_t i, typename L::V x) noexcept
    {
        L::store (at (i), x);
    }

    // After a pass of n values (n <= Capacity): the newest History values become the history.
    template <typename L>
    void keepNewest (std::size_t n) noexcept
    {
        const auto count = static_cast<std::ptrdiff_t> (n);
        for (std::ptrdiff_t s = 0; s < History; ++s)
            L::store (at (s - History), L::load (at (s - History + count)));
    }

    bool isFinite() const noexcept
    {
        return std::all_of (data.begin(), data.begin() + 2 * History, [] (double v) { return std::isfinite (v); });
    }

private:
    alignas (16) std::array<double, static_cast<std::size_t> (2 * (History + Capacity))> data {};
};

// A fixed delay of `Delay` samples over passes of up to `Capacity` values.
template <int Delay, int Capacity>
class LaneDelay
{
public:
    void reset() noexcept { line.reset(); }
    bool isFinite() const noexcept { return line.isFinite(); }

    // A pass a sample at a time: value i of the pass in, the value Delay before it out; the pass
    // ends after n values.
    template <typename L>
    typename L::V step (std::ptrdiff_t i, typename L::V x) noexcept
    {
        line.template put<L> (i, x);
        return L::load (line.at (i - Delay));
    }

    template <typename L>
    void endPass (std::size_t n) noexcept
    {
        line.template keepNewest<L> (n);
    }

    // out[i] = in[i - Delay] over a pass of n values (in and out may be the same array).
    template <typename L>
    void process (const typename L::V* in, typename L::V* out, std::size_t n) noexcept
    {
        const auto count = static_cast<std::ptrdiff_t> (n);
        for (std::ptrdiff_t i = 0; i < count; ++i)
            line.template put<L> (i, in[i]);
        for (std::ptrdiff_t i = 0; i < count; ++i)
            out[i] = L::load (line.at (i - Delay));
        line.template keepNewest<L> (n);
    }

    // The same for the floats of a block's channels, widened (exactly) to double.
    template <typename L>
    void processInput (float* const* channels, std::size_t start, typename L::V* out, std::size_t n) noexcept
    {
        const auto count = static_cast<std::ptrdiff_t> (n);
        for (std::ptrdiff_t i = 0; i < count; ++i)
            line.template put<L> (i, L::loadInput (channels, start + static_cast<std::size_t> (i)));
        for (std::ptrdiff_t i = 0; i < count; ++i)
            out[i] = L::load (line.at (i - Delay));
        line.template keepNewest<L> (n);
    }

private:
    LaneHistory<Delay, Capacity> line;
};
