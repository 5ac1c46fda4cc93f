#include <gtest/gtest.h>

#include "dsp/lanes/KernelMath.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
// Distance from the long double reference in units in the last place of the double result.
double ulpError (double value, long double reference)
{
    const auto rounded = static_cast<double> (reference);
    const double ulp = std::nextafter (std::abs (rounded), std::numeric_limits<double>::infinity())
                       - std::abs (rounded);
    return static_cast<double> (std::abs (static_cast<long double> (value) - reference)
                                / static_cast<long double> (ulp));
}

struct Range
{
    double from, to;
    bool logarithmic; // x = e^t for t uniform in from..to
};

// Worst error of `f` over random arguments in `range`, against `reference`.
template <typename F, typename R>
double worstUlp (Range range, F&& f, R&& reference)
{
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> uniform (range.from, range.to);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double t = uniform (random);
        const double x = range.logarithmic ? std::exp (t) : t;
        worst = std::max (worst, ulpError (f (x), reference (static_cast<long double> (x))));
    }
    return worst;
}

struct Case
{
    const char* name;
    Range range;
    double maxUlp;
};
} // namespace

// The kernels' exp and log are within 2.5 ulp of the exact value over the ranges they use.
TEST (KernelMath, ExpAndLogAreWithinAFewUlp)
{
    const Case expCases[] { { "exp wide", { -708.0, 709.0, false }, 1.5 }, { "exp unit", { -1.0, 1.0, false }, 1.5 } };
    for (const auto& c : expCases)
        EXPECT_LT (
            worstUlp (
                c.range, [] (double x) { return kernelmath::exp (x); }, [] (long double x) { return std::exp (x); }),
            c.maxUlp)
            << c.name;

    const Case logCases[] { { "log wide", { -700.0, 700.0, true }, 2.5 }, { "log near 1", { 0.5, 2.0, false }, 2.5 } };
    for (const auto& c : logCases)
        EXPECT_LT (
            worstUlp (
                c.range, [] (double x) { return kernelmath::log (x); }, [] (long double x) { return std::log (x); }),
            c.maxUlp)
            << c.name;
}

// tanh is accurate relative to its value away from 0 and to about 1e-16 absolute near it.
TEST (KernelMath, TanhIsAccurate)
{
    EXPECT_LT (worstUlp (
                   { -20.0, 20.0, false }, [] (double x) { return kernelmath::tanh (x); },
                   [] (long double x) { return std::tanh (x); }),
               3.0);
    std::mt19937_64 random (3);
    std::uniform_real_distribution<double> small (-1.0e-3, 1.0e-3);
    for (int i = 0; i < 10000; ++i)
    {
        const double x = small (random);
        EXPECT_NEAR (kernelmath::tanh (x), static_cast<double> (std::tanh (static_cast<long double> (x))),
                     2.0e-19 + 4.0e-16 * std::abs (x));
    }
    EXPECT_EQ (kernelmath::tanh (0.0), 0.0);
    EXPECT_EQ (kernelmath::tanh (40.0), 1.0);
    EXPECT_EQ (kernelmath::tanh (-40.0), -1.0);
}

// The soft-plus term of log cosh, log1p(e^(-2w)), from its piecewise polynomials: within 1.2e-16
// absolute everywhere (it is added to terms of order one), 0 beyond the table, NaN kept.
TEST (KernelMath, SoftPlusTermIsAccurate)
{
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> w (0.0, 25.0);
    double worst = 0.0;
    for (int i = 0; i < 400000; ++i)
    {
        const double x = i < 2000 ? i * 0.0125 : w (random); // every segment edge, then anywhere
        const long double exact = std::log1p (std::exp (-2.0L * static_cast<long double> (x)));
        worst = std::max (worst, static_cast<double> (std::abs (
                                     static_cast<long double> (kernelmath::logOnePlusExpMinusTwice (x)) - exact)));
    }
    EXPECT_LT (worst, 1.2e-16);
    EXPECT_EQ (kernelmath::logOnePlusExpMinusTwice (30.0), 0.0);
    EXPECT_EQ (kernelmath::logOnePlusExpMinusTwice (std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE (std::isnan (kernelmath::logOnePlusExpMinusTwice (std::numeric_limits<double>::quiet_NaN())));
    const DoublePair pair (0.3, 12.7);
    EXPECT_EQ (kernelmath::logOnePlusExpMinusTwice (pair).lane0(), kernelmath::logOnePlusExpMinusTwice (0.3));
    EXPECT_EQ (kernelmath::logOnePlusExpMinusTwice (pair).lane1(), kernelmath::logOnePlusExpMinusTwice (12.7));
}

TEST (KernelMath, SpecialArguments)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (std::isnan (kernelmath::exp (nan)));
    EXPECT_EQ (kernelmath::exp (-inf), 0.0);
    EXPECT_EQ (kernelmath::exp (-800.0), 0.0);
    EXPECT_EQ (kernelmath::exp (inf), inf);
    EXPECT_EQ (kernelmath::exp (0.0), 1.0);
    EXPECT_EQ (kernelmath::log (1.0), 0.0);
    EXPECT_EQ (kernelmath::log (0.0), -inf);
    EXPECT_TRUE (std::isnan (kernelmath::log (-1.0)));
    EXPECT_EQ (kernelmath::log (inf), inf);
    EXPECT_TRUE (std::isnan (kernelmath::log (nan)));
    EXPECT_TRUE (std::isnan (kernelmath::tanh (nan)));
}

// Both lanes of a DoublePair give exactly what the same function gives on one double, so a
// stereo kernel and a mono kernel agree bit for bit.
TEST (KernelMath, PairLanesMatchTheScalarBitForBit)
{
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> wide (-60.0, 60.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double a = wide (random), b = wide (random);
        const DoublePair x (a, b);
        const auto check = [] (DoublePair pair, double lane0, double lane1)
        {
            EXPECT_EQ (pair.lane0(), lane0);
            EXPECT_EQ (pair.lane1(), lane1);
        };
        check (kernelmath::exp (x), kernelmath::exp (a), kernelmath::exp (b));
        check (kernelmath::log (kernelmath::exp (x)), kernelmath::log (kernelmath::exp (a)),
               kernelmath::log (kernelmath::exp (b)));
        check (kernelmath::tanh (x), kernelmath::tanh (a), kernelmath::tanh (b));
        const DoublePair magnitude = lanes::abs (x);
        check (kernelmath::logOnePlusExpMinusTwice (magnitude), kernelmath::logOnePlusExpMinusTwice (magnitude.lane0()),
               kernelmath::logOnePlusExpMinusTwice (magnitude.lane1()));
    }
}
