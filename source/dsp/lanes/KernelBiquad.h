#pragma once

#include <array>
#include <cmath>

// One biquad section of the colour kernels, in double precision, transposed direct form II with
// a0 normalised to 1. Coefficients and states live side by side so a kernel can keep one per
// channel and copy only the coefficients when it redesigns.
struct KernelBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // From JUCE's coefficient layout { b0, b1, b2, a0, a1, a2 }, normalised by a0.
    static KernelBiquad fromUnnormalised (const std::array<double, 6>& c) noexcept
    {
        const double inverseA0 = 1.0 / c[3];
        KernelBiquad section;
        section.b0 = c[0] * inverseA0;
        section.b1 = c[1] * inverseA0;
        section.b2 = c[2] * inverseA0;
        section.a1 = c[4] * inverseA0;
        section.a2 = c[5] * inverseA0;
        return section;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { s1 = s2 = 0.0; }

    void copyCoefficients (const KernelBiquad& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    bool hasFiniteState() const noexcept { return std::isfinite (s1) && std::isfinite (s2); }
};

// One section's coefficients broadcast to a lane type (double, or two channels side by side),
// with its states in the caller's hands so a kernel can keep them in registers for a block.
template <typename V>
struct KernelBiquadLanes
{
    explicit KernelBiquadLanes (const KernelBiquad& c) noexcept : b0 (c.b0), b1 (c.b1), b2 (c.b2), a1 (c.a1), a2 (c.a2) {}

    // Transposed direct form II, as KernelBiquad::process.
    V step (V x, V& s1, V& s2) const noexcept
    {
        const V y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    V b0, b1, b2, a1, a2;
};
