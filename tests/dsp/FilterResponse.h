#pragma once

// Frequency responses computed straight from filter coefficients, for the oversampling tests.
// Frequencies are in cycles per sample of the rate the filter runs at.

#include "dsp/bloom/oversampling/BiquadCascade.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace filterresponse
{
// Zero-phase amplitude of a symmetric FIR (signed: negative in the stopband is allowed).
inline double symmetricFirAmplitude (std::span<const double> taps, double frequency)
{
    const double centre = 0.5 * static_cast<double> (taps.size() - 1);
    double sum = 0.0;
    for (std::size_t n = 0; n < taps.size(); ++n)
        sum += taps[n] * std::cos (2.0 * std::numbers::pi * frequency * (static_cast<double> (n) - centre));
    return sum;
}

inline double toDb (double magnitude)
{
    return 20.0 * std::log10 (std::max (std::abs (magnitude), 1.0e-30));
}

struct Range
{
    double minDb = 1.0e9;
    double maxDb = -1.0e9;
};

// Smallest and largest level in dB over [from, to] on a grid of `points`.
template <typename Response>
Range levelRange (Response&& response, double from, double to, int points)
{
    Range range;
    for (int i = 0; i < points; ++i)
    {
        const double f = from + (to - from) * i / (points - 1);
        const double db = toDb (response (f));
        range.minDb = std::min (range.minDb, db);
        range.maxDb = std::max (range.maxDb, db);
    }
    return range;
}

inline std::complex<double> cascadeResponse (std::span<const Biquad<double>> sections, double frequency)
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * frequency);
    const auto z2 = z1 * z1;
    std::complex<double> h { 1.0, 0.0 };
    for (const auto& s : sections)
        h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    return h;
}

// Sum with Neumaier's compensation: for these well-scaled sums it returns the exactly rounded
// result, independent of the order of the terms.
inline double compensatedSum (std::span<const double> values)
{
    double sum = 0.0;
    double compensation = 0.0;
    for (double v : values)
    {
        const double t = sum + v;
        compensation += std::abs (sum) >= std::abs (v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    }
    return sum + compensation;
}

inline std::vector<double> everySecond (std::span<const double> values, std::size_t first)
{
    std::vector<double> out;
    for (std::size_t i = first; i < values.size(); i += 2)
        out.push_back (values[i]);
    return out;
}
} // namespace filterresponse
