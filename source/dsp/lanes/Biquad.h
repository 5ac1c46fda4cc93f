#pragma once

#include "dsp/lanes/DoublePair.h"

#include <array>

// The coefficients of one biquad section with a0 normalised to 1,
//     y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2],
// in a lane type: `double` for one channel (the type designs produce and tables hold), or
// `DoublePair` for two channels side by side. The states belong to the caller, so one design can
// serve both channels and a block can keep its states in registers.
template <typename V>
struct Biquad
{
    V b0 { 1.0 }, b1 { 0.0 }, b2 { 0.0 }, a1 { 0.0 }, a2 { 0.0 };

    Biquad() = default;

    constexpr Biquad (V numerator0, V numerator1, V numerator2, V denominator1, V denominator2) noexcept
        : b0 (numerator0),
          b1 (numerator1),
          b2 (numerator2),
          a1 (denominator1),
          a2 (denominator2)
    {
    }

    // The same section in another lane type, each coefficient in every lane.
    template <typename W>
    explicit Biquad (const Biquad<W>& other) noexcept
        : b0 (other.b0),
          b1 (other.b1),
          b2 (other.b2),
          a1 (other.a1),
          a2 (other.a2)
    {
    }

    // From JUCE's coefficient layout { b0, b1, b2, a0, a1, a2 }, normalised by a0.
    static Biquad fromUnnormalised (const std::array<double, 6>& c) noexcept
    {
        const double inverseA0 = 1.0 / c[3];
        return { c[0] * inverseA0, c[1] * inverseA0, c[2] * inverseA0, c[4] * inverseA0, c[5] * inverseA0 };
    }

    // One sample in transposed direct form II, with the states s1 and s2 of the section. Every
    // biquad of the signal chain runs through here. `unitB0` and `unitB2` tell that b0 or b2 is
    // exactly 1: the product is then the sample itself and is left out. Callers pass constants,
    // which fold away once the step is inlined.
    MIROVEL_ALWAYS_INLINE V step (V x, V& s1, V& s2, bool unitB0 = false, bool unitB2 = false) const noexcept
    {
        const V y = (unitB0 ? x : b0 * x) + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = (unitB2 ? x : b2 * x) - a2 * y;
        return y;
    }
};
