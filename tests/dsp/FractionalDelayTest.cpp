/*
 * Tests check a delay made of a whole-sample part plus a first-order all-pass for the fraction.
 * The delay is measured three ways: through its impulse response, through a DC group delay taken
 * as the first moment of that response, and through a phase delay read from a sine's DFT bin.
 * Further tests cover clamping and disabling, the oversampling alignment figures that round both
 * cascades up to whole host samples, and a separate integer delay line. Every test builds its own
 * objects, so no filter state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/FractionalDelay.h"
#include "dsp/lanes/IntegerDelayLine.h"
#include "support/SignalTools.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::vector<double> impulseResponse (FractionalDelay& delay, int length)
{
    std::vector<double> out;
    for (int n = 0; n < length; ++n)
        out.push_back (delay.processSample (n == 0 ? 1.0 : 0.0));
    return out;
}

// Group delay at DC is the response's centre of mass, the sum of n·h[n] over the sum of h[n]. A
// pure 3-sample delay, h = {0, 0, 0, 1}, gives 3/1 = 3.
double dcGroupDelay (const std::vector<double>& h)
{
    double moment = 0.0, area = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
    {
        moment += static_cast<double> (n) * h[n];
        area += h[n];
    }
    return moment / area;
}

// Frequencies are in cycles per sample because the rate passed is 1.0. The first 1000 samples are
// skipped so the all-pass has settled. The phase of in/out is the lag, and dividing it by 2π·f
// turns it into samples; at f = 0.001 a delay of 0.5 lags by about 0.00314 rad.
double phaseDelay (FractionalDelay& delay, double frequency)
{
    const auto input = testsignals::sine (frequency, 1.0, 6000);
    std::vector<double> output;
    for (float x : input)
        output.push_back (delay.processSample (x));

    const int start = 1000, length = 4000;
    const auto in = testsignals::dftBin (input.data() + start, length, frequency, 1.0);
    const auto out = testsignals::dftBin (output.data() + start, length, frequency, 1.0);
    return std::arg (in / out) / (2.0 * testsignals::pi * frequency);
}
} // namespace

TEST (FractionalDelay, GroupDelayMatchesItsCoefficient)
{
    for (double target : { 0.25, 0.5948, 2.2925, 2.812, 5.5, 7.0 })
    {
        SCOPED_TRACE (target);
        FractionalDelay delay;
        delay.setDelay (target);

        const double fraction = target - std::floor (target);
        EXPECT_EQ (delay.getIntegerDelay(), static_cast<int> (std::floor (target)));
        // The expected coefficient is the first-order all-pass value (1 − d)/(1 + d) for fraction
        // d. For 2.2925 that is 0.7075/1.2925 ≈ 0.5474, and whole delays such as 7.0 expect 0.
        EXPECT_NEAR (delay.getCoefficient(), fraction > 0.0 ? (1.0 - fraction) / (1.0 + fraction) : 0.0, 1.0e-15);
        EXPECT_NEAR (delay.getDelay(), target, 1.0e-12);

        EXPECT_NEAR (dcGroupDelay (impulseResponse (delay, 4000)), target, 1.0e-9);
        // Clears the state left by the impulse run, so the sine measurement starts from silence.
        delay.reset();
        EXPECT_NEAR (phaseDelay (delay, 0.001), target, 1.0e-3);
    }
}

TEST (FractionalDelay, WholeDelaysNeedNoAllPassAndZeroDisablesIt)
{
    FractionalDelay delay;
    // Just under 3, this must land on an integer delay of 3 with no fraction, not on 2 plus a
    // fraction of almost 1.
    delay.setDelay (3.0 - 1.0e-10);
    EXPECT_EQ (delay.getIntegerDelay(), 3);
    EXPECT_FALSE (delay.hasFractionalPart());
    const auto h = impulseResponse (delay, 8);
    EXPECT_EQ (h, (std::vector<double> { 0, 0, 0, 1, 0, 0, 0, 0 }));

    delay.setDelay (0.0);
    EXPECT_FALSE (delay.isEnabled());
    delay.setDelay (0.3);
    EXPECT_TRUE (delay.isEnabled());
    delay.disable();
    EXPECT_FALSE (delay.isEnabled());
    EXPECT_EQ (delay.getCoefficient(), 0.0);
    // A disabled delay hands the sample straight back.
    EXPECT_EQ (delay.processSample (0.75), 0.75);
}

TEST (FractionalDelay, OutOfRangeDelaysAreClampedToItsCapacity)
{
    FractionalDelay delay;
    delay.setDelay (40.0);
    EXPECT_EQ (delay.getIntegerDelay(), FractionalDelay::maxIntegerDelay);
    // The clamped total reads as exactly 8 samples with no fractional part.
    EXPECT_NEAR (delay.getDelay(), 8.0, 1.0e-12);

    delay.setDelay (-3.0);
    EXPECT_FALSE (delay.isEnabled());
    delay.setDelay (std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (delay.isEnabled());
}

TEST (FractionalDelay, AlignmentFiguresRoundTheCascadesUpToWholeHostSamples)
{
    struct Case
    {
        int factorIndex;
        int latency;
        int integerDelay;
        double coefficient;
    };

    for (const auto& c : { Case { 1, 4, 0, 0.2541 }, Case { 2, 5, 2, 0.5473 }, Case { 3, 5, 2, 0.1036 } })
    {
        SCOPED_TRACE (c.factorIndex);
        // Case 2 traced: 4x oversampling and a latency of 5 host samples make 20 samples at the
        // higher rate. A coefficient of 0.5473 means a fraction of about 0.2925, so the added
        // delay is about 2.2925 and each cascade contributes (20 − 2.2925)/2 ≈ 8.854.
        const double factor = 1 << c.factorIndex;
        const auto alignment = computeAlignment (c.factorIndex);
        EXPECT_EQ (alignment.latency, c.latency);

        FractionalDelay delay;
        delay.setDelay (alignment.addedDelay);
        EXPECT_EQ (delay.getIntegerDelay(), c.integerDelay);
        EXPECT_NEAR (delay.getCoefficient(), c.coefficient, 1.0e-4);
        EXPECT_TRUE (delay.isEnabled());

        // Both cascades plus the added delay make exactly `latency` host samples at DC.
        EXPECT_NEAR ((2.0 * alignment.cascadeGroupDelay + delay.getDelay()) / factor, c.latency, 1.0e-12);
    }

    // Factor index 0 means no oversampling, so there is nothing to align.
    const auto none = computeAlignment (0);
    EXPECT_EQ (none.latency, 0);
    EXPECT_EQ (none.addedDelay, 0.0);
}

TEST (IntegerDelayLine, DelaysByWholeSamplesAndClampsItsRange)
{
    IntegerDelayLine line;
    // A fresh line has a delay of 0.
    EXPECT_EQ (line.processSample (0.5), 0.5) << "zero delay passes through";

    line.setDelay (11);
    std::vector<double> out;
    for (int n = 0; n < 30; ++n)
        out.push_back (line.processSample (n == 2 ? 1.0 : 0.0));
    // An impulse at sample 2 through 11 samples of delay peaks at 13.
    EXPECT_EQ (testsignals::peakIndex (out), 13);

    line.setDelay (100);
    // 100 is clamped down to maxDelay, and −4 is clamped up to 0.
    EXPECT_EQ (line.getDelay(), IntegerDelayLine::maxDelay);
    line.setDelay (-4);
    EXPECT_EQ (line.getDelay(), 0);
}
