/*
 * Tests a multi-stage linear-phase oversampler by pushing test signals through it in blocks and
 * checking what comes back. The two helpers cut a signal into views over its own storage and call
 * processSamplesUp and then processSamplesDown on each view, so the down pass writes its result
 * back in place. Most tests loop over the shared `figures` table, one row per stage count. They
 * check the reported latency, how prepare clamps its arguments, impulse symmetry, passband gain,
 * image rejection in the upsampled stream, reset, channel independence, out-of-range blocks and
 * recovery from a NaN.
 */
#include <gtest/gtest.h>

#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"
#include "support/SignalTools.h"

#include <algorithm>
#include <vector>

namespace
{
// Expected values for one stage count. Each stage doubles the factor, so 1, 2 and 3 stages give
// 2x, 4x and 8x.
struct Figures
{
    int stages;
    int factor;
    // The value getRoundingDelay must report for this stage count.
    int roundingDelay;
    // Host-sample latency that both getLatencyInSamples and the static latencyForStages must
    // return.
    int latency;
};

// Pinned rows for 1, 2 and 3 stages, which are the only stage counts prepare accepts (see the
// clamping test).
const Figures figures[] = { { 1, 2, 0, 129 }, { 2, 4, 2, 139 }, { 3, 8, 6, 142 } };

// Up then down with the oversampled signal untouched, in blocks of `blockSize`.
std::vector<float> roundTrip (LinearPhaseOversampler& oversampler, std::vector<float> signal, int blockSize)
{
    // The last block may be short. For example, 298 samples in blocks of 5 give 59 full blocks and
    // then one of 3.
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
    {
        // Clamps the final block so the view never reaches past the end of `signal`.
        const auto n = std::min (static_cast<std::size_t> (blockSize), signal.size() - start);
        // The block aliases the local copy's storage, so the down pass overwrites `signal` in
        // place. The caller's vector is untouched because it was passed by value.
        float* channels[] = { signal.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, n);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
    }
    return signal;
}

// Up pass only: the oversampled signal of `signal`, collected block by block.
std::vector<float> upsampled (LinearPhaseOversampler& oversampler, std::vector<float> signal, int blockSize)
{
    // Grows by the up block's length on each pass, which is n times the factor for blocks within
    // the prepared size.
    std::vector<float> out;
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
    {
        const auto n = std::min (static_cast<std::size_t> (blockSize), signal.size() - start);
        float* channels[] = { signal.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, n);
        const auto up = oversampler.processSamplesUp (block);
        // Copies channel 0 of the oversampled view before the down pass runs.
        out.insert (out.end(), up.getChannelPointer (0), up.getChannelPointer (0) + up.getNumSamples());
        // The down pass still follows each up pass, so the oversampler sees the same call order as
        // in roundTrip.
        oversampler.processSamplesDown (block);
    }
    return out;
}
} // namespace

// Prepares 2 channels with 256-sample blocks for each row, then checks the factor, rounding delay
// and latency against the static figure.
TEST (LinearPhaseOversampler, LatencyFiguresFollowFromTheTapCounts)
{
    for (const auto& f : figures)
    {
        SCOPED_TRACE (f.stages);
        LinearPhaseOversampler oversampler;
        // The arguments are channel count, stage count and maximum block size, in that order, as
        // the clamping test shows.
        oversampler.prepare (2, f.stages, 256);
        EXPECT_EQ (oversampler.getOversamplingFactor(), f.factor);
        EXPECT_EQ (oversampler.getRoundingDelay(), f.roundingDelay);
        EXPECT_EQ (oversampler.getLatencyInSamples(), f.latency);
        EXPECT_EQ (LinearPhaseOversampler::latencyForStages (f.stages), f.latency);
    }
}

// Before any prepare call the defaults are 2 channels at 2x. Channels are then clamped to 1..2,
// stages to 1..3 and the block size to at least 1.
TEST (LinearPhaseOversampler, PrepareClampsItsArguments)
{
    LinearPhaseOversampler oversampler;
    EXPECT_EQ (oversampler.getNumChannels(), 2);
    EXPECT_EQ (oversampler.getOversamplingFactor(), 2);

    oversampler.prepare (0, 0, 0);
    EXPECT_EQ (oversampler.getNumChannels(), 1);
    EXPECT_EQ (oversampler.getNumStages(), 1);
    EXPECT_EQ (oversampler.getMaxBlockSize(), 1);

    oversampler.prepare (5, 9, 64);
    EXPECT_EQ (oversampler.getNumChannels(), 2);
    EXPECT_EQ (oversampler.getNumStages(), 3);
    // After clamping to 3 stages, the latency matches the 3-stage row of `figures`.
    EXPECT_EQ (oversampler.getLatencyInSamples(), 142);
}

// Uses blocks of 5 against a prepared 64. The impulse sits at 3 in 2*latency+40 samples, so both
// tails fit. For 1 stage that is 298 samples, the peak lands at 132, and the tail runs to 261.
TEST (LinearPhaseOversampler, RoundTripDelaysAnImpulseByItsLatencyInBlocksShorterThanPrepared)
{
    for (const auto& f : figures)
    {
        SCOPED_TRACE (f.stages);
        LinearPhaseOversampler oversampler;
        oversampler.prepare (1, f.stages, 64);
        const int at = 3;
        const auto out = roundTrip (oversampler, testsignals::impulse (2 * f.latency + 40, at), 5);

        const int centre = at + f.latency;
        EXPECT_EQ (testsignals::peakIndex (out), centre);
        // The peak only has to come out near 0.94, within 0.01.
        EXPECT_NEAR (out[static_cast<std::size_t> (centre)], 0.94, 0.01);
        // Equality of the samples on both sides of the peak, out to the full latency, is the
        // linear-phase check.
        for (int m = 1; m <= f.latency; ++m)
            ASSERT_NEAR (out[static_cast<std::size_t> (centre + m)], out[static_cast<std::size_t> (centre - m)], 1.0e-7)
                << "offset " << m;
    }
}

// Sines at 0.01 to 0.44 cycles per host sample (the rate is 1.0), 6000 samples long with amplitude
// 0.5, must come back within 0.02 dB of unity gain.
TEST (LinearPhaseOversampler, RoundTripPassesTheBandTo044OfTheHostRateAtUnitGain)
{
    for (const auto& f : figures)
    {
        for (double frequency : { 0.01, 0.2, 0.35, 0.44 })
        {
            SCOPED_TRACE (testing::Message() << f.stages << " stages, " << frequency);
            LinearPhaseOversampler oversampler;
            oversampler.prepare (1, f.stages, 128);
            const auto out = roundTrip (oversampler, testsignals::sine (frequency, 1.0, 6000, 0.5), 128);
            // The measured amplitude is divided by the input amplitude of 0.5 to give the gain.
            const double gain = testsignals::amplitudeAt (out, frequency, 1.0, 1000) / 0.5;
            EXPECT_NEAR (testsignals::toDb (gain), 0.0, 0.02);
        }
    }
}

// The interpolated signal keeps the tone and nothing else: every image of a 0.4 fs tone (at
// j fs +- 0.4 fs) is at least 120 dB down. A wrong phase order or a broken history would put
// images back at a level close to the tone's.
TEST (LinearPhaseOversampler, UpsampledSignalHasNoImagesAbove120DbBelowTheTone)
{
    const int window = 4096;
    const int settle = 1024;
    // 1638/4096 is about 0.3999 fs. In the oversampled stream the tone is tone/factor cycles per
    // sample over window*factor samples, so it still spans 1638 whole periods.
    const double tone = 1638.0 / window; // whole periods in the window: no leakage

    for (const auto& f : figures)
    {
        SCOPED_TRACE (f.stages);
        LinearPhaseOversampler oversampler;
        oversampler.prepare (1, f.stages, 256);
        const auto up = upsampled (oversampler, testsignals::sine (tone, 1.0, settle + window, 0.5), 256);
        // Each host sample yields `factor` oversampled samples, so the settle time is skipped at
        // that scale. At 8x the measurement starts at 1024*8 = 8192.
        const float* measured = up.data() + settle * f.factor;
        const int length = window * f.factor;

        // dftBin is given frequencies as a fraction of the oversampled rate, hence the division by
        // the factor.
        const double toneLevel = std::abs (testsignals::dftBin (measured, length, tone / f.factor, 1.0));
        EXPECT_NEAR (testsignals::toDb (toneLevel / 0.5), 0.0, 0.01);

        // Images lie at j ± tone in host-rate units for j = 1..factor-1. Those at or above half
        // the oversampled rate (0.5*factor) are skipped. At 2x, j=1 gives 0.6001, which is
        // measured, and 1.3999, which is skipped because it is at least 1.0.
        for (int j = 1; j < f.factor; ++j)
        {
            for (double image : { j - tone, j + tone })
            {
                if (image >= 0.5 * f.factor)
                    continue;
                const double level = std::abs (testsignals::dftBin (measured, length, image / f.factor, 1.0));
                // Measured against the tone's own measured level rather than the input amplitude.
                EXPECT_LT (testsignals::toDb (level / toneLevel), -120.0) << "image at " << image << " fs";
            }
        }
    }
}

TEST (LinearPhaseOversampler, ResetRestartsFromSilence)
{
    // Seeded noise in [-0.5, 0.5) fills every filter's history before reset.
    juce::Random random (3);
    std::vector<float> noise (700);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;

    LinearPhaseOversampler used;
    used.prepare (1, 3, 64);
    // The output is discarded. Only the state left behind matters here.
    roundTrip (used, noise, 64);
    used.reset();

    LinearPhaseOversampler fresh;
    fresh.prepare (1, 3, 64);
    const auto impulse = testsignals::impulse (400, 2);
    // Exact vector equality: after reset, no trace of the noise may remain.
    EXPECT_EQ (roundTrip (used, impulse, 64), roundTrip (fresh, impulse, 64));
}

// A stereo oversampler with a silent right channel must give a left channel bit-identical to a
// mono one, while the right stays exactly zero.
TEST (LinearPhaseOversampler, ChannelsAreIndependent)
{
    LinearPhaseOversampler stereo;
    stereo.prepare (2, 2, 64);
    LinearPhaseOversampler mono;
    mono.prepare (1, 2, 64);

    auto left = testsignals::impulse (400, 10);
    std::vector<float> right (400, 0.0f);
    const auto expectedLeft = roundTrip (mono, left, 64);

    for (std::size_t start = 0; start < left.size(); start += 64)
    {
        const auto n = std::min<std::size_t> (64, left.size() - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 2, n);
        // The oversampled view carries both channels.
        EXPECT_EQ (stereo.processSamplesUp (block).getNumChannels(), 2u);
        stereo.processSamplesDown (block);
    }

    EXPECT_EQ (left, expectedLeft);
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float v) { return v == 0.0f; }));
}

// A stereo block's channels come out exactly as two mono oversamplers give them, also when mono
// blocks (channel 0 only) come in between: channel 1 then carries on from where it was.
TEST (LinearPhaseOversampler, StereoChannelsMatchMonoOversamplersAcrossMixedBlocks)
{
    // Six blocks. Block 2 is only 37 samples long, and blocks 1 and 4 pass channel 0 alone. The
    // mono `right` reference skips those blocks too.
    for (const auto& f : figures)
    {
        LinearPhaseOversampler stereo, left, right;
        stereo.prepare (2, f.stages, 96);
        left.prepare (1, f.stages, 96);
        right.prepare (1, f.stages, 96);
        const auto l = testsignals::sine (1000.0, 48000.0, 96 * 6, 0.5),
                   r = testsignals::sine (7000.0, 48000.0, 96 * 6, 0.3);

        for (std::size_t block = 0; block < 6; ++block)
        {
            // The short block still starts at offset 96*block. The rest of that 96-sample slice is
            // never used.
            const auto n = block == 2 ? std::size_t { 37 } : std::size_t { 96 };
            std::vector<float> sl (l.begin() + static_cast<long> (96 * block),
                                   l.begin() + static_cast<long> (96 * block + n));
            std::vector<float> sr (r.begin() + static_cast<long> (96 * block),
                                   r.begin() + static_cast<long> (96 * block + n));
            // `left` sees every block, matching channel 0 of the stereo oversampler, which also
            // runs on every block.
            const auto expectedLeft = roundTrip (left, sl, 96);
            const bool monoBlock = block == 1 || block == 4;
            float* channels[] = { sl.data(), sr.data() };
            juce::dsp::AudioBlock<float> audio (channels, monoBlock ? 1u : 2u, n);
            stereo.processSamplesUp (audio);
            stereo.processSamplesDown (audio);
            EXPECT_EQ (sl, expectedLeft) << f.factor << "x block " << block;
            if (! monoBlock)
            {
                // `sr` was overwritten in place by the stereo pass, so the expected right output
                // is rebuilt from a fresh slice of `r`.
                const std::vector<float> original (r.begin() + static_cast<long> (96 * block),
                                                   r.begin() + static_cast<long> (96 * block + n));
                EXPECT_EQ (sr, roundTrip (right, original, 96)) << f.factor << "x block " << block;
            }
        }
    }
}

TEST (LinearPhaseOversampler, OddBlocksAreHandledWithoutOverrunningItsBuffers)
{
    LinearPhaseOversampler oversampler;
    // One channel, 2 stages (4x), blocks of at most 32.
    oversampler.prepare (1, 2, 32);

    {
        SCOPED_TRACE ("empty block");
        std::vector<float> empty;
        // A zero-length block may wrap a null pointer. The up pass must return an empty view.
        float* channels[] = { empty.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, 0);
        EXPECT_EQ (oversampler.processSamplesUp (block).getNumSamples(), 0u);
        oversampler.processSamplesDown (block);
    }
    {
        SCOPED_TRACE ("stereo block after a mono prepare: the second channel is left alone");
        std::vector<float> left (32, 0.25f), right (32, 0.75f);
        float* channels[] = { left.data(), right.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, 32);
        const auto up = oversampler.processSamplesUp (block);
        EXPECT_EQ (up.getNumChannels(), 1u);
        // 32 host samples at 4x give 128 oversampled samples.
        EXPECT_EQ (up.getNumSamples(), 128u);
        oversampler.processSamplesDown (block);
        // The channel beyond the prepared count keeps its input values exactly.
        EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float v) { return v == 0.75f; }));
    }
    {
        SCOPED_TRACE ("block longer than prepared: only the prepared length is processed");
        std::vector<float> samples (100, 0.5f);
        float* channels[] = { samples.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, samples.size());
        // Only the first 32 of the 100 samples are oversampled (32*4 = 128). Samples from index 32
        // onward must keep their 0.5.
        EXPECT_EQ (oversampler.processSamplesUp (block).getNumSamples(), 128u);
        oversampler.processSamplesDown (block);
        EXPECT_TRUE (std::all_of (samples.begin() + 32, samples.end(), [] (float v) { return v == 0.5f; }));
        EXPECT_TRUE (testsignals::allFinite (samples));
    }
}

TEST (LinearPhaseOversampler, NonFiniteInputLeavesTheFiltersOnceItHasPassed)
{
    LinearPhaseOversampler oversampler;
    oversampler.prepare (1, 3, 64);
    auto signal = testsignals::sine (0.1, 1.0, 1200, 0.5);
    // A single NaN at sample 5 of a 0.1 fs sine. Only samples 400..1199 must be finite again.
    signal[5] = std::numeric_limits<float>::quiet_NaN();
    const auto out = roundTrip (oversampler, signal, 64);
    const std::vector<float> tail (out.begin() + 400, out.end());
    EXPECT_TRUE (testsignals::allFinite (tail));
}
