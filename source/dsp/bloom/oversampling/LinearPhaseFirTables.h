#pragma once

// Coefficient tables of the linear-phase oversampler's three 2x stages. Every table is symmetric
// (linear phase), sums to 1 and has each polyphase half summing to 0.5, so each phase of the
// interpolator has unit gain at DC.
//   stage 0 (at 2x the host rate): 259-tap equiripple low-pass, flat to 0.22, >= 120 dB from 0.25;
//   stage 1 (at 4x): 39-tap half-band, -6 dB at 0.25, about 162 dB down from 0.4;
//   stage 2 (at 8x): 23-tap half-band, -6 dB at 0.25, at least 80 dB down from 0.4.

#include "dsp/bloom/oversampling/LinearPhaseStage0Taps.h"

#include <array>
#include <cstddef>
#include <span>

namespace linearphase
{
// Builds a half-band table from its taps at odd distance 1, 3, 5, ... from the centre; the centre
// tap is 0.5 and every other even-distance tap is zero.
template <std::size_t NumTaps, std::size_t NumOddTaps>
constexpr std::array<double, NumTaps> makeHalfBand (const std::array<double, NumOddTaps>& oddDistanceTaps)
{
    static_assert (NumTaps == 4 * NumOddTaps - 1, "a half-band of N taps has (N + 1) / 4 odd-distance taps");

    std::array<double, NumTaps> taps {};
    constexpr std::size_t centre = (NumTaps - 1) / 2;
    taps[centre] = 0.5;

    for (std::size_t j = 0; j < NumOddTaps; ++j)
    {
        const std::size_t distance = 2 * j + 1;
        taps[centre + distance] = oddDistanceTaps[j];
        taps[centre - distance] = oddDistanceTaps[j];
    }

    return taps;
}

inline constexpr std::array<double, 39> stage1Taps = makeHalfBand<39> (
    std::array<double, 10> { 0.312853477490719, -0.0907538931361264, 0.0410927761312586, -0.019062970113618825,
                             0.008181624893893335, -0.003075280265205164, 0.000963325645475518, -0.00023563840298748267,
                             4.0201443239967926e-05, -3.623686648418395e-06 });

inline constexpr std::array<double, 23> stage2Taps = makeHalfBand<23> (
    std::array<double, 6> { 0.30639045366525247, -0.07499691997161655, 0.023784663712306277, -0.006158791923859404,
                            0.001072657739230923, -9.206322131369834e-05 });

inline constexpr int numStages = 3;

// The taps of stage 0, 1 or 2 (an out-of-range index gives stage 0).
constexpr std::span<const double> stageTaps (int stage) noexcept
{
    switch (stage)
    {
        case 1: return stage1Taps;
        case 2: return stage2Taps;
        default: return stage0Taps;
    }
}
} // namespace linearphase
