/*
 * These tests check that the latency the processor reports matches the delay its audio really has,
 * across rates, look-ahead, oversampling and phase mode. They also check that bypass cross-fades
 * in 15 ms to the input delayed by that latency, that offline rendering uses the offline
 * oversampling choice, and that extreme rates stay finite. prepareNeutral builds each setup from
 * neutral settings before prepare, and the measured delay is compared with getLatencySamples.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <cmath>
#include <complex>

using namespace testsignals;

namespace
{
// One combination of sample rate, look-ahead choice, oversampling choice and filter phase for the
// latency sweep.
struct LatencyCase
{
    double rate;
    int lookAheadChoice;
    int oversamplingChoice; // osRealtime: 0 Off (1x), 1 2x, 3 8x
    bool linear;
};

std::string describe (const LatencyCase& c)
{
    return std::to_string (static_cast<int> (c.rate)) + " Hz, look-ahead " + std::to_string (c.lookAheadChoice)
           + ", oversampling " + std::to_string (c.oversamplingChoice) + (c.linear ? ", linear" : ", minimum");
}

// Parameters are set before prepare, so the reported latency already includes them; the harness is
// returned for chaining.
ProcessorHarness& prepareNeutral (ProcessorHarness& harness, const LatencyCase& c)
{
    harness.setNeutral();
    harness.set ("compLookAhead", static_cast<float> (c.lookAheadChoice));
    harness.set ("osRealtime", static_cast<float> (c.oversamplingChoice));
    harness.set ("osPhase", c.linear ? 1.0f : 0.0f);
    harness.prepare (c.rate, 512);
    return harness;
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    // 3 rates × 3 look-ahead choices × 3 oversampling choices × 2 phase modes give 54 cases.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int lookAhead : { 0, 1, 3 })
            for (const int oversampling : { 0, 1, 3 })
                for (const bool linear : { false, true })
                    cases.push_back ({ rate, lookAhead, oversampling, linear });
    return cases;
}
} // namespace

// The delay the host compensates must be the delay the audio has: an impulse lands exactly on the
// reported latency in linear phase and at 1x; in minimum phase the phase delay of a low tone
// (where the oversampling filters are flat) is within one sample of it.
TEST (LatencyAndBypass, ReportedLatencyEqualsTheMeasuredDelay)
{
    for (const auto& c : latencyCases())
    {
        SCOPED_TRACE (describe (c));
        ProcessorHarness harness;
        prepareNeutral (harness, c);
        const auto latency = harness.processor.getLatencySamples();
        const auto channelGain = static_cast<float> (fromDb (0.0));
        juce::ignoreUnused (channelGain);

        // The impulse sits at sample 100 of 4096 and is sent through in 512-sample blocks.
        const auto out = harness.runSame (impulse (4096, 100), 2, 512);

        if (c.linear || c.oversamplingChoice == 0)
        {
            EXPECT_EQ (peakIndex (out[0]), 100 + latency);
            EXPECT_EQ (peakIndex (out[1]), 100 + latency);
        }
        else
        {
            // Phase delay at 1 kHz from the impulse response.
            std::vector<float> response (out[0].begin() + 100, out[0].end());
            // The response is taken from the impulse position. Dividing minus its phase at 1 kHz
            // by 2π·1000/rate (radians per sample) gives the phase delay in samples.
            const auto phase = std::arg (responseAt (response, 1000.0, c.rate));
            const auto delaySamples = -phase / (2.0 * pi * 1000.0 / c.rate);
            const auto period = c.rate / 1000.0;
            // Phase is only known modulo one period (48 samples at 48 kHz), so the difference is
            // wrapped into ±24 before the one-sample check.
            auto difference = std::fmod (delaySamples - latency, period);
            if (difference > period / 2)
                difference -= period;
            if (difference < -period / 2)
                difference += period;
            EXPECT_LE (std::abs (difference), 1.0) << "phase delay " << delaySamples << " vs " << latency;
        }
    }
}

TEST (LatencyAndBypass, LatencyFiguresPerLookAhead)
{
    const struct
    {
        double rate;
        int choice;
        int samples;
    } cases[] { { 48000.0, 3, 960 }, { 44100.0, 2, 441 }, { 96000.0, 1, 480 } };

    for (const auto& c : cases)
    {
        ProcessorHarness withLookAhead, without;
        prepareNeutral (withLookAhead, { c.rate, c.choice, 1, false });
        prepareNeutral (without, { c.rate, 0, 1, false });
        EXPECT_EQ (withLookAhead.processor.getLatencySamples() - without.processor.getLatencySamples(), c.samples);
    }
}

TEST (LatencyAndBypass, SteadyBypassIsTheInputDelayedBitForBit)
{
    for (const bool linear : { false, true })
    {
        ProcessorHarness harness;
        harness.set ("compOn", 1.0f);
        harness.set ("compThresh", -30.0f);
        harness.set ("bloomMode", 1.0f);
        harness.set ("lfGain", 6.0f);
        harness.set ("compLookAhead", 1.0f);
        harness.set ("osPhase", linear ? 1.0f : 0.0f);
        harness.set ("bypass", 1.0f);
        harness.prepare (48000.0, 256);
        const auto latency = harness.processor.getLatencySamples();

        // Compressor, bloom and an EQ boost all change the sound, so only a true dry path can give
        // exact equality after the fade.
        const auto input = sine (997.0, 48000.0, 8192, 0.6);
        const auto out = harness.runSame (input, 2, 256);

        // After the 15 ms fade-in, the output is the dry input delayed by the latency.
        for (size_t i = 2048; i < out[0].size(); ++i)
        {
            ASSERT_EQ (out[0][i], input[i - static_cast<size_t> (latency)]) << i;
            ASSERT_EQ (out[1][i], input[i - static_cast<size_t> (latency)]) << i;
        }
    }
}

TEST (LatencyAndBypass, TogglingBypassIsClickFreeAndTakes15Milliseconds)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("inputGain", 6.0f); // processed and dry differ, so the fade is visible
    harness.prepare (48000.0, 480);

    const auto input = sine (440.0, 48000.0, 48000, 0.5);
    const auto settle = harness.runSame (std::vector<float> (input.begin(), input.begin() + 9600), 2, 480);
    juce::ignoreUnused (settle);

    harness.set ("bypass", 1.0f);
    const auto out = harness.runSame (std::vector<float> (input.begin() + 9600, input.end()), 2, 480);

    // 15 ms at 48 kHz is 720 samples; after it, fadePos must read 1.
    const auto fadeLength = static_cast<size_t> (std::lround (0.015 * 48000.0));
    EXPECT_EQ (harness.processor.bypassFade.fadePos, 1.0f);

    // The fade has ended by fadeLength samples: from there on the output is the delayed input.
    const auto latency = static_cast<size_t> (harness.processor.getLatencySamples());
    for (size_t i = fadeLength; i < fadeLength + 100; ++i)
        ASSERT_EQ (out[0][i], input[9600 + i - latency]) << i;
    // Two samples before the fade ends, the output still differs from the dry input, which shows
    // the fade lasts the full length.
    EXPECT_NE (out[0][fadeLength - 2], input[9600 + fadeLength - 2 - latency]);

    // No click: the largest step stays within what the louder (processed) sine has anyway.
    const auto processedStep = 2.0 * 0.5 * std::sin (pi * 440.0 / 48000.0) * fromDb (6.2);
    EXPECT_LE (largestStep (out[0]), processedStep + 1.0e-3);
}

TEST (LatencyAndBypass, ABlockThatStartsInBypassFadesIn)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.set ("polarity", 1.0f); // processed is the negated input, dry the input itself
    harness.set ("bypass", 1.0f);
    harness.prepare (48000.0, 480);

    const auto out = harness.runSame (std::vector<float> (960, 0.25f), 2, 480);

    // Processed is -0.25 and dry is +0.25. The fade starts from processed, so the output starts
    // near -0.25, is still negative at 300, and reaches exactly 0.25 at 720.
    EXPECT_LT (out[0][0], -0.2f); // still mostly processed
    EXPECT_LT (out[0][300], 0.0f);
    EXPECT_EQ (out[0][720], 0.25f); // dry after 15 ms
}

TEST (LatencyAndBypass, NonRealtimeRenderUsesTheOfflineOversampling)
{
    ProcessorHarness realtime, offlineSame, offlineOff;
    for (auto* harness : { &realtime, &offlineSame, &offlineOff })
    {
        harness->setNeutral();
        harness->set ("osRealtime", 3.0f);
    }
    // Non-realtime is set before prepare so the offline choice is in place when the oversampling
    // is set up.
    offlineSame.processor.setNonRealtime (true);
    offlineOff.processor.setNonRealtime (true);
    offlineOff.set ("osOffline", 1.0f); // "Off"

    for (auto* harness : { &realtime, &offlineSame, &offlineOff })
        harness->prepare (48000.0, 512);

    EXPECT_EQ (realtime.processor.bloom.getOversamplingIndex(), 3);
    EXPECT_EQ (offlineSame.processor.bloom.getOversamplingIndex(), 3);
    // With osOffline at 1 the offline render drops to index 0, and the neutral setup then reports
    // no latency.
    EXPECT_EQ (offlineOff.processor.bloom.getOversamplingIndex(), 0);
    EXPECT_EQ (offlineOff.processor.getLatencySamples(), 0);
}

TEST (LatencyAndBypass, EverySampleRateGivesFiniteOutputWithEveryStageOn)
{
    for (const double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorHarness harness;
        harness.set ("hpfFreq", 120.0f);
        harness.set ("lpfFreq", 18000.0f);
        harness.set ("lfGain", 8.0f);
        harness.set ("mfGain", -6.0f);
        harness.set ("mfFreq", 7000.0f);
        harness.set ("hfGain", 10.0f);
        harness.set ("hfFreqHi", 1.0f);
        harness.set ("compOn", 1.0f);
        harness.set ("compThresh", -30.0f);
        harness.set ("compScHpf", 200.0f);
        harness.set ("compLookAhead", 3.0f);
        harness.set ("bloomMode", 2.0f);
        harness.set ("bloomAmount", 100.0f);
        harness.set ("osRealtime", 3.0f);
        harness.set ("stWidth", 180.0f);
        harness.set ("monoMakerHz", 400.0f);
        harness.prepare (rate, 512);

        // At 0.23 × rate the tone sits at the same fraction of Nyquist for every rate; a
        // full-scale sine with every stage on must stay finite and below 16.
        const auto out = harness.runSame (sine (0.23 * rate, rate, 4096, 1.0), 2, 512);
        EXPECT_TRUE (allFinite (out[0]));
        EXPECT_TRUE (allFinite (out[1]));
        EXPECT_LT (peak (out[0]), 16.0);
    }
}
