#pragma once

#include <array>

#include "dsp/MaskedConstants.h"

// The 20 constants of the Iron colour engine, written here as plain values and stored masked.
// `a` is the amount 0..1. The kernel (IronBank) drives a biased tanh with a little feedback
// between a pre-emphasis shelf and its inverse, mixes it with the dry signal and makes the level
// up; fixed output shelves give the engine its low-end weight and soft top.
//
// Tuned with tools/measure_bloom_colour (1 kHz sine at 48 kHz, 2x oversampling): at amount 0 the
// mix is 0, so nothing but the output shelves (far from 1 kHz) touches the signal; the default
// amount at -18 dBFS gives a faint, mostly second harmonic from the bias; full amount at -6 dBFS
// a clearly audible, mostly third one. The makeup keeps the 1 kHz level within about 1 dB.
// The emphasis gain is negative: the emphasised band (highs for Air, lows for Body) is cut before
// the saturator and restored after it, so at high drive that band stays open while the rest
// thickens, and the restored band lifts the harmonics that fall into it.
namespace ironConstants
{
inline constexpr int count = 20;

inline constexpr std::array<float, count> plainValues {
    0.0f,     // c0  drive offset: drive = a c1 + c0 + 1
    1.5f,     // c1  drive per amount
    0.47f,    // c2  makeup factor: makeup = 1 / ((a c1 + c0) c2 + 1)
    0.0f,     // c3  mix offset: mix = a c4 + c3
    0.6f,     // c4  mix per amount
    0.1f,     // c5  bias added to the tanh input
    1.0f,     // c6  tanh gain
    0.12f,    // c7  feedback gain of the nonlinear output into its input
    0.98f,    // c8  feedback memory, one-pole coefficient per sample at the oversampled rate
    -6.0f,    // c9  emphasis gain, dB (pre-emphasis +c9, de-emphasis -c9)
    3500.0f,  // c10 Air emphasis frequency (high shelf)
    0.6f,     // c11 emphasis Q
    250.0f,   // c12 Body emphasis frequency (low shelf)
    45.0f,    // c13 output low-shelf frequency
    0.7f,     // c14 output low-shelf Q
    0.5f,     // c15 output low-shelf gain, dB
    18000.0f, // c16 output high-shelf frequency ceiling
    0.4f,     // c17 output high-shelf frequency as a fraction of the host rate
    0.7f,     // c18 output high-shelf Q
    -0.5f,    // c19 output high-shelf gain, dB
};

inline constexpr auto maskedValues = maskConstants (plainValues, maskSelectors::ironEngine);

constexpr float at (int index) noexcept { return plainValues[static_cast<std::size_t> (index)]; }

constexpr bool allPositive (std::initializer_list<int> indexes) noexcept
{
    for (int i : indexes)
        if (! (at (i) > 0.0f))
            return false;
    return true;
}

// The makeup's divisor (a c1 + c0) c2 + 1 is linear in the amount: positive at both ends means
// positive (and never zero) for every amount in 0..1.
constexpr bool makeupDivisorPositive() noexcept
{
    return (at (0) * at (2) + 1.0f > 0.0f) && ((at (1) + at (0)) * at (2) + 1.0f > 0.0f);
}
} // namespace ironConstants

static_assert (ironConstants::allPositive ({ 10, 12, 13, 16, 17 }), "every Iron frequency must be positive");
static_assert (ironConstants::at (17) < 0.5f, "the output high shelf must sit below the host Nyquist frequency");
static_assert (ironConstants::allPositive ({ 11, 14, 18 }), "every Iron Q must be positive");
static_assert (ironConstants::at (6) > 0.0f, "the tanh gain divides the nonlinearity and its antiderivative");
static_assert (ironConstants::at (8) >= 0.0f && ironConstants::at (8) < 1.0f, "the feedback memory must be a stable one-pole");
// The loop's linear gain is c7 times the tanh slope at the bias point, and that slope is at most 1.
static_assert (ironConstants::at (7) > -1.0f && ironConstants::at (7) < 1.0f, "the feedback loop must stay below unity gain");
static_assert (ironConstants::makeupDivisorPositive(), "the makeup must never divide by zero for any amount in 0..1");
static_assert (ironConstants::at (3) == 0.0f, "at amount 0 the kernel must not be mixed in (no colour)");
static_assert (ironConstants::at (3) + ironConstants::at (4) <= 1.0f && ironConstants::at (4) >= 0.0f,
               "the mix must stay within 0..1");
static_assert (ironConstants::at (0) + 1.0f > 0.0f, "the drive must stay positive");
