#include <gtest/gtest.h>

#include "dsp/FilterPair.h"
#include "support/SignalTools.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
FilterPair makePrepared (double rate, juce::uint32 channels = 2, juce::uint32 blockSize = 512)
{
    FilterPair filters;
    filters.prepare ({ rate, blockSize, channels });
    return filters;
}

// Runs a mono signal through the pair in blocks of `blockSize`.
std::vector<float> runMono (FilterPair& filters, std::vector<float> signal, size_t blockSize = 512)
{
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        float* channel = signal.data() + start;
        const auto length = std::min (blockSize, signal.size() - start);
        filters.process (juce::dsp::AudioBlock<float> (&channel, 1, length));
    }
    return signal;
}

struct CutoffCase
{
    float hpfFreq, lpfFreq;
    double rate;
    bool hpfOn, lpfOn;
    float hpfCutoff, lpfCutoff; // only checked when the rate is above 0
};

const CutoffCase cutoffCases[] {
    { 20.0f, 20000.0f, 48000.0, false, false, 20.0f, 20000.0f }, // both at their "off" ends
    { 20.5f, 19500.0f, 48000.0, false, false, 20.5f, 19500.0f }, // exactly at the thresholds
    { 20.6f, 19499.0f, 48000.0, true, true, 20.6f, 19499.0f },   // just inside
    { 250.0f, 1500.0f, 44100.0, true, true, 250.0f, 1500.0f },
    { 5.0f, 30000.0f, 96000.0, false, false, 10.0f, 22000.0f },  // fixed clamps
    { 100.0f, 15000.0f, 24000.0, true, true, 100.0f, 11760.0f }, // Nyquist limit 0.49 x 24000
    { 100.0f, 18000.0f, 32000.0, true, true, 100.0f, 15680.0f },
    { 100.0f, 5000.0f, 8000.0, true, true, 100.0f, 3920.0f },
    { 250.0f, 1500.0f, 2000.0, true, true, 250.0f, 980.0f }, // below the 1000 Hz clamp: still under Nyquist
    { 250.0f, 1500.0f, 400.0, true, true, 196.0f, 196.0f },  // both limited
    { 250.0f, 1500.0f, 0.0, false, false, 0.0f, 0.0f },      // no rate: filters skipped
    { 250.0f, 1500.0f, -44100.0, false, false, 0.0f, 0.0f },
};
} // namespace

TEST (FilterPair, OnOffAndCutoffTable)
{
    for (const auto& c : cutoffCases)
    {
        SCOPED_TRACE (testing::Message() << "hpf " << c.hpfFreq << " lpf " << c.lpfFreq << " rate " << c.rate);
        auto filters = makePrepared (c.rate);
        filters.setCutoffs (c.hpfFreq, c.lpfFreq);

        EXPECT_EQ (filters.hpfOn, c.hpfOn);
        EXPECT_EQ (filters.lpfOn, c.lpfOn);
        if (c.rate > 0.0)
        {
            EXPECT_FLOAT_EQ (filters.hpf.getCutoffFrequency(), c.hpfCutoff);
            EXPECT_FLOAT_EQ (filters.lpf.getCutoffFrequency(), c.lpfCutoff);
            EXPECT_LT (filters.hpf.getCutoffFrequency(), 0.5 * c.rate);
            EXPECT_LT (filters.lpf.getCutoffFrequency(), 0.5 * c.rate);
        }
    }
}

// A sine at the cutoff comes out 3 dB down (Q = 0.7071), also at a rate so low that the low-pass
// cutoff sits at the Nyquist limit.
TEST (FilterPair, MinusThreeDecibelsAtTheCutoff)
{
    struct Case
    {
        float hpfFreq, lpfFreq;
        double rate;
        bool useHighPass;
    };
    const Case cases[] {
        { 100.0f, 20000.0f, 48000.0, true },
        { 20.0f, 5000.0f, 48000.0, false },
        { 1000.0f, 20000.0f, 192000.0, true },
        { 20.0f, 1500.0f, 2000.0, false }, // cutoff 980 Hz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << (c.useHighPass ? " high-pass" : " low-pass"));
        auto filters = makePrepared (c.rate, 1);
        filters.setCutoffs (c.hpfFreq, c.lpfFreq);
        ASSERT_EQ (filters.hpfOn, c.useHighPass);
        ASSERT_EQ (filters.lpfOn, ! c.useHighPass);

        const double cutoff = c.useHighPass ? filters.hpf.getCutoffFrequency() : filters.lpf.getCutoffFrequency();
        const int length = static_cast<int> (c.rate); // one second
        const auto out = runMono (filters, testsignals::sine (cutoff, c.rate, length, 0.5));
        const double gainDb = testsignals::toDb (testsignals::amplitudeAt (out, cutoff, c.rate, length / 2) / 0.5);
        EXPECT_NEAR (gainDb, -3.0103, 0.05);

        // And a decade into the pass band the level is untouched.
        auto fresh = makePrepared (c.rate, 1);
        fresh.setCutoffs (c.hpfFreq, c.lpfFreq);
        const double passFrequency = c.useHighPass ? cutoff * 10.0 : cutoff / 10.0;
        const auto pass = runMono (fresh, testsignals::sine (passFrequency, c.rate, length, 0.5));
        EXPECT_NEAR (testsignals::toDb (testsignals::amplitudeAt (pass, passFrequency, c.rate, length / 2) / 0.5), 0.0,
                     0.05);
    }
}

// The pair computes exactly what JUCE's state-variable filters compute when run one after the
// other on each channel: stereo and mono blocks, odd lengths, filters switched on and off, a
// cutoff change and a decay into tiny states (which JUCE snaps to zero after each block).
TEST (FilterPair, MatchesJuceStateVariableFiltersBitForBit)
{
    const double rate = 44100.0;
    auto filters = makePrepared (rate, 2, 300);
    juce::dsp::StateVariableTPTFilter<float> hpf, lpf;
    for (auto* f : { &hpf, &lpf })
    {
        f->prepare ({ rate, 300, 2 });
        f->setResonance (FilterPair::resonance);
    }
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    struct Step
    {
        float hpfFreq, lpfFreq;
        int channels, length;
        float level = 0.5f;
    };
    const Step steps[] { { 80.0f, 12000.0f, 2, 300 },       { 80.0f, 12000.0f, 2, 77 },
                         { 150.0f, 20000.0f, 2, 300 },      { 20.0f, 5000.0f, 1, 123 },
                         { 300.0f, 2000.0f, 2, 300 },       { 300.0f, 2000.0f, 2, 300, 0.0f },
                         { 300.0f, 2000.0f, 2, 300, 0.0f }, { 60.0f, 9000.0f, 2, 300 } };
    int offset = 0;
    for (const auto& step : steps)
    {
        filters.setCutoffs (step.hpfFreq, step.lpfFreq);
        juce::AudioBuffer<float> buffer (step.channels, step.length), expected (step.channels, step.length);
        for (int ch = 0; ch < step.channels; ++ch)
            for (int i = 0; i < step.length; ++i)
                buffer.setSample (ch, i,
                                  step.level
                                      * static_cast<float> (std::sin (0.01 * (offset + i) * (ch + 3))
                                                            + 0.3 * std::sin (1.9 * (offset + i))));
        offset += step.length;
        expected.makeCopyOf (buffer);

        juce::dsp::AudioBlock<float> block (expected);
        juce::dsp::ProcessContextReplacing<float> context (block);
        if (filters.hpfOn)
        {
            hpf.setCutoffFrequency (filters.hpf.getCutoffFrequency());
            hpf.process (context);
        }
        if (filters.lpfOn)
        {
            lpf.setCutoffFrequency (filters.lpf.getCutoffFrequency());
            lpf.process (context);
        }

        filters.process (juce::dsp::AudioBlock<float> (buffer));
        for (int ch = 0; ch < step.channels; ++ch)
            for (int i = 0; i < step.length; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                    << "channel " << ch << " sample " << i << " step " << offset;
    }
}

TEST (FilterPair, OffFiltersPassTheBlockBitExactly)
{
    auto filters = makePrepared (48000.0);
    const auto input = testsignals::sine (997.0, 48000.0, 2048, 0.8);

    // Run them on first, so they hold state, then switch both off.
    filters.setCutoffs (200.0f, 3000.0f);
    runMono (filters, input);
    filters.setCutoffs (20.0f, 20000.0f);

    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.copyFrom (0, 0, input.data(), 2048);
    buffer.copyFrom (1, 0, input.data(), 2048, -1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    filters.process (block);

    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input[static_cast<size_t> (i)]);
        ASSERT_EQ (buffer.getSample (1, i), -input[static_cast<size_t> (i)]);
    }
}

TEST (FilterPair, SilenceStaysSilent)
{
    auto filters = makePrepared (44100.0);
    filters.setCutoffs (120.0f, 8000.0f);
    const auto out = runMono (filters, std::vector<float> (4096, 0.0f));
    for (float sample : out)
        ASSERT_EQ (sample, 0.0f);
}

// A NaN or infinity that reaches the filters poisons their state; the pair clears it before the
// next block rather than producing non-finite output (silence once the driver scrubs it) from it.
TEST (FilterPair, RecoversAtTheNextBlockAfterANonFiniteSample)
{
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() })
    {
        for (size_t position : { size_t { 100 }, size_t { 255 } }) // mid-block and the block's last sample
        {
            SCOPED_TRACE (testing::Message() << poison << " at " << position);
            auto filters = makePrepared (48000.0, 1);
            filters.setCutoffs (100.0f, 10000.0f);

            auto bad = testsignals::sine (1000.0, 48000.0, 256, 0.5);
            bad[position] = poison;
            runMono (filters, bad, 256);

            const auto out = runMono (filters, testsignals::sine (1000.0, 48000.0, 4800, 0.5), 256);
            ASSERT_TRUE (testsignals::allFinite (out));
            EXPECT_NEAR (testsignals::amplitudeAt (out, 1000.0, 48000.0, 2400), 0.5, 0.02);
        }
    }
}

TEST (FilterPair, UnpreparedOrRatelessPairLeavesAudioAlone)
{
    for (double rate : { -1.0, 0.0 })
    {
        FilterPair filters;
        std::vector<float> input = testsignals::sine (440.0, 48000.0, 64);
        const auto untouched = input;
        filters.setCutoffs (200.0f, 2000.0f); // before prepare: no rate yet
        auto out = runMono (filters, input);
        EXPECT_EQ (out, untouched);

        filters.prepare ({ rate, 64, 2 });
        filters.setCutoffs (200.0f, 2000.0f);
        out = runMono (filters, input);
        EXPECT_EQ (out, untouched);
    }
}

// Blocks of 0 and 1 samples and more channels than prepared neither crash nor touch extra channels.
TEST (FilterPair, OddBlockShapes)
{
    auto filters = makePrepared (48000.0, 1, 16);
    filters.setCutoffs (100.0f, 5000.0f);

    juce::AudioBuffer<float> buffer (3, 1);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (2, 0, 0.25f);
    juce::dsp::AudioBlock<float> block (buffer);
    filters.process (block.getSubBlock (0, 0));
    filters.process (block);

    EXPECT_NE (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (2, 0), 0.25f);
}
