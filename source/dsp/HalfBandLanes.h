#pragma once

#include <array>
#include <cassert>

#include "dsp/HalfBandFir.h"
#include "dsp/LaneRing.h"

// The 2x up and down steps of a designed HalfBandFir for one or two channels in lock step, with
// the tap counts fixed at compile time: the same sums, in the same order, as HalfBandFir computes
// for each channel. `OddTaps` taps at odd distance from the centre, `HalfLength` h = (N - 1) / 2.
template <int OddTaps, int HalfLength>
class HalfBandLanes
{
public:
    static constexpr int numTaps = 2 * HalfLength + 1;

    // Copies the taps of `design` (which must have these counts). Clears the rings.
    void setTaps (const HalfBandFir& design) noexcept
    {
        assert (static_cast<int> (design.getOddTaps().size()) == OddTaps && design.getHalfLength() == HalfLength);
        for (int j = 0; j < OddTaps; ++j)
            taps[static_cast<std::size_t> (2 * j)] = taps[static_cast<std::size_t> (2 * j + 1)]
                = design.getOddTaps()[static_cast<std::size_t> (j)];
        centreTap = design.getCentreTap();
        reset();
    }

    void reset() noexcept
    {
        input.reset();
        output.reset();
    }

    void alignLanes() noexcept
    {
        input.alignLanes();
        output.alignLanes();
    }

    bool isFinite() const noexcept { return input.isFinite() && output.isFinite(); }

    // One sample in at the lower rate, two out at the higher rate, in time order.
    template <typename L>
    std::array<typename L::V, 2> up (typename L::V x) noexcept
    {
        using V = typename L::V;
        const double* newest = input.template push<L> (x);
        V sum (0.0);
        for (int j = 0; j < OddTaps; ++j)
            sum = sum + L::load (&taps[static_cast<std::size_t> (2 * j)]) * L::load (newest - 2 * j);
        const V centre = L::load (newest - 2 * ((HalfLength - 1) / 2));
        return { V (2.0) * sum, V (2.0 * centreTap) * centre };
    }

    // Two samples in at the higher rate (time order), one out at the lower rate.
    template <typename L>
    typename L::V down (typename L::V first, typename L::V second) noexcept
    {
        using V = typename L::V;
        const double* atFirst = output.template push<L> (first);
        output.template push<L> (second);
        V sum (0.0);
        for (int j = 0; j < OddTaps; ++j)
            sum = sum + L::load (&taps[static_cast<std::size_t> (2 * j)]) * L::load (atFirst - 4 * j);
        return sum + V (centreTap) * L::load (atFirst - 2 * HalfLength);
    }

private:
    alignas (16) std::array<double, static_cast<std::size_t> (2 * OddTaps)> taps {};
    double centreTap = 0.5;
    LaneRing<OddTaps + 2> input;
    LaneRing<numTaps + 2> output;
};
