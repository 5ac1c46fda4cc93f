/*
 * Tests design Kaiser-windowed half-band FIRs and rebuild their full tap sets from the stored
 * centre and odd-distance taps. The FilterResponse helpers then check normalisation, the −6 dB
 * point at a quarter of the rate, stopband depth and passband flatness. Further tests run impulses
 * and sines through the up/down pair at the lower rate, with an optional inner stage at the higher
 * rate. These confirm the latencies that the Iron kernel's stage constants declare. Each test
 * designs fresh filters, so ring state never carries between cases.
 */
#include <gtest/gtest.h>

#include "FilterResponse.h"
#include "dsp/bloom/oversampling/HalfBandFir.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/IntegerDelayLine.h"
#include "support/SignalTools.h"

#include <cmath>
#include <vector>

namespace
{
HalfBandFir designed (int taps, double beta)
{
    HalfBandFir fir;
    designKaiserFir (fir, taps, beta);
    return fir;
}

// The full tap set rebuilt from the stored centre and odd-distance taps.
std::vector<double> fullTaps (const HalfBandFir& fir)
{
    // Only the centre and odd-distance taps are stored; every other tap stays 0. The check (i −
    // half) % 2 is nonzero for negative odd offsets too, since C++ gives −1 there. For 15 taps,
    // half is 7 and indices 0, 2, …, 14 take the 8 stored taps in order.
    const int half = fir.getHalfLength();
    std::vector<double> taps (static_cast<std::size_t> (fir.getNumTaps()), 0.0);
    taps[static_cast<std::size_t> (half)] = fir.getCentreTap();

    std::size_t j = 0;
    for (int i = 0; i < fir.getNumTaps(); ++i)
        if ((i - half) % 2 != 0)
            taps[static_cast<std::size_t> (i)] = fir.getOddTaps()[j++];

    return taps;
}

// Runs `input` at the lower rate through up, `inner` on each pair at the higher rate, and down.
template <typename Inner>
std::vector<double> upDown (HalfBandFir& fir, const std::vector<float>& input, Inner&& inner)
{
    std::vector<double> out;
    for (float x : input)
    {
        // processUp yields two higher-rate samples per input, and inner sees both in order. The
        // stage therefore receives one continuous higher-rate stream, and processDown folds the
        // pair back into one output.
        auto pair = fir.processUp (x);
        pair[0] = inner (pair[0]);
        pair[1] = inner (pair[1]);
        out.push_back (fir.processDown (pair[0], pair[1]));
    }
    return out;
}

double passThrough (double x)
{
    return x;
}

void expectImpulseCentredAt (const std::vector<double>& response, int impulseAt, int delay)
{
    // The sample before the impulse must be exactly 0. The response must mirror around the peak
    // out to index 0, so it needs at least 2·(impulseAt + delay) + 1 samples; an impulse at 3 with
    // delay 22 uses 51 of 120.
    ASSERT_GE (impulseAt, 1);
    EXPECT_EQ (testsignals::peakIndex (response), impulseAt + delay);
    EXPECT_EQ (response[static_cast<std::size_t> (impulseAt - 1)], 0.0);
    for (int m = 1; m <= delay + impulseAt; ++m)
        EXPECT_NEAR (response[static_cast<std::size_t> (impulseAt + delay + m)],
                     response[static_cast<std::size_t> (impulseAt + delay - m)], 1.0e-15)
            << "offset " << m;
}

struct Design
{
    int taps;
    double beta;
    int storedOddTaps;
    double stopbandFrom;
    double stopbandDb; // what the Kaiser design achieves from `stopbandFrom`
};

// The three half-bands the Iron kernel uses.
const Design ironDesigns[] = {
    { 31, 10.0, 16, 0.35, -75.0 },
    { 27, 9.75, 14, 0.4, -100.0 },
    { 15, 8.25, 8, 0.4, -44.0 },
};
} // namespace

TEST (HalfBandFir, BesselSeriesMatchesKnownValues)
{
    // The value at 10 is about 2816, so it is compared as a ratio to get a relative tolerance.
    EXPECT_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1.0e-15);
    EXPECT_NEAR (besselI0 (10.0) / 2815.716628466254, 1.0, 1.0e-14);
}

TEST (HalfBandFir, KaiserDesignsAreNormalisedHalfBands)
{
    for (const auto& d : ironDesigns)
    {
        SCOPED_TRACE (d.taps);
        const auto fir = designed (d.taps, d.beta);
        EXPECT_EQ (fir.getNumTaps(), d.taps);
        EXPECT_EQ (fir.getHalfLength(), (d.taps - 1) / 2);
        EXPECT_EQ (static_cast<int> (fir.getOddTaps().size()), d.storedOddTaps);

        const auto taps = fullTaps (fir);
        // Taps summing to 1 give a DC gain of exactly 1. The compensated sum keeps rounding from
        // hiding an error of 1e-15.
        EXPECT_NEAR (filterresponse::compensatedSum (taps), 1.0, 1.0e-15);

        const auto response = [&] (double f) { return filterresponse::symmetricFirAmplitude (taps, f); };
        // −6.02 dB is an amplitude of 0.5, the value a half-band takes at a quarter of its rate.
        EXPECT_NEAR (filterresponse::toDb (response (0.25)), -6.02, 0.01);
        EXPECT_LT (filterresponse::levelRange (response, d.stopbandFrom, 0.5, 4001).maxDb, d.stopbandDb);
        EXPECT_LT (std::abs (filterresponse::toDb (response (0.05))), 0.002);
    }
}

TEST (HalfBandFir, UpDownPairDelaysByHalfItsLengthWithASymmetricResponse)
{
    for (const auto& d : ironDesigns)
    {
        SCOPED_TRACE (d.taps);
        auto fir = designed (d.taps, d.beta);
        const auto response = upDown (fir, testsignals::impulse (80, 5), passThrough);
        expectImpulseCentredAt (response, 5, fir.getUpDownLatency());
        // For 31 taps this is 15 lower-rate samples.
        EXPECT_EQ (fir.getUpDownLatency(), (d.taps - 1) / 2);
    }
}

TEST (HalfBandFir, UpDownPairPassesTheBandUnderAQuarterOfTheLowerRate)
{
    auto fir = designed (31, 10.0);
    // At 0.1 cycles per lower-rate sample the sine is well inside the passband, so its amplitude
    // must come back within 1e-4 of itself.
    const auto input = testsignals::sine (0.1, 1.0, 4000, 0.5);
    const auto out = upDown (fir, input, passThrough);
    EXPECT_NEAR (testsignals::amplitudeAt (out, 0.1, 1.0, 1000), 0.5, 0.5 * 1.0e-4);
}

// The Iron kernel's stage routes must delay by the figures the engine adds to its latency.
TEST (HalfBandFir, IronStageRoutesDelayByTheStageFigures)
{
    const auto impulse = testsignals::impulse (120, 3);

    {
        // With a residual of 2 higher-rate samples (one lower-rate sample) added to the 7 from the
        // 15-tap pair, the total is 8. Likewise 15 + 14/2 gives 22 for the Body route.
        SCOPED_TRACE ("4x stage, 15 taps around 2 samples");
        auto fir = designed (ironstage::fourTimesTaps, ironstage::fourTimesBeta);
        IntegerDelayLine residual;
        residual.setDelay (ironstage::fourTimesResidualDelay);
        const auto out = upDown (fir, impulse, [&] (double x) { return residual.processSample (x); });
        expectImpulseCentredAt (out, 3, ironstage::fourTimesStageDelay);
        EXPECT_EQ (ironstage::fourTimesStageDelay, 8);
    }
    {
        SCOPED_TRACE ("2x Body, 31 taps around 14 samples");
        auto fir = designed (ironstage::outerTaps, ironstage::outerBeta);
        IntegerDelayLine residual;
        residual.setDelay (ironstage::bodyResidualDelay);
        const auto out = upDown (fir, impulse, [&] (double x) { return residual.processSample (x); });
        expectImpulseCentredAt (out, 3, ironstage::twoTimesStageDelay);
        EXPECT_EQ (ironstage::twoTimesStageDelay, 22);
    }
    {
        SCOPED_TRACE ("2x Air, 31 taps around a 27-tap pair with 2 samples");
        auto outer = designed (ironstage::outerTaps, ironstage::outerBeta);
        auto inner = designed (ironstage::innerTaps, ironstage::innerBeta);
        IntegerDelayLine residual;
        residual.setDelay (ironstage::innerResidualDelay);
        const auto nested = [&] (double x)
        {
            auto pair = inner.processUp (x);
            pair[0] = residual.processSample (pair[0]);
            pair[1] = residual.processSample (pair[1]);
            return inner.processDown (pair[0], pair[1]);
        };
        const auto out = upDown (outer, impulse, nested);
        // Here 13 from the inner pair plus 1 from the residual make 14 at the 2x rate, or 7
        // lower-rate samples, on top of the outer 15. Only the peak position is checked, not
        // symmetry.
        EXPECT_EQ (testsignals::peakIndex (out), 3 + ironstage::twoTimesStageDelay);
    }
}

TEST (HalfBandFir, OddLengthsAreRaisedToThePolyphaseForm)
{
    // 13 and 14 are raised to 15; lengths of 1 or less become the 3-tap minimum.
    EXPECT_EQ (designed (13, 8.0).getNumTaps(), 15);
    EXPECT_EQ (designed (14, 8.0).getNumTaps(), 15);
    EXPECT_EQ (designed (1, 8.0).getNumTaps(), 3);
    EXPECT_EQ (designed (-5, 8.0).getNumTaps(), 3);
}

TEST (HalfBandFir, UndesignedFilterGivesSilenceAndResetClearsTheRings)
{
    HalfBandFir fresh;
    EXPECT_FALSE (fresh.isDesigned());
    // An undesigned filter outputs zeros on both paths.
    EXPECT_EQ (fresh.processUp (1.0)[0], 0.0);
    EXPECT_EQ (fresh.processDown (1.0, 1.0), 0.0);

    auto fir = designed (15, 8.25);
    // A few samples fill the rings. After reset, the response must match a newly designed filter's
    // bit for bit.
    for (int i = 0; i < 5; ++i)
        fir.processDown (fir.processUp (1.0)[0], 1.0);
    fir.reset();
    const auto response = upDown (fir, testsignals::impulse (40, 0), passThrough);
    auto again = designed (15, 8.25);
    EXPECT_EQ (response, upDown (again, testsignals::impulse (40, 0), passThrough));
}
