#pragma once

#include <array>

// A short delay of up to 7 whole samples followed by a first-order all-pass for the fraction,
// H(z) = (a + z^-1) / (1 + a z^-1) with a = (1 - r) / (1 + r), whose group delay at DC is r.
// Used to round the minimum-phase cascades' delay up to whole host samples.
class FractionalDelay
{
public:
    static constexpr int maxIntegerDelay = 7;

    // No delay: integer delay 0, coefficient 0, fractional part and the delay itself off, states zero.
    void disable() noexcept;

    // Delay by `delayInSamples` (clamped to 0 .. 8): floor(d + 1e-9) whole samples (at most 7), and
    // the all-pass for the rest r when r > 1e-6. States zero.
    void setDelay (double delayInSamples) noexcept;

    // Clears the signal state (previous input and output, ring and its index); the delay stays.
    void reset() noexcept;

    double processSample (double x) noexcept
    {
        if (integerDelay > 0)
        {
            auto& slot = ring[static_cast<std::size_t> (ringIndex)];
            const double delayed = slot;
            slot = x;
            ringIndex = ringIndex + 1 == integerDelay ? 0 : ringIndex + 1;
            x = delayed;
        }

        if (fractionalOn)
        {
            const double y = coefficient * x + x1 - coefficient * y1;
            x1 = x;
            y1 = y;
            x = y;
        }

        return x;
    }

    // Clears the state when a non-finite sample reached the all-pass's feedback.
    void resetIfNotFinite() noexcept;

    bool isEnabled() const noexcept { return enabled; }
    bool hasFractionalPart() const noexcept { return fractionalOn; }
    int getIntegerDelay() const noexcept { return integerDelay; }
    double getCoefficient() const noexcept { return coefficient; }

    // Whole samples plus the all-pass's group delay at DC.
    double getDelay() const noexcept;

    // The all-pass's previous input and output, for passes that run two delays side by side.
    double& allPassInput() noexcept { return x1; }
    double& allPassOutput() noexcept { return y1; }

private:
    double coefficient = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    bool fractionalOn = false;
    std::array<double, maxIntegerDelay + 1> ring {};
    int integerDelay = 0;
    int ringIndex = 0;
    bool enabled = false;
};
