/*
 * Tests the compressor stage with look-ahead. processCompressorStage takes a ChannelCompressor, a
 * CompressorLookAhead, an on flag, a channel count, a sample count, the buffer and a block. The
 * look-ahead keeps a ring per channel that delays the audio by L samples while the detector is
 * keyed earlier. Ring sizes are powers of two chosen from the rate, and choices 0 to 3 give 0, 5,
 * 10 and 20 ms. The Stage helper builds both parts in a fixed order and feeds stereo vectors
 * through in blocks. The tests check exact delays, rings that do not replay old audio, and
 * allocation-free processing. They also cover oversized blocks, cleared buffers, odd channel
 * counts, an unprepared look-ahead and mixed block sizes.
 */
#include <gtest/gtest.h>

#include "dsp/compressor/CompressorLookAhead.h"
#include "support/AllocationCounter.h"
#include "support/SignalTools.h"

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float thresholdDb = -20.0f;

struct Stage
{
    ChannelCompressor compressor;
    CompressorLookAhead lookAhead;

    // The compressor is prepared before its variation and settings are applied. The look-ahead is
    // prepared for maxBlock samples and two channels before its choice is set.
    Stage (int lookAheadChoice, bool feedback, int maxBlock = 512, double sampleRate = rate)
    {
        compressor.prepare (sampleRate);
        compressor.setVariation (0.0f, 1.0f);
        CompressorSettings settings;
        settings.thresholdDb = thresholdDb;
        settings.peakDetector = true;
        settings.feedback = feedback;
        compressor.setParameters (settings);
        lookAhead.prepare (sampleRate, maxBlock, 2);
        lookAhead.setLookAhead (lookAheadChoice, sampleRate);
    }

    // Runs a stereo signal through the stage in blocks of `blockSize`.
    std::array<std::vector<float>, 2> run (const std::array<std::vector<float>, 2>& input, bool compOn, int blockSize)
    {
        auto output = input;
        const int length = static_cast<int> (input[0].size());
        // The buffer is sized for one full block. A short last block uses a sub-block of n
        // samples, and the buffer itself is also passed to the stage.
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, n);
            auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (n));
            processCompressorStage (compressor, lookAhead, compOn, 2, n, buffer, block);
            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                           output[static_cast<size_t> (c)].begin() + start);
        }
        return output;
    }
};

// Silence, then a loud step (20 dB over the threshold) on the left and a sine on the right.
std::array<std::vector<float>, 2> transient (int onset, int length)
{
    std::array<std::vector<float>, 2> signal;
    signal[0].assign (static_cast<size_t> (length), 0.0f);
    signal[1] = testsignals::sine (700.0, rate, length, 0.3);
    const auto loud = static_cast<float> (testsignals::fromDb (thresholdDb + 20.0));
    for (int i = 0; i < length; ++i)
    {
        if (i >= onset)
            signal[0][static_cast<size_t> (i)] = loud;
        else
            signal[1][static_cast<size_t> (i)] = 0.0f;
    }
    return signal;
}
} // namespace

TEST (CompressorLookAhead, RingSizesFollowTheRate)
{
    const std::pair<double, int> cases[] {
        { 22050.0, 512 },   { 44100.0, 1024 },  { 48000.0, 1024 },  { 88200.0, 2048 }, { 96000.0, 2048 },
        { 176400.0, 4096 }, { 192000.0, 4096 }, { 384000.0, 8192 }, { 0.0, 4 },        { -1.0, 4 },
    };
    for (const auto& [sampleRate, size] : cases)
    {
        EXPECT_EQ (CompressorLookAhead::ringSizeFor (sampleRate), size) << sampleRate;
        // The ring must hold more than 20 ms plus 3 samples. Each row is the smallest power of two
        // above that bound: at 48 kHz, 960 + 3 = 963 gives 1024, and at 22.05 kHz, 441 + 3 = 444
        // gives 512. Rates of zero or below give 4.
        EXPECT_GT (size, std::ceil (0.02 * sampleRate) + 3.0);
    }
}

TEST (CompressorLookAhead, LookAheadSamplesFromTheChoice)
{
    struct Case
    {
        int choice;
        double sampleRate;
        int samples;
    };
    // Samples are milliseconds times rate / 1000. Choice 2 at 44.1 kHz gives 441, and choice 3 at
    // 22.05 kHz also gives 441. Choice 7 acts as 3, choice -2 as 0, and a zero rate gives 0.
    const Case cases[] {
        { 0, 48000.0, 0 },   { 1, 48000.0, 240 }, { 2, 48000.0, 480 },   { 3, 48000.0, 960 },
        { 2, 44100.0, 441 }, { 1, 96000.0, 480 }, { 3, 192000.0, 3840 }, { 3, 22050.0, 441 },
        { 7, 48000.0, 960 }, { -2, 48000.0, 0 },  { 3, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        CompressorLookAhead lookAhead;
        lookAhead.prepare (c.sampleRate, 512, 2);
        lookAhead.setLookAhead (c.choice, c.sampleRate);
        EXPECT_EQ (lookAhead.lookAheadSamples, c.samples) << c.choice << " at " << c.sampleRate;
        EXPECT_LE (lookAhead.lookAheadSamples, lookAhead.ringSize - 1);
    }

    CompressorLookAhead lookAhead;
    // Even with one channel and 300 samples requested, the key buffer gets two channels of 300
    // samples. The mask is the ring size minus one.
    lookAhead.prepare (48000.0, 300, 1);
    EXPECT_EQ (lookAhead.ringSize, 1024);
    EXPECT_EQ (lookAhead.ringMask, 1023);
    EXPECT_EQ (lookAhead.keyBuffer.getNumChannels(), 2);
    EXPECT_EQ (lookAhead.keyBuffer.getNumSamples(), 300);
}

// L = 0, 5, 10 and 20 ms at 48 kHz, compressor on and off, both topologies.
TEST (CompressorLookAhead, DelayAndKeyTable)
{
    // The step comes at sample 2000 of 6000, and the signal is processed in blocks of 300.
    constexpr int onset = 2000;
    constexpr int length = 6000;
    const auto input = transient (onset, length);
    const float loud = input[0][onset];

    for (bool feedback : { false, true })
    {
        // Feedback keys from its own (delayed) output, so its result must be the L = 0 result, delayed.
        const auto feedbackReference = Stage (0, true).run (input, true, 300);

        for (int choice = 0; choice < 4; ++choice)
        {
            for (bool compOn : { false, true })
            {
                SCOPED_TRACE (testing::Message() << (feedback ? "feedback" : "feed-forward") << " choice " << choice
                                                 << (compOn ? " on" : " off"));
                Stage stage (choice, feedback);
                const int delay = stage.lookAhead.lookAheadSamples;
                constexpr std::array<int, 4> expectedDelays { 0, 240, 480, 960 };
                ASSERT_EQ (delay, expectedDelays[static_cast<size_t> (choice)]);
                const auto output = stage.run (input, compOn, 300);

                for (size_t c = 0; c < 2; ++c)
                    for (int i = 0; i < delay; ++i)
                        ASSERT_EQ (output[c][static_cast<size_t> (i)], 0.0f);

                if (! compOn)
                {
                    // With the compressor off, the stage is a pure L-sample delay on both
                    // channels.
                    for (size_t c = 0; c < 2; ++c)
                        for (int i = delay; i < length; ++i)
                            ASSERT_EQ (output[c][static_cast<size_t> (i)], input[c][static_cast<size_t> (i - delay)])
                                << i;
                }
                else if (feedback)
                {
                    // The delayed output must be bit-identical to the L = 0 feedback result,
                    // shifted by L.
                    for (size_t c = 0; c < 2; ++c)
                        for (int i = delay; i < length; ++i)
                            ASSERT_EQ (output[c][static_cast<size_t> (i)],
                                       feedbackReference[c][static_cast<size_t> (i - delay)])
                                << i;
                }
                else
                {
                    // The detector has seen the step L samples early: the first delayed loud
                    // sample is already reduced (without look-ahead it passes almost untouched).
                    const double firstGainDb = testsignals::toDb (output[0][static_cast<size_t> (onset + delay)]
                                                                  / loud);
                    // 5 ms or more of look-ahead must cut the first loud sample by over 3 dB. With
                    // no look-ahead, that sample must lose less than 0.01 dB.
                    if (delay > 0)
                        EXPECT_LT (firstGainDb, -3.0);
                    else
                        EXPECT_GT (firstGainDb, -0.01);
                }
            }
        }
    }
}

// Switching the look-ahead on, after it was off for a while, delays the signal that came just
// before: the rings must not replay what they held when the look-ahead was last on.
TEST (CompressorLookAhead, SwitchedOnAgainDelaysTheRecentInputNotOldAudio)
{
    auto stereo = [] (std::vector<float> signal) { return std::array<std::vector<float>, 2> { signal, signal }; };

    Stage stage (3, false);
    // The compressor is off, so the rings simply fill with 0.5.
    stage.run (stereo (std::vector<float> (2400, 0.5f)), false, 300); // loud, through the 20 ms look-ahead

    stage.lookAhead.setLookAhead (0, rate);
    const auto quiet = testsignals::sine (700.0, rate, 2400, 0.1);
    // With look-ahead 0 the quiet sine must pass unchanged.
    EXPECT_EQ (stage.run (stereo (quiet), false, 300)[0], quiet);

    stage.lookAhead.setLookAhead (3, rate);
    const auto output = stage.run (stereo (std::vector<float> (2400, 0.0f)), false, 300);

    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < 2400; ++i)
        {
            const auto source = i - 960;
            // For i = 0 the source is -960, which is quiet[1440]. So the first 960 outputs are the
            // last 960 quiet samples, followed by zeros, and never any of the old 0.5.
            const auto expected = source < 0 ? quiet[static_cast<size_t> (2400 + source)] : 0.0f;
            ASSERT_EQ (output[c][static_cast<size_t> (i)], expected) << i;
        }
}

// While blocks come in mono, the right ring takes silence: when stereo blocks return, the right
// channel does not replay what its ring held from before.
TEST (CompressorLookAhead, AChannelMissingFromABlockComesBackSilentNotOld)
{
    Stage stage (1, false); // 240 samples
    auto runBlock = [&stage] (int channels, float value)
    {
        juce::AudioBuffer<float> buffer (channels, 300);
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, 300);
        juce::dsp::AudioBlock<float> block (buffer);
        // With 240 samples of look-ahead and 300-sample blocks, each block's first 240 outputs
        // come from the previous block's last 240 inputs.
        processCompressorStage (stage.compressor, stage.lookAhead, false, channels, 300, buffer, block);
        return buffer;
    };

    runBlock (2, 0.5f);
    runBlock (2, 0.5f);
    runBlock (1, 0.25f);
    runBlock (1, 0.25f);
    const auto output = runBlock (2, 0.125f);

    for (int i = 0; i < 300; ++i)
    {
        // The left channel's first 240 samples are the tail of the last mono block at 0.25. The
        // right channel's are silence, not the 0.5 held from the stereo blocks.
        ASSERT_EQ (output.getSample (0, i), i < 240 ? 0.25f : 0.125f) << i;
        ASSERT_EQ (output.getSample (1, i), i < 240 ? 0.0f : 0.125f) << i;
    }
}

TEST (CompressorLookAhead, ProcessingAllocatesNothing)
{
    const auto input = transient (100, 2048);
    for (bool feedback : { false, true })
    {
        for (bool compOn : { false, true })
        {
            Stage stage (3, feedback, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data(), 512);

            // The rings and buffers already exist, so the counter covers only processing: four
            // repeats of a full block, a partly cleared block and a 129-sample sub-block.
            testalloc::ScopedAllocationCounter counter;
            for (int repeat = 0; repeat < 4; ++repeat)
            {
                juce::dsp::AudioBlock<float> block (buffer);
                processCompressorStage (stage.compressor, stage.lookAhead, compOn, 2, 512, buffer, block);
                buffer.clear (0, 0, 17); // a partly cleared block too
                auto shorter = block.getSubBlock (0, 129);
                processCompressorStage (stage.compressor, stage.lookAhead, compOn, 2, 129, buffer, shorter);
            }
            EXPECT_EQ (counter.count(), 0);
        }
    }
}

// A block longer than prepared grows the key buffer and gives the same result as a stage
// prepared for it.
TEST (CompressorLookAhead, OversizedBlocksMatchAPreparedStage)
{
    const auto input = transient (1500, 8000);
    // The reference stage is prepared for 2000-sample blocks, while the second is prepared for 64
    // and then gets 2000-sample blocks.
    const auto expected = Stage (2, false, 2000).run (input, true, 2000);
    Stage small (2, false, 64);
    EXPECT_EQ (small.run (input, true, 2000), expected);
    EXPECT_GE (small.lookAhead.keyBuffer.getNumSamples(), 2000);
}

// A buffer flagged as cleared keys the detector with silence, exactly like a buffer of zeros.
TEST (CompressorLookAhead, ClearedBufferClearsTheKey)
{
    const auto loud = transient (0, 512);
    std::array<std::vector<float>, 2> outputs;

    for (size_t variant = 0; variant < 2; ++variant)
    {
        Stage stage (1, false);
        // A loud block with the compressor on leaves the delayed loud tail in the rings.
        stage.run (loud, true, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        if (variant == 0)
            buffer.clear(); // sets the buffer's "is clear" flag
        else
            for (int c = 0; c < 2; ++c)
                std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + 512, 0.0f);

        for (int repeat = 0; repeat < 8; ++repeat)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            processCompressorStage (stage.compressor, stage.lookAhead, true, 2, 512, buffer, block);
            outputs[variant].insert (outputs[variant].end(), buffer.getReadPointer (0),
                                     buffer.getReadPointer (0) + 512);
            if (variant == 0)
                buffer.clear();
            else
                for (int c = 0; c < 2; ++c)
                    std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + 512, 0.0f);
        }
    }
    EXPECT_EQ (outputs[0], outputs[1]);
    // The first quiet block starts with the 240 delayed loud samples, so the peak is above zero.
    EXPECT_GT (testsignals::peak (outputs[0]), 0.0); // the delayed loud tail came out
}

TEST (CompressorLookAhead, MonoAndExtraChannels)
{
    Stage stage (1, false, 64);
    juce::AudioBuffer<float> buffer (3, 64);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.001f * static_cast<float> (i + 1) * static_cast<float> (c + 1));

    juce::dsp::AudioBlock<float> block (buffer);
    processCompressorStage (stage.compressor, stage.lookAhead, true, 3, 64, buffer, block);
    // With 240 samples of delay, a first block of 64 samples is silent on channels 0 and 1.
    EXPECT_EQ (buffer.getSample (0, 63), 0.0f); // delayed by 240
    EXPECT_EQ (buffer.getSample (1, 63), 0.0f);
    // Channel 2 keeps its input exactly: sample 63 is 0.001 * 64 * 3.
    EXPECT_EQ (buffer.getSample (2, 63), 0.003f * 64.0f); // a third channel is left alone

    Stage mono (1, false, 64);
    juce::AudioBuffer<float> monoBuffer (1, 300);
    monoBuffer.clear();
    monoBuffer.setSample (0, 10, 0.5f);
    juce::dsp::AudioBlock<float> monoBlock (monoBuffer);
    processCompressorStage (mono.compressor, mono.lookAhead, true, 1, 300, monoBuffer, monoBlock);
    // The 0.5 impulse at sample 10 comes out at 10 + 240 = 250, unchanged.
    EXPECT_EQ (monoBuffer.getSample (0, 250), 0.5f);
    // In mono the right gain-reduction meter copies the left.
    EXPECT_EQ (mono.compressor.grMeterRight, mono.compressor.grMeterLeft);

    // Zero-length and one-sample blocks.
    auto empty = monoBlock.getSubBlock (0, 0);
    // Zero-length and one-sample blocks only have to return.
    processCompressorStage (mono.compressor, mono.lookAhead, true, 1, 0, monoBuffer, empty);
    auto single = monoBlock.getSubBlock (0, 1);
    processCompressorStage (mono.compressor, mono.lookAhead, true, 1, 1, monoBuffer, single);
}

TEST (CompressorLookAhead, UnpreparedStageOnlyCompresses)
{
    ChannelCompressor compressor;
    compressor.prepare (rate);
    CompressorLookAhead lookAhead;
    // lookAheadSamples is set without prepare, so no rings exist.
    lookAhead.lookAheadSamples = 240; // no rings yet
    juce::AudioBuffer<float> buffer (2, 32);
    for (int i = 0; i < 32; ++i)
        buffer.setSample (0, i, 0.01f);
    juce::dsp::AudioBlock<float> block (buffer);
    processCompressorStage (compressor, lookAhead, false, 2, 32, buffer, block);
    // The last sample still equals its input of 0.01, so with no rings the 240-sample setting adds
    // no delay.
    EXPECT_EQ (buffer.getSample (0, 31), 0.01f);
}

// The rings take every block, so whatever the block sizes (one sample, odd, longer than the ring)
// and however the look-ahead changes between blocks, each output sample is the input sample L
// earlier, L being the look-ahead of its block (silence before the start).
TEST (CompressorLookAhead, OutputIsTheInputLSamplesEarlierAcrossBlockSizesAndSwitches)
{
    Stage stage (0, false, 512);
    ASSERT_EQ (stage.lookAhead.ringSize, 1024);

    struct Step
    {
        int blockSize, choice;
    };
    // The block sizes include single samples, odd sizes and one of 2500, longer than the 1024
    // ring. The look-ahead changes between many of the blocks.
    const Step steps[] { { 300, 1 }, { 1, 1 },   { 7, 3 },    { 2500, 3 }, { 1000, 2 },
                         { 1, 0 },   { 513, 3 }, { 1023, 1 }, { 64, 3 } };

    std::array<std::vector<float>, 2> input;
    for (size_t c = 0; c < 2; ++c)
        for (const auto& step : steps)
            for (int i = 0; i < step.blockSize; ++i)
                input[c].push_back (static_cast<float> (input[c].size() + 1) * (c == 0 ? 1.0f : -0.5f));

    int start = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << "block of " << step.blockSize << " at " << start);
        stage.lookAhead.setLookAhead (step.choice, rate);
        const int delay = stage.lookAhead.lookAheadSamples;

        juce::AudioBuffer<float> buffer (2, step.blockSize);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, step.blockSize);
        juce::dsp::AudioBlock<float> block (buffer);
        processCompressorStage (stage.compressor, stage.lookAhead, false, 2, step.blockSize, buffer, block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < step.blockSize; ++i)
            {
                // The second step starts at 300 with a delay of 240, so its one sample must be
                // input sample 60, which is 61 on the left.
                const int source = start + i - delay;
                const float expected = source >= 0 ? input[static_cast<size_t> (c)][static_cast<size_t> (source)]
                                                   : 0.0f;
                ASSERT_EQ (buffer.getSample (c, i), expected) << "channel " << c << " sample " << i;
            }
        start += step.blockSize;
    }
}
