/*
 * Turns a requested delay into the ring length and all-pass coefficient that processSample uses;
 * every setter ends in reset, so no old samples leak through.
 */
#include "dsp/lanes/FractionalDelay.h"

#include <algorithm>
#include <cmath>

void FractionalDelay::disable() noexcept
{
    coefficient = 0.0;
    fractionalOn = false;
    integerDelay = 0;
    enabled = false;
    reset();
}

void FractionalDelay::setDelay (double delayInSamples) noexcept
{
    const double maxDelay = maxIntegerDelay + 1;
    const double delay = std::isfinite (delayInSamples) ? std::clamp (delayInSamples, 0.0, maxDelay) : 0.0;

    // The 1e-9 nudge makes 2.9999999999 count as 3 whole samples.
    integerDelay = std::clamp (static_cast<int> (std::floor (delay + 1.0e-9)), 0, maxIntegerDelay);
    const double fraction = delay - integerDelay;

    fractionalOn = fraction > 1.0e-6;
    // For example, 2.25 gives 2 whole samples and a = 0.75 / 1.25 = 0.6.
    coefficient = fractionalOn ? (1.0 - fraction) / (1.0 + fraction) : 0.0;
    enabled = integerDelay > 0 || fractionalOn;
    reset();
}

void FractionalDelay::reset() noexcept
{
    x1 = 0.0;
    y1 = 0.0;
    ring.fill (0.0);
    ringIndex = 0;
}

void FractionalDelay::resetIfNotFinite() noexcept
{
    const bool ringFinite = std::all_of (ring.begin(), ring.end(), [] (double v) { return std::isfinite (v); });
    if (! (ringFinite && std::isfinite (x1) && std::isfinite (y1)))
        reset();
}

double FractionalDelay::getDelay() const noexcept
{
    // The map r to (1 - r) / (1 + r) is its own inverse, so a = 0.6 gives back 0.25.
    return integerDelay + (fractionalOn ? (1.0 - coefficient) / (1.0 + coefficient) : 0.0);
}
