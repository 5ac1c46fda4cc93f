#pragma once

#include <array>
#include <cassert>
#include <cstddef>

#include "dsp/bloom/oversampling/HalfBandFir.h"
#include "dsp/lanes/LaneHistory.h"

// The 2x up and down passes of a designed HalfBandFir for one or two channels in lock step, a
// chunk of samples at a time, with the tap counts fixed at compile time: each output is the same
// sum, in the same order, as HalfBandFir computes for it sample by sample. `OddTaps` taps at odd
// distance from the centre, `HalfLength` h = (N - 1) / 2, `MaxInput` the longest chunk at the lower
// rate (up: input values; down: output values).
template <int OddTaps, int HalfLength, int MaxInput>
class HalfBandLanes
{
public:
    static constexpr int numTaps = 2 * HalfLength + 1;

    // Copies the taps of `design` (which must have these counts). Clears the histories.
    void setTaps (const HalfBandFir& design) noexcept
    {
        assert (static_cast<int> (design.getOddTaps().size()) == OddTaps && design.getHalfLength() == HalfLength);
        for (int j = 0; j < OddTaps; ++j)
            taps[static_cast<std::size_t> (2 * j)] = taps[static_cast<std::size_t> (2 * j + 1)] =
                design.getOddTaps()[static_cast<std::size_t> (j)];
        centreTap = design.getCentreTap();
        reset();
    }

    void reset() noexcept
    {
        input.reset();
        output.reset();
    }

    bool isFinite() const noexcept { return input.isFinite() && output.isFinite(); }

    // n samples in at the lower rate, 2 n out at the higher rate (in time order), n <= MaxInput.
    template <typename L>
    void upChunk (const typename L::V* in, typename L::V* out, std::size_t n) noexcept
    {
        assert (n <= static_cast<std::size_t> (MaxInput));
        const auto count = static_cast<std::ptrdiff_t> (n);
        for (std::ptrdiff_t i = 0; i < count; ++i)
            putUpInput<L> (i, in[i]);

        const std::ptrdiff_t inBlocks = count - count % outputsAtOnce;
        for (std::ptrdiff_t i = 0; i < inBlocks; i += outputsAtOnce)
            upOutputs<L, outputsAtOnce> (input.at (i), out + 2 * i);
        for (std::ptrdiff_t i = inBlocks; i < count; ++i)
            upOutputs<L, 1> (input.at (i), out + 2 * i);

        endUpPass<L> (n);
    }

    // The up pass a sample at a time, for a loop that interleaves it with other work: lower-rate
    // sample i of the pass in; its two outputs out[0], out[1]; the pass ends after n inputs.
    template <typename L>
    void putUpInput (std::ptrdiff_t i, typename L::V x) noexcept
    {
        input.template put<L> (i, x);
    }

    template <typename L>
    void upOutput (std::ptrdiff_t i, typename L::V* out) const noexcept
    {
        upOutputs<L, 1> (input.at (i), out);
    }

    template <typename L>
    void endUpPass (std::size_t n) noexcept
    {
        input.template keepNewest<L> (n);
    }

    // 2 n samples in at the higher rate (in time order), n out at the lower rate, n <= MaxInput.
    template <typename L>
    void downChunk (const typename L::V* in, typename L::V* out, std::size_t n) noexcept
    {
        assert (n <= static_cast<std::size_t> (MaxInput));
        const auto count = static_cast<std::ptrdiff_t> (n);
        for (std::ptrdiff_t m = 0; m < 2 * count; ++m)
            putDownInput<L> (m, in[m]);

        const std::ptrdiff_t inBlocks = count - count % outputsAtOnce;
        for (std::ptrdiff_t i = 0; i < inBlocks; i += outputsAtOnce)
            downOutputs<L, outputsAtOnce> (output.at (2 * i), out + i);
        for (std::ptrdiff_t i = inBlocks; i < count; ++i)
            downOutputs<L, 1> (output.at (2 * i), out + i);

        endDownPass<L> (n);
    }

    // The down pass a sample at a time, for a loop that makes its input as it goes: higher-rate
    // sample m of the pass in; output i once samples 0 .. 2 i are in; the pass ends after n outputs.
    template <typename L>
    void putDownInput (std::ptrdiff_t m, typename L::V x) noexcept
    {
        output.template put<L> (m, x);
    }

    template <typename L>
    typename L::V downOutput (std::ptrdiff_t i) const noexcept
    {
        typename L::V y;
        downOutputs<L, 1> (output.at (2 * i), &y);
        return y;
    }

    template <typename L>
    void endDownPass (std::size_t n) noexcept
    {
        output.template keepNewest<L> (2 * n);
    }

private:
    // Neighbouring outputs are independent chains of additions: a few at a time keep the adder
    // busy while each chain waits on its own previous sum, and share each tap's load.
    static constexpr int outputsAtOnce = 4;

    // Outputs 2 b and 2 b + 1 for the inputs at newest + 2 b (b < Count): the zero-stuffed
    // convolution. The even output sees the odd-distance taps, the odd one only the centre tap,
    // (h - 1) / 2 inputs back; the factor 2 restores the passband gain.
    template <typename L, int Count>
    MIROVEL_ALWAYS_INLINE void upOutputs (const double* newest, typename L::V* out) const noexcept
    {
        using V = typename L::V;
        std::array<V, static_cast<std::size_t> (Count)> sum;
        sum.fill (V (0.0));
        for (int j = 0; j < OddTaps; ++j)
        {
            const V tap = L::load (&taps[static_cast<std::size_t> (2 * j)]);
            for (int b = 0; b < Count; ++b)
                sum[static_cast<std::size_t> (b)] = sum[static_cast<std::size_t> (b)]
                                                    + tap * L::load (newest + 2 * (b - j));
        }
        const V twiceCentre (2.0 * centreTap);
        for (int b = 0; b < Count; ++b)
        {
            out[2 * b] = V (2.0) * sum[static_cast<std::size_t> (b)];
            out[2 * b + 1] = twiceCentre * L::load (newest + 2 * (b - (HalfLength - 1) / 2));
        }
    }

    // Output b for the pair starting at first + 4 b (b < Count): the full convolution evaluated at
    // the first sample of each pair: odd-distance taps meet the samples 0, 2, 4, ... back, the
    // centre tap the sample h back.
    template <typename L, int Count>
    MIROVEL_ALWAYS_INLINE void downOutputs (const double* first, typename L::V* out) const noexcept
    {
        using V = typename L::V;
        std::array<V, static_cast<std::size_t> (Count)> sum;
        sum.fill (V (0.0));
        for (int j = 0; j < OddTaps; ++j)
        {
            const V tap = L::load (&taps[static_cast<std::size_t> (2 * j)]);
            for (int b = 0; b < Count; ++b)
                sum[static_cast<std::size_t> (b)] = sum[static_cast<std::size_t> (b)]
                                                    + tap * L::load (first + 4 * (b - j));
        }
        const V centre (centreTap);
        for (int b = 0; b < Count; ++b)
            out[b] = sum[static_cast<std::size_t> (b)] + centre * L::load (first + 4 * b - 2 * HalfLength);
    }

    alignas (16) std::array<double, static_cast<std::size_t> (2 * OddTaps)> taps {};
    double centreTap = 0.5;
    LaneHistory<OddTaps - 1, MaxInput> input;      // the up pass reads OddTaps - 1 inputs back
    LaneHistory<numTaps - 1, 2 * MaxInput> output; // the down pass reads N - 1 samples back
};
