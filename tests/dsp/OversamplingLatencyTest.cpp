/*
 * Pins the host-sample latencies of the oversampling routes for factor indexes 1..3 and checks
 * them against what the routes actually do. It checks computeBloomLatencies for clamping and
 * rounding, measures the linear-phase route by impulse symmetry and the minimum-phase route by
 * phase delay at 1 kHz, and checks that output does not depend on block size. It also checks that
 * the audio-thread calls, including a factor change, make no heap allocation.
 */
#include <gtest/gtest.h>

#include "OversamplingRoutes.h"
#include "dsp/bloom/oversampling/HalfBandFir.h"
#include "support/AllocationCounter.h"
#include "support/SignalTools.h"

#include <cmath>
#include <limits>

using namespace oversamplingroutes;

namespace
{
struct LatencyCase
{
    // Index 0 is 1x and has no latency. Indexes 1..3 are the oversampled factors.
    int factorIndex;
    int iirLatency; // JUCE 7.0.5's polyphase IIR oversampler, integer latency, host samples
    // computeAlignment(factorIndex).latency.
    int alignment;
    // iirLatency + alignment + ironStageHostDelay. For index 1 that is 4 + 4 + 11 = 19.
    int minimumPhase;
    // The linearPhase figure that computeBloomLatencies returns.
    int linearPhase;
};

// Pinned host-sample figures. A JUCE upgrade that changes its IIR oversampler's latency changes
// the first and fourth columns: the reported latency, the bypass delay and the options menu's
// figure all follow from them, so the change must be looked at, not absorbed.
const LatencyCase latencyTable[] = {
    { 1, 4, 4, 19, 140 },
    { 2, 6, 5, 13, 141 },
    { 3, 6, 5, 11, 142 },
};

// Phase delay in host samples at `frequency` of a steady sine through `route`, taken modulo one
// period (the routes delay by less than one period of 1 kHz).
template <typename Route>
double phaseDelayAt (Route& route, double frequency, double sampleRate)
{
    const int periods = 200;
    // 200 whole periods. At 44100 Hz that is 200*44.1 = 8820 samples.
    const int length = static_cast<int> (std::lround (periods * sampleRate / frequency));
    const int settle = 4096;
    const auto input = testsignals::sine (frequency, sampleRate, settle + length, 0.5);
    const auto output = run (route, input, 256);

    const auto in = testsignals::dftBin (input.data() + settle, length, frequency, sampleRate);
    const auto out = testsignals::dftBin (output.data() + settle, length, frequency, sampleRate);
    // The angle of in/out is the output's phase lag. It is wrapped into [0, 2π) and divided by
    // radians per sample to give samples. At 48 kHz, 1 kHz has a period of 48 samples.
    double phase = std::arg (in / out);
    if (phase < 0.0)
        phase += 2.0 * testsignals::pi;
    return phase / (2.0 * testsignals::pi * frequency / sampleRate);
}
} // namespace

TEST (OversamplingLatency, PinnedFiguresForEveryFactorAndPhase)
{
    for (const auto& c : latencyTable)
    {
        SCOPED_TRACE (c.factorIndex);
        const auto iir = makeIirOversampler (c.factorIndex, 2, 512);
        EXPECT_EQ (std::lround (iir->getLatencyInSamples()), c.iirLatency);
        EXPECT_EQ (computeAlignment (c.factorIndex).latency, c.alignment);

        // Takes the IIR latency as a double and rounds it itself (see the rounding test).
        const auto latencies = computeBloomLatencies (c.factorIndex, iir->getLatencyInSamples());
        EXPECT_EQ (latencies.minimumPhase, c.minimumPhase);
        EXPECT_EQ (latencies.linearPhase, c.linearPhase);
        EXPECT_EQ (latencies.minimumPhase, c.iirLatency + c.alignment + ironStageHostDelay (c.factorIndex));
    }

    EXPECT_EQ (ironStageHostDelay (1), 11);
    EXPECT_EQ (ironStageHostDelay (2), 2);
    EXPECT_EQ (ironStageHostDelay (3), 0);
}

TEST (OversamplingLatency, OneTimesHasNoLatencyAndIndexesAreClamped)
{
    // Index 0 gives zero whatever the IIR latency. Indexes -1 and 7 clamp to 0 and 3, and 3 gives
    // 142.
    const auto none = computeBloomLatencies (0, 12.0);
    EXPECT_EQ (none.minimumPhase, 0);
    EXPECT_EQ (none.linearPhase, 0);
    EXPECT_EQ (computeBloomLatencies (-1, 12.0).linearPhase, 0);
    EXPECT_EQ (computeBloomLatencies (7, 0.0).linearPhase, 142);
    EXPECT_EQ (clampOversamplingIndex (-1), 0);
    EXPECT_EQ (clampOversamplingIndex (7), 3);
}

TEST (OversamplingLatency, IirLatencyIsRoundedHalfAwayFromZeroAndBadValuesCountAsZero)
{
    // With index 3 adding 5: 2.5 rounds to 3, 2.4999 to 2 and 4.0000002 to 4. NaN and -3.0 count
    // as 0, leaving just 5.
    EXPECT_EQ (computeBloomLatencies (3, 2.5).minimumPhase, 3 + 5);
    EXPECT_EQ (computeBloomLatencies (3, 2.4999).minimumPhase, 2 + 5);
    EXPECT_EQ (computeBloomLatencies (3, 4.0000002).minimumPhase, 4 + 5);
    EXPECT_EQ (computeBloomLatencies (3, std::numeric_limits<double>::quiet_NaN()).minimumPhase, 5);
    EXPECT_EQ (computeBloomLatencies (3, -3.0).minimumPhase, 5);
}

TEST (OversamplingLatency, LinearPhaseRouteDelaysAnImpulseByExactlyItsLatencySymmetrically)
{
    for (const auto& c : latencyTable)
    {
        SCOPED_TRACE (c.factorIndex);
        LinearPhaseRoute route (c.factorIndex, 64);
        const int at = 7;
        // The impulse sits at 7 in 2*latency+64 samples, so both tails fit. For index 1 the centre
        // is 147.
        const auto out = run (route, testsignals::impulse (2 * c.linearPhase + 64, at), 64);

        const int centre = at + c.linearPhase;
        EXPECT_EQ (testsignals::peakIndex (out), centre);
        for (int m = 1; m < c.linearPhase; ++m)
            ASSERT_NEAR (out[static_cast<std::size_t> (centre + m)], out[static_cast<std::size_t> (centre - m)], 1.0e-7)
                << "offset " << m;
        EXPECT_EQ (out[static_cast<std::size_t> (at)], 0.0f) << "nothing comes out before the latency's reach";
    }
}

TEST (OversamplingLatency, MinimumPhaseRoutePhaseDelayAt1kHzEqualsItsLatency)
{
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto& c : latencyTable)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, index " << c.factorIndex);
            MinimumPhaseRoute route (c.factorIndex, 256);
            // The expected latency uses the route's own IIR latency. The measured delay must be
            // within 0.1 sample of it.
            const auto reported = computeBloomLatencies (c.factorIndex, route.iirLatency()).minimumPhase;
            EXPECT_NEAR (phaseDelayAt (route, 1000.0, sampleRate), reported, 0.1);
        }
    }
}

// The linear-phase route and the cascade pass are bit-identical whatever the block size. JUCE's
// IIR oversampler snaps its filter states to zero at the end of every block, so the minimum-phase
// route as a whole matches only to within that snapping.
TEST (OversamplingLatency, RoutesGiveTheSameOutputWhateverTheBlockSize)
{
    // Seeded noise in [-1, 1).
    juce::Random random (109);
    std::vector<float> noise (3000);
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;

    const int maxBlock = 512;

    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        LinearPhaseRoute linearReference (k, maxBlock);
        MinimumPhaseRoute minimumReference (k, maxBlock);
        // References run in blocks of the prepared maximum, 512.
        const auto linearExpected = run (linearReference, noise, maxBlock);
        const auto minimumExpected = run (minimumReference, noise, maxBlock);

        for (int blockSize : { 1, 17, 64 })
        {
            SCOPED_TRACE (blockSize);
            LinearPhaseRoute linear (k, maxBlock);
            EXPECT_EQ (run (linear, noise, blockSize), linearExpected);

            MinimumPhaseRoute minimum (k, maxBlock);
            const auto minimumOut = run (minimum, noise, blockSize);
            // The minimum-phase route only has to match within 1e-6, because of JUCE's per-block
            // state snapping described above.
            for (std::size_t i = 0; i < noise.size(); ++i)
                ASSERT_NEAR (minimumOut[i], minimumExpected[i], 1.0e-6) << "sample " << i;
        }
    }
}

TEST (OversamplingLatency, CascadePassWithAlignmentIsBitIdenticalWhateverTheBlockSize)
{
    juce::Random random (1109);
    std::vector<float> noise (4096);
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;

    struct CascadeRoute
    {
        // A pre cascade, then a post cascade followed by the alignment delay, on one channel. The
        // empty braces give the pre pass no alignment.
        explicit CascadeRoute (int k)
        {
            pre[0].setSections (ellipticLowPassSections (k));
            post[0].setSections (ellipticLowPassSections (k));
            alignment[0].setDelay (computeAlignment (k).addedDelay);
        }

        void process (float* samples, int numSamples)
        {
            float* channels[] = { samples };
            juce::dsp::AudioBlock<float> block (channels, 1, static_cast<std::size_t> (numSamples));
            applyCascadePass (block, pre, {});
            applyCascadePass (block, post, alignment);
        }

        std::array<BiquadCascade, 1> pre, post;
        std::array<FractionalDelay, 1> alignment;
    };

    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        CascadeRoute reference (k);
        // The reference block is 512<<k: 1024 for k=1, and for k=3 all 4096 samples in one block.
        // The tested sizes are 1, 17 and 64<<k.
        const auto expected = run (reference, noise, 512 << k);

        for (int blockSize : { 1, 17, 64 << k })
        {
            CascadeRoute route (k);
            EXPECT_EQ (run (route, noise, blockSize), expected) << "block " << blockSize;
        }
    }
}

// Everything the engine calls on the audio thread: the process calls, and what a factor change
// runs (tables, alignment, latency arithmetic, state clearing).
TEST (OversamplingLatency, NothingAllocatesWhileProcessingOrChangingFactor)
{
    // Everything that may allocate during setup runs before the counter starts.
    LinearPhaseOversampler oversampler;
    oversampler.prepare (2, 3, 64);
    HalfBandFir halfBand;
    designKaiserFir (halfBand, ironstage::outerTaps, ironstage::outerBeta);
    std::array<BiquadCascade, 2> cascades;
    std::array<FractionalDelay, 2> alignment;
    IntegerDelayLine line;

    std::vector<float> left (100, 0.1f), right (100, -0.1f);
    float* channels[] = { left.data(), right.data() };

    testalloc::ScopedAllocationCounter counter;

    // The lengths include 0 and 100, which is longer than the prepared 64.
    for (std::size_t length : { 64u, 17u, 1u, 0u, 100u })
    {
        juce::dsp::AudioBlock<float> block (channels, 2, length);
        auto up = oversampler.processSamplesUp (block);
        applyCascadePass (up, cascades, {});
        applyCascadePass (up, cascades, alignment);
        oversampler.processSamplesDown (block);
    }
    oversampler.reset();

    // Runs the factor-change work for every index 0..3 under the counter.
    for (int k = 0; k <= 3; ++k)
    {
        for (auto& cascade : cascades)
            cascade.setSections (ellipticLowPassSections (k));
        const auto aligned = computeAlignment (k);
        for (auto& delay : alignment)
        {
            delay.disable();
            delay.setDelay (aligned.addedDelay);
        }
        const auto latencies = computeBloomLatencies (k, 4.0);
        // With an IIR latency of 4.0, index 1 gives 4 + 4 + 11 = 19, which is odd, so the line is
        // set to 11 + 1 = 12.
        line.setDelay (ironStageHostDelay (k) + latencies.minimumPhase % 2);
    }

    // Feeding the half-band outputs into `sink`, which is checked as finite, keeps the loop's
    // results in use.
    double sink = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        // processUp returns two samples, and processDown takes a pair back to one.
        const auto pair = halfBand.processUp (line.processSample (i));
        sink += halfBand.processDown (pair[0], pair[1]);
    }
    halfBand.reset();

    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (std::isfinite (sink));
}
