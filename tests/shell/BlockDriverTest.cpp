/*
 * These tests drive MirovelChannelProcessor one block at a time and check what the host sees:
 * pass-through before prepare, trims, polarity and the mute ramp, clean-up of non-finite input,
 * width, meters, latency, allocation and the order of the stages. Most tests first call setNeutral
 * and set osRealtime to 0, then set the parameters under test, prepare, and feed a signal in fixed
 * blocks through runSame or run. A parameter set after prepare is expected to take effect in the
 * next processed block. Expected levels add the per-channel offset from makeChannelVariation (1).
 */
#include <gtest/gtest.h>

#include "dsp/ChannelVariation.h"
#include "shell/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <limits>

using namespace testsignals;

TEST (BlockDriver, BlockBeforePrepareIsPassedThroughUntouched)
{
    // The processor is never prepared, so processBlock must leave the buffer bit-identical;
    // ASSERT_EQ compares the floats exactly.
    MirovelChannelProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
    {
        // The patterns repeat every 7 and 5 samples, so the two channels differ and are mostly
        // non-zero, and a block that was cleared or mixed would fail.
        buffer.setSample (0, i, 0.1f * static_cast<float> (i % 7));
        buffer.setSample (1, i, -0.05f * static_cast<float> (i % 5));
    }
    juce::AudioBuffer<float> copy (buffer);

    processor.processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (c, i), copy.getSample (c, i));
}

TEST (BlockDriver, InputTrimAndPolarityScaleTheSignal)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.set ("inputGain", 6.0f);
    harness.set ("polarity", 1.0f);
    harness.prepare (48000.0, 512);

    const auto out = harness.runSame (sine (1000.0, 48000.0, 9600, 0.1), 2, 512);
    // The level is measured at 1 kHz over the second half (4800 samples from sample 4800), which
    // keeps the start-up out of the measurement.
    const auto gain = amplitudeAt (out[0], 1000.0, 48000.0, 4800) / 0.1;
    const auto channelLevelDb = static_cast<double> (makeChannelVariation (1).levelOffsetDb);
    EXPECT_NEAR (toDb (gain), 6.0 + channelLevelDb, 0.02);
    // The real part of output bin times conjugated input bin is both magnitudes times the cosine
    // of their phase difference; a negative value means the phase moved by more than 90 degrees,
    // as an inversion does.
    EXPECT_LT (
        std::real (dftBin (out[0].data() + 4800, 4800, 1000.0, 48000.0)
                   * std::conj (dftBin (sine (1000.0, 48000.0, 9600, 0.1).data() + 4800, 4800, 1000.0, 48000.0))),
        0.0); // inverted
}

TEST (BlockDriver, OutputTrimAtOrBelowMinus59Point5MutesWithA20MillisecondRamp)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.prepare (48000.0, 480);

    // Constant 0.5 in 480-sample blocks: the first run settles at unity, then the trim drops to
    // -59.5 dB. At 48 kHz a 20 ms ramp is 960 samples, so samples 100 and 900 are still above zero
    // and 960 is exactly zero.
    const std::vector<float> ones (4800, 0.5f);
    harness.runSame (ones, 2, 480);
    harness.set ("outputGain", -59.5f);
    const auto out = harness.runSame (ones, 2, 480);

    EXPECT_GT (out[0][100], 0.0f);
    EXPECT_GT (out[0][900], 0.0f);
    EXPECT_EQ (out[0][960], 0.0f);
    EXPECT_EQ (out[1][4799], 0.0f);
    // A fall from 0.5 spread over 960 samples takes steps of about 0.5/960 if linear; the 0.5/900
    // bound allows that but fails an abrupt cut.
    EXPECT_LT (largestStep (out[0]), 0.5 / 900.0);
}

TEST (BlockDriver, NonFiniteInputNeverReachesAStageOrAMeter)
{
    ProcessorHarness harness;
    // No setNeutral here: the compressor at -30 dB threshold works on a 0.5 sine, so its detector
    // sees the bad samples at 100, 700 and 1500 (blocks 0, 2 and 5 of 256).
    harness.set ("compOn", 1.0f);
    harness.set ("compThresh", -30.0f);
    harness.prepare (48000.0, 256);

    auto signal = sine (1000.0, 48000.0, 2048, 0.5);
    signal[100] = std::numeric_limits<float>::quiet_NaN();
    signal[700] = std::numeric_limits<float>::infinity();
    signal[1500] = -std::numeric_limits<float>::infinity();
    const auto out = harness.runSame (signal, 2, 256);

    EXPECT_TRUE (allFinite (out[0]));
    EXPECT_TRUE (allFinite (out[1]));
    EXPECT_TRUE (std::isfinite (harness.processor.meterState->inPeak.load()));
    EXPECT_TRUE (std::isfinite (harness.processor.meterState->grDb.load()));

    // The stages keep working after the bad samples: the tail is a clean sine again.
    const auto tail = std::vector<float> (out[0].end() - 256, out[0].end());
    // A 0.5 sine has an RMS of about 0.35, so 0.05 only checks that sound still passes and the
    // stages were not left silent.
    EXPECT_GT (rms (tail), 0.05);
}

TEST (BlockDriver, ZeroWidthWithoutMonoMakerGivesTheMidOnBothSides)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.set ("stWidth", 0.0f);
    harness.prepare (48000.0, 512);

    // Left and right differ in frequency and level, so equal outputs at every sample show both
    // sides carry the same collapsed signal.
    const auto out = harness.run ({ sine (500.0, 48000.0, 2048, 0.4), sine (700.0, 48000.0, 2048, 0.2) }, 512);

    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ (out[0][i], out[1][i]);
}

TEST (BlockDriver, GainReductionReadsZeroWhenCompressorOffOrBypassed)
{
    ProcessorHarness harness;
    harness.set ("compOn", 1.0f);
    // A 0.7 sine against a -40 dB threshold must show more than 3 dB of reduction on both
    // meterState and compGrMeter.
    harness.set ("compThresh", -40.0f);
    harness.prepare (48000.0, 512);
    const auto loud = sine (1000.0, 48000.0, 9600, 0.7);

    harness.runSame (loud, 2, 512);
    auto& meters = *harness.processor.meterState;
    EXPECT_GT (meters.grDb.load(), 3.0f);
    EXPECT_GT (harness.processor.compGrMeter->get(), 3.0f);

    harness.set ("bypass", 1.0f);
    harness.runSame (loud, 2, 512);
    // Under bypass and with the compressor off, every reduction reading must be exactly zero, not
    // a decaying value.
    EXPECT_EQ (meters.grDb.load(), 0.0f);
    EXPECT_EQ (meters.grPair.load().left, 0.0f);
    EXPECT_EQ (harness.processor.compGrMeter->get(), 0.0f);

    harness.set ("bypass", 0.0f);
    harness.set ("compOn", 0.0f);
    harness.runSame (loud, 2, 512);
    EXPECT_EQ (meters.grDb.load(), 0.0f);
}

TEST (BlockDriver, LookAheadSwitchRaisesTheLatencyInTheSameBlock)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.prepare (48000.0, 512);
    const auto before = harness.processor.getLatencySamples();

    // No new prepare: the next block must already report the added look-ahead, 240 samples (5 ms)
    // for choice 1 and 960 (20 ms) for choice 3 at 48 kHz.
    harness.set ("compLookAhead", 1.0f);
    harness.runSame (std::vector<float> (512, 0.0f), 2, 512);
    EXPECT_EQ (harness.processor.getLatencySamples(), before + 240);

    harness.set ("compLookAhead", 3.0f);
    harness.runSame (std::vector<float> (512, 0.0f), 2, 512);
    EXPECT_EQ (harness.processor.getLatencySamples(), before + 960);
}

TEST (BlockDriver, MetersReadAKnownSine)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.prepare (48000.0, 480);
    harness.run ({ sine (1000.0, 48000.0, 4800, 0.5), sine (1000.0, 48000.0, 4800, 0.25) }, 480);

    auto& meters = *harness.processor.meterState;
    EXPECT_EQ (meters.numChannels.load(), 2);
    EXPECT_NEAR (meters.inPeak.load(), 0.5f, 1.0e-3f);
    // inPeak is the larger channel peak, 0.5. inRms is the mean of the channel RMS values: (0.354
    // + 0.177) / 2, about 0.265.
    EXPECT_NEAR (meters.inRms.load(), (0.5f + 0.25f) / 2.0f / std::sqrt (2.0f), 1.0e-3f);
    EXPECT_NEAR (meters.inPeakPair.load().right, 0.25f, 1.0e-3f);
    EXPECT_NEAR (meters.inRmsPair.load().left, 0.5f / std::sqrt (2.0f), 1.0e-3f);
    EXPECT_NEAR (meters.outRmsPair.load().right, 0.25f / std::sqrt (2.0f), 5.0e-3f);

    // The output ring holds the mono output of the last samples.
    std::vector<float> recent (480);
    // readRecent copies the newest 480 samples from the ring. The in-phase channels average to a
    // 0.375 sine, so the RMS is about 0.265.
    MeterState::readRecent (meters.outputRing, meters.outputRingWrite, recent.data(), 480);
    EXPECT_NEAR (rms (recent), 0.375 / std::sqrt (2.0), 5.0e-3);
}

TEST (BlockDriver, MonoBufferReportsOneChannelAndEqualPairs)
{
    // A one-channel harness: the meters report one channel, and each left/right pair must hold the
    // same value twice.
    ProcessorHarness harness (1);
    harness.setNeutral();
    harness.prepare (48000.0, 480);
    harness.run ({ sine (1000.0, 48000.0, 2400, 0.5) }, 480);

    auto& meters = *harness.processor.meterState;
    EXPECT_EQ (meters.numChannels.load(), 1);
    EXPECT_EQ (meters.inPeakPair.load().left, meters.inPeakPair.load().right);
    EXPECT_EQ (meters.outRmsPair.load().left, meters.outRmsPair.load().right);
}

// Odd and extreme block sizes, and buffers with a different channel count than prepared.
TEST (BlockDriver, AnyBlockSizeAndChannelCountGivesFiniteOutput)
{
    // The processor is prepared for 1 or 2 channels and 512-sample blocks, then fed 1 or 2
    // channels in blocks of 1, 7, 512 and 4096, the last larger than prepared.
    for (const int channelsPrepared : { 1, 2 })
    {
        ProcessorHarness harness (channelsPrepared);
        harness.set ("compOn", 1.0f);
        harness.set ("compLookAhead", 2.0f);
        harness.set ("hpfFreq", 100.0f);
        harness.set ("stWidth", 150.0f);
        harness.set ("monoMakerHz", 200.0f);
        harness.prepare (44100.0, 512);

        for (const int channels : { 1, 2 })
            for (const int blockSize : { 1, 7, 512, 4096 })
            {
                const auto out = harness.runSame (sine (440.0, 44100.0, 4096, 0.8), channels, blockSize);
                for (const auto& channel : out)
                    ASSERT_TRUE (allFinite (channel)) << channelsPrepared << " " << channels << " " << blockSize;
            }

        // A zero-length block is processed last; the test only requires that this call returns.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        harness.processor.processBlock (empty, midi);
    }
}

TEST (BlockDriver, ProcessBlockDoesNotAllocate)
{
    ProcessorHarness harness;
    harness.set ("compOn", 1.0f);
    harness.set ("compLookAhead", 3.0f);
    harness.set ("hpfFreq", 80.0f);
    harness.set ("lpfFreq", 12000.0f);
    harness.prepare (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto signal = sine (1000.0, 48000.0, 512, 0.5);

    // Twenty blocks with every stage on. Block 10 switches to bypass, so the start of the bypass
    // fade is counted too.
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal.data(), 512);

        if (block == 10)
            harness.set ("bypass", 1.0f);

        // The counter covers only processBlock, so the buffer copy and the set call stay outside
        // the count.
        testalloc::ScopedAllocationCounter counter;
        harness.processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0) << "block " << block;
    }
}

TEST (BlockDriver, EqualiserBoostIsHeardAtItsFrequency)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("osRealtime", 0.0f);
    harness.set ("mfFreq", 1000.0f);
    harness.set ("mfGain", 6.0f);
    harness.prepare (48000.0, 512);

    const auto out = harness.runSame (sine (1000.0, 48000.0, 19200, 0.1), 2, 512);
    const auto variation = makeChannelVariation (1);
    // The mid band's 6 dB is scaled by gainScale[1], and the channel level offset is added. The
    // result is checked within 0.3 dB over samples from 9600.
    const auto expectedDb = 6.0 * variation.gainScale[1] + variation.levelOffsetDb;
    EXPECT_NEAR (toDb (amplitudeAt (out[0], 1000.0, 48000.0, 9600) / 0.1), expectedDb, 0.3);
}

// With the equaliser boosting before the compressor, the detector sees the boost; with the
// compressor first it does not.
TEST (BlockDriver, CompPreEqPutsTheCompressorBeforeTheEqualiser)
{
    // Index 0 holds the reduction with the equaliser first, index 1 with the compressor first.
    float reduction[2] {};

    for (const bool compFirst : { false, true })
    {
        ProcessorHarness harness;
        harness.setNeutral();
        harness.set ("osRealtime", 0.0f);
        harness.set ("mfGain", 12.0f);
        harness.set ("compOn", 1.0f);
        harness.set ("compThresh", -30.0f);
        harness.set ("compPreEq", compFirst ? 1.0f : 0.0f);
        harness.prepare (48000.0, 512);
        harness.runSame (sine (1000.0, 48000.0, 24000, 0.1), 2, 512);
        reduction[compFirst ? 1 : 0] = harness.processor.meterState->grDb.load();
    }

    // The 12 dB mid boost must add more than 4 dB of reduction when it comes before the detector.
    EXPECT_GT (reduction[0], reduction[1] + 4.0f);
}
