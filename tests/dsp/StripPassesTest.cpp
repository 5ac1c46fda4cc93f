/*
 * Checks that StripPasses' fused input and output passes give the same bits as a reference built
 * from separate steps with JUCE's buffer calls. Both tests run five cases over a signal laced with
 * NaN, both infinities, a denormal and negative zero. The cases mix mono and stereo, blocks from 1
 * to 1500 samples, a steady or ramping trim and polarity +1 or -1. The fused passes take a
 * two-entry channel pointer array; for mono both entries point at channel 0. The reference and the
 * fused trim start alike, so their values after the block must match too.
 */
#include <gtest/gtest.h>

#include "dsp/StripPasses.h"
#include "support/SignalTools.h"

#include <cstring>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

// memcmp compares representations, so -0.0 differs from 0.0 and a NaN matches itself, neither of
// which a float == gives.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Two channels of programme-like signal with the values that need care: NaN, infinities,
// denormals and signed zeros.
juce::AudioBuffer<float> awkwardSignal (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The fixed seed makes every call give the same signal, so the reference and fused copies
    // start equal.
    juce::Random random (7);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            auto x = static_cast<float> (0.6 * std::sin (0.01 * (i + 1) * (c + 1)))
                     + 0.1f * (random.nextFloat() - 0.5f);
            // The offset by c puts the special values at different samples per channel: channel 0
            // gets NaN at sample 18 (126 % 41 = 3), channel 1 at sample 12 (85 % 41 = 3).
            switch ((i * 7 + c) % 41)
            {
                case 3: x = std::numeric_limits<float>::quiet_NaN(); break;
                case 9: x = std::numeric_limits<float>::infinity(); break;
                case 17: x = -std::numeric_limits<float>::infinity(); break;
                // 1e-40 is below float's smallest normal value, so this sample is a denormal.
                case 23: x = 1.0e-40f; break;
                case 29: x = -0.0f; break;
                default: break;
            }
            buffer.setSample (c, i, x);
        }
    return buffer;
}

void setUpTrim (juce::SmoothedValue<float>& trim, bool ramping)
{
    trim.reset (rate, 0.02);
    // A ramp goes from 1.0 to 0.25 over 0.02 s, 960 samples at 48 kHz, so the 512-sample case ends
    // mid-ramp and the 1500-sample case finishes it; a steady trim holds 0.7.
    trim.setCurrentAndTargetValue (ramping ? 1.0f : 0.7f);
    if (ramping)
        trim.setTargetValue (0.25f);
}

struct Case
{
    int numChannels, numSamples;
    bool ramping;
    float polarity;
};

// Blocks of 1 and 7 samples test the shortest paths; 1500 runs past the end of the ramp.
const Case cases[] { { 2, 512, false, 1.0f },
                     { 2, 7, true, -1.0f },
                     { 1, 512, true, 1.0f },
                     { 1, 1, false, -1.0f },
                     { 2, 1500, true, 1.0f } };
} // namespace

// The fused input pass gives the same bits as its separate passes: scrub, dry copy, JUCE's peak
// and RMS, then the trim ramp times the polarity per sample.
TEST (StripPasses, InputPassMatchesTheSeparatePasses)
{
    for (const auto& c : cases)
    {
        // Reference and fused passes run under the same denormal mode, so the kept denormal is
        // treated alike in both.
        juce::ScopedNoDenormals noDenormals;
        auto expected = awkwardSignal (c.numChannels, c.numSamples);
        auto actual = expected;
        juce::SmoothedValue<float> expectedTrim, actualTrim;
        setUpTrim (expectedTrim, c.ramping);
        setUpTrim (actualTrim, c.ramping);

        // The reference scrub zeroes only non-finite samples; the denormal and -0.0 stay as they
        // are.
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < c.numSamples; ++i)
                if (! std::isfinite (expected.getSample (ch, i)))
                    expected.setSample (ch, i, 0.0f);
        // The dry copy and the meters are taken after the scrub and before the trim.
        const auto expectedDry = expected;
        for (int i = 0; i < c.numSamples; ++i)
        {
            // One trim value per sample, shared by every channel, with the polarity folded into
            // it.
            const auto g = expectedTrim.getNextValue() * c.polarity;
            for (int ch = 0; ch < c.numChannels; ++ch)
                expected.getWritePointer (ch)[i] *= g;
        }

        juce::AudioBuffer<float> dry (c.numChannels, c.numSamples);
        // In mono both pointers name channel 0, for the audio and for the dry buffer.
        float* channels[2] { actual.getWritePointer (0), actual.getWritePointer (c.numChannels - 1) };
        float* dryChannels[2] { dry.getWritePointer (0), dry.getWritePointer (c.numChannels - 1) };
        const auto levels = StripPasses::conditionInput (channels, dryChannels, c.numChannels, c.numSamples, actualTrim,
                                                         c.polarity);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            // Peak is compared as a value and RMS by bits, both against JUCE's calls on the
            // scrubbed dry signal.
            EXPECT_EQ (levels.peak[ch], expectedDry.getMagnitude (ch, 0, c.numSamples)) << ch;
            EXPECT_TRUE (sameBits (levels.rms[ch], expectedDry.getRMSLevel (ch, 0, c.numSamples))) << ch;
            for (int i = 0; i < c.numSamples; ++i)
            {
                ASSERT_TRUE (sameBits (dry.getSample (ch, i), expectedDry.getSample (ch, i))) << ch << " " << i;
                ASSERT_TRUE (sameBits (actual.getSample (ch, i), expected.getSample (ch, i))) << ch << " " << i;
            }
        }
        EXPECT_EQ (actualTrim.getCurrentValue(), expectedTrim.getCurrentValue());
    }
}

// The fused output pass gives the same bits as its separate passes: width and mono maker, the
// trim ramp, the scrub, JUCE's peak and RMS and the mono sum into the ring.
TEST (StripPasses, OutputPassMatchesTheSeparatePasses)
{
    for (const auto& c : cases)
    {
        juce::ScopedNoDenormals noDenormals;
        auto expected = awkwardSignal (c.numChannels, c.numSamples);
        auto actual = expected;
        juce::SmoothedValue<float> expectedTrim, actualTrim;
        setUpTrim (expectedTrim, c.ramping);
        setUpTrim (actualTrim, c.ramping);
        StereoWidth expectedWidth, actualWidth;
        // Both widths are set up alike; the corner is 120 Hz in ramping cases and 0 otherwise, and
        // the nonzero monoState checks that the fused pass carries the filter state in.
        for (auto* width : { &expectedWidth, &actualWidth })
        {
            width->prepare (rate);
            width->setParameters (c.polarity > 0.0f ? 1.5f : 0.6f, c.ramping ? 120.0f : 0.0f);
            width->monoState = 0.01f;
        }

        // The reference applies width only to stereo blocks.
        if (c.numChannels == 2)
            expectedWidth.process (expected.getWritePointer (0), expected.getWritePointer (1), c.numSamples);
        for (int i = 0; i < c.numSamples; ++i)
        {
            const auto g = expectedTrim.getNextValue();
            for (int ch = 0; ch < c.numChannels; ++ch)
            {
                // The scrub comes after the trim multiply here, so a non-finite product is also
                // zeroed, and the meters below see the scrubbed output.
                const auto x = expected.getSample (ch, i) * g;
                expected.setSample (ch, i, std::isfinite (x) ? x : 0.0f);
            }
        }

        auto ring = std::make_unique<MeterState::Ring>();
        // The ring index is wrapped with ringMask, so a write position of 4000 with a 1500-sample
        // block checks the wrap if the ring is shorter than 5500 entries.
        const int ringWrite = 4000;
        float* channels[2] { actual.getWritePointer (0), actual.getWritePointer (c.numChannels - 1) };
        const auto levels = StripPasses::finishOutput (channels, c.numChannels, c.numSamples, actualWidth, actualTrim,
                                                       *ring, ringWrite);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            EXPECT_EQ (levels.peak[ch], expected.getMagnitude (ch, 0, c.numSamples)) << ch;
            EXPECT_TRUE (sameBits (levels.rms[ch], expected.getRMSLevel (ch, 0, c.numSamples))) << ch;
            for (int i = 0; i < c.numSamples; ++i)
                ASSERT_TRUE (sameBits (actual.getSample (ch, i), expected.getSample (ch, i))) << ch << " " << i;
        }
        for (int i = 0; i < c.numSamples; ++i)
        {
            // The ring receives the mean of the two channels in stereo and the single channel in
            // mono.
            const auto mono = c.numChannels == 2 ? (expected.getSample (0, i) + expected.getSample (1, i)) * 0.5f
                                                 : expected.getSample (0, i);
            ASSERT_TRUE (sameBits ((*ring)[static_cast<size_t> ((ringWrite + i) & MeterState::ringMask)].load(), mono))
                << i;
        }
        // The mono maker's state after the block must match the reference bit for bit.
        EXPECT_TRUE (sameBits (actualWidth.monoState, expectedWidth.monoState));
        EXPECT_EQ (actualTrim.getCurrentValue(), expectedTrim.getCurrentValue());
    }
}
