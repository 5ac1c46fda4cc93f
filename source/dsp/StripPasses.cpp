/*
 * Conditions the input and finishes the output of one block, each in a single per-sample loop over
 * one or two channels. conditionInput scrubs non-finite samples, saves the scrubbed sample as the
 * dry copy, measures it, and only then applies the trim times the polarity. finishOutput runs the
 * width step, applies the trim, scrubs, measures and feeds the meter ring. Both loops draw their
 * gains from forEachGain and their levels from LevelSum. With no channels nothing is touched, the
 * trim does not advance, and both levels stay zero.
 */
#include "dsp/StripPasses.h"

#include <algorithm>
#include <cmath>

namespace
{
using StripPasses::finiteOrZero;
using StripPasses::monoSum;

// Running peak and sequential double sum of squares of one channel.
struct LevelSum
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;

    void add (float x) noexcept
    {
        // The peak starts at 0, so a silent block reports a peak of 0.
        peak = std::max (peak, std::abs (x));
        // The square is formed in float and only then added to the double sum, e.g. x = 0.5 adds
        // 0.25.
        sumOfSquares += x * x;
    }

    float rms (int numSamples) const noexcept
    {
        // For example, samples 0.5 and -0.5 give a sum of 0.5, then 0.5 / 2 = 0.25 and a square
        // root of 0.5; an empty block gives 0 rather than a division by zero.
        return numSamples > 0 ? static_cast<float> (std::sqrt (sumOfSquares / numSamples)) : 0.0f;
    }
};

// Gains of a linear smoother, one per sample: the target while settled, else the ramp.
template <typename Body>
void forEachGain (juce::SmoothedValue<float>& smoother, int numSamples, Body&& body) noexcept
{
    // A settled smoother would return its target anyway, so the target is read once and the
    // smoother is left unadvanced.
    if (! smoother.isSmoothing())
    {
        const float g = smoother.getTargetValue();
        for (int i = 0; i < numSamples; ++i)
            body (i, g);
        return;
    }

    // The smoother advances exactly numSamples steps, one per sample, in sample order.
    for (int i = 0; i < numSamples; ++i)
        body (i, smoother.getNextValue());
}

// Slots past numChannels keep their zero initial values.
StripPasses::ChannelLevels levelsOf (const LevelSum* sums, int numChannels, int numSamples) noexcept
{
    StripPasses::ChannelLevels levels;
    for (int c = 0; c < numChannels; ++c)
    {
        levels.peak[c] = sums[c].peak;
        levels.rms[c] = sums[c].rms (numSamples);
    }
    return levels;
}
} // namespace

namespace StripPasses
{
ChannelLevels conditionInput (float* const* channels, float* const* dry, int numChannels, int numSamples,
                              juce::SmoothedValue<float>& trim, float polarity) noexcept
{
    LevelSum sums[2];

    if (numChannels == 2)
    {
        float* left = channels[0];
        float* right = channels[1];
        float* dryLeft = dry[0];
        float* dryRight = dry[1];
        forEachGain (trim, numSamples,
                     [&] (int i, float trimGain)
                     {
            // The trim's gain carries the sign, e.g. a trim of 0.5 with a polarity of -1 gives
            // -0.5.
            const float g = trimGain * polarity;
            const float l = finiteOrZero (left[i]);
            const float r = finiteOrZero (right[i]);
            // The dry copy and the meters see the scrubbed sample before the trim is applied.
            dryLeft[i] = l;
            dryRight[i] = r;
            sums[0].add (l);
            sums[1].add (r);
            left[i] = l * g;
            right[i] = r * g;
        });
    }
    else if (numChannels == 1)
    {
        float* samples = channels[0];
        float* drySamples = dry[0];
        forEachGain (trim, numSamples,
                     [&] (int i, float trimGain)
                     {
            const float g = trimGain * polarity;
            const float x = finiteOrZero (samples[i]);
            drySamples[i] = x;
            sums[0].add (x);
            samples[i] = x * g;
        });
    }

    return levelsOf (sums, numChannels, numSamples);
}

ChannelLevels finishOutput (float* const* channels, int numChannels, int numSamples, StereoWidth& width,
                            juce::SmoothedValue<float>& trim, MeterState::Ring& ring, int ringWrite) noexcept
{
    LevelSum sums[2];

    if (numChannels == 2)
    {
        float* left = channels[0];
        float* right = channels[1];
        // The width step is fetched once per block; its running state is worked on in a local
        // variable and handed back by keepState after the loop, so it carries on into the next
        // block.
        const auto widthStep = width.stepForBlock();
        float state = width.monoState;

        forEachGain (trim, numSamples,
                     [&] (int i, float g)
                     {
            float l = left[i];
            float r = right[i];
            widthStep.apply (l, r, state);
            // The scrub comes after the trim, so a product that overflows to infinity is stored,
            // measured and sent to the ring as 0.
            l = finiteOrZero (l * g);
            r = finiteOrZero (r * g);
            left[i] = l;
            right[i] = r;
            sums[0].add (l);
            sums[1].add (r);
            // The mask wraps ringWrite + i into the ring. The relaxed store makes each slot atomic
            // but orders it against nothing else. ringWrite itself is not advanced here.
            ring[static_cast<size_t> ((ringWrite + i) & MeterState::ringMask)].store (monoSum (l, r),
                                                                                      std::memory_order_relaxed);
        });

        width.keepState (state);
    }
    else if (numChannels == 1)
    {
        float* samples = channels[0];
        forEachGain (trim, numSamples,
                     [&] (int i, float g)
                     {
            const float x = finiteOrZero (samples[i] * g);
            samples[i] = x;
            sums[0].add (x);
            ring[static_cast<size_t> ((ringWrite + i) & MeterState::ringMask)].store (x, std::memory_order_relaxed);
        });
    }

    return levelsOf (sums, numChannels, numSamples);
}
} // namespace StripPasses
