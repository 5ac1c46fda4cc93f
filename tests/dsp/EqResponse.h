#pragma once

// Magnitude of cascades of equaliser sections, evaluated from the coefficients on the unit circle
// in double precision (shared by the equaliser tests).

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/eq/EqBandDesign.h"

namespace eqtest
{
inline double sectionDb (const Biquad<double>& k, double freqHz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * freqHz / sampleRate);
    const auto z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2)));
}

template <typename Container>
double cascadeDb (const Container& sections, double freqHz, double sampleRate)
{
    double sum = 0.0;
    for (const auto& k : sections)
        sum += sectionDb (k, freqHz, sampleRate);
    return sum;
}

inline std::vector<double> logFrequencies (double from, double to, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back (from * std::pow (to / from, i / double (count - 1)));
    return out;
}

inline double midPointHz (int point)
{
    return 220.0 * std::pow (31.818182, point / 60.0);
}

inline double rowGainDb (int row)
{
    return (row - 120) * 0.1;
}
} // namespace eqtest
