/*
 * Loads the cascade's section table, clears its states and recovers from non-finite states, and
 * computes the DC group delay from section coefficients. setSections always ends with reset, so
 * states never carry over from another table.
 */
#include "dsp/bloom/oversampling/BiquadCascade.h"

#include "dsp/bloom/oversampling/EllipticLowPassTables.h"

#include <algorithm>
#include <cmath>

BiquadCascade::BiquadCascade() noexcept
{
    setSections (ellipticLowPassSections (1));
}

void BiquadCascade::setSections (std::span<const Biquad<double>> sections) noexcept
{
    table = sections.data();
    // Sections past maxSections are ignored, so numSections never indexes beyond the fixed state
    // array.
    numSections = static_cast<int> (std::min (sections.size(), static_cast<std::size_t> (maxSections)));
    reset();
}

void BiquadCascade::reset() noexcept
{
    states.fill ({});
}

void BiquadCascade::resetIfNotFinite() noexcept
{
    const bool allFinite = std::all_of (states.begin(), states.end(),
                                        [] (const State& s) { return std::isfinite (s.s1) && std::isfinite (s.s2); });
    if (! allFinite)
        reset();
}

namespace
{
// tau(0) of the polynomial c0 + c1 z^-1 + c2 z^-2; 0 when it has a zero at DC (no such section
// in the tables this runs).
double polynomialDelayAtDc (double c0, double c1, double c2) noexcept
{
    const double sum = c0 + c1 + c2;
    // Example: 1 + 2 z^-1 + z^-2 gives (2 + 2) / 4 = 1 sample.
    return sum != 0.0 ? (c1 + 2.0 * c2) / sum : 0.0;
}
} // namespace

double sectionsGroupDelay (std::span<const Biquad<double>> sections) noexcept
{
    double delay = 0.0;

    for (const auto& s : sections)
        delay += polynomialDelayAtDc (s.b0, s.b1, s.b2) - polynomialDelayAtDc (1.0, s.a1, s.a2);

    return delay;
}

double cascadeGroupDelay (const BiquadCascade& cascade) noexcept
{
    return sectionsGroupDelay (cascade.getSections());
}
