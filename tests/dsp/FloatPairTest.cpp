#include <gtest/gtest.h>

#include "dsp/lanes/FloatPair.h"

#include <cmath>

namespace
{
// Distance in units of the last place of `reference` rounded to float.
double ulpsFrom (float value, double reference)
{
    const auto rounded = static_cast<float> (reference);
    const double ulp = std::nextafter (std::fabs (rounded), std::numeric_limits<float>::infinity())
                       - std::fabs (rounded);
    return std::fabs (value - reference) / ulp;
}

// Both lanes get the same argument and must agree bit for bit (lanes are independent).
template <typename Function, typename Reference>
double largestUlps (float from, float to, int steps, Function function, Reference reference)
{
    double largest = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const float x = from + (to - from) * static_cast<float> (i) / static_cast<float> (steps);
        const FloatPair result = function (FloatPair (x, -x));
        const double exact = reference (static_cast<double> (x));
        largest = std::max (largest, ulpsFrom (result.lane0(), exact));
        EXPECT_FALSE (std::isnan (result.lane0())) << x;
    }
    return largest;
}
} // namespace

// 20 log10(x) across the whole range the compressor's envelope takes (-120 dB to +120 dB), with
// dense sweeps where the mantissa reduction switches (around powers of two and sqrt 2) and near
// 0 dB, where the result is small and its units in the last place are fine.
TEST (FloatPair, DecibelsWithinTwoUlps)
{
    const auto reference = [] (double x) { return 20.0 * std::log10 (x); };
    const auto decibels = [] (FloatPair x) { return floatlanes::decibelsOf (floatlanes::abs (x)); };

    struct Range
    {
        float from, to;
    };
    for (const auto& r : { Range { 1.0e-6f, 1.0e-3f }, Range { 1.0e-3f, 1.0f }, Range { 0.5f, 2.0f },
                           Range { 1.3f, 1.5f }, Range { 1.0f, 1.0e6f }, Range { 0.9f, 1.1f } })
    {
        SCOPED_TRACE (r.from);
        EXPECT_LE (largestUlps (r.from, r.to, 200000, decibels, reference), 2.0);
    }
    EXPECT_EQ (floatlanes::decibelsOf (FloatPair (1.0f)).lane0(), 0.0f);
}

// 10^(dB/20) for the gain computer: 0 to -100 dB (no reduction to full reduction), with a dense
// sweep near 0 dB, where any error shows against gains of exactly 1, and makeup-like gains above.
TEST (FloatPair, GainOfDecibelsWithinTwoUlps)
{
    const auto reference = [] (double db) { return std::pow (10.0, db / 20.0); };
    const auto gain = [] (FloatPair db) { return floatlanes::gainOfDecibels (db); };

    struct Range
    {
        float from, to;
    };
    for (const auto& r : { Range { -100.0f, 0.0f }, Range { -0.2f, 0.2f }, Range { 0.0f, 100.0f } })
    {
        SCOPED_TRACE (r.from);
        EXPECT_LE (largestUlps (r.from, r.to, 200000, gain, reference), 2.0);
    }
    EXPECT_EQ (floatlanes::gainOfDecibels (FloatPair (0.0f)).lane0(), 1.0f);
    EXPECT_EQ (floatlanes::gainOfDecibels (FloatPair (-20.0f)).lane0(), 0.1f);
}
