/*
 * Delays the captured dry input by the given latency and crossfades the processed buffer toward it
 * when bypass turns on, and back when it turns off. The caller stores the block's input with
 * captureDry, then calls process with the processed buffer for the same numSamples. process takes
 * a block-copying steady path while neither the fade nor the delay is moving, and a per-sample
 * path otherwise. Both paths feed the delay ring on every block, so a later bypass always finds
 * delayed dry history.
 */
#include "dsp/BypassCrossfade.h"

#include "dsp/lanes/RingStretches.h"

#include <algorithm>
#include <cmath>

void BypassCrossfade::prepare (int channels, int maxDelay, int maxBlockSize, double sampleRate, int latency)
{
    numChannels = std::max (1, channels);
    // One slot more than the longest delay, so a read `maxDelay` behind never lands on the slot
    // being written; with maxDelay 64 the ring holds 65 samples.
    const auto length = std::max (1, maxDelay) + 1;

    if (delayLine.getNumChannels() != numChannels || delayLine.getNumSamples() != length)
        delayLine.setSize (numChannels, length);

    delayLine.clear();

    const auto dryLength = std::max (1, maxBlockSize);
    if (dryCopy.getNumChannels() != numChannels || dryCopy.getNumSamples() != dryLength)
        dryCopy.setSize (numChannels, dryLength);

    writePos = 0;
    fadePos = 0.0f;
    // The fade lasts 15 ms: at 48 kHz the step is 1/720, so a full swing takes 720 samples. The
    // floor of one sample keeps the step finite at very low rates.
    fadeStep = 1.0f / static_cast<float> (std::max (0.015 * sampleRate, 1.0));
    currentDelay = 0;
    // The first process call jumps straight to the target delay instead of gliding to it from
    // zero.
    primed = false;
    targetDelay = std::max (0, latency);
}

void BypassCrossfade::ensureDryCapacity (int numSamples)
{
    // The buffer only grows, and the new space is neither kept nor cleared, since captureDry
    // overwrites the part that is read.
    if (numSamples > dryCopy.getNumSamples())
        dryCopy.setSize (numChannels, numSamples, false, false, true);
}

void BypassCrossfade::captureDry (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    ensureDryCapacity (numSamples);

    const auto channels = std::min (buffer.getNumChannels(), numChannels);
    for (int channel = 0; channel < channels; ++channel)
        dryCopy.copyFrom (channel, 0, buffer, channel, 0, numSamples);
}

void BypassCrossfade::process (juce::AudioBuffer<float>& buffer, int numSamples, bool bypassOn) noexcept
{
    const auto length = delayLine.getNumSamples();

    // A block longer than the dry copy can only occur if captureDry was not given this block, so
    // the processed buffer is left as it is.
    if (length < 1 || numSamples > dryCopy.getNumSamples())
        return;

    // The delay is kept within the ring, at most length - 1.
    const auto delay = std::clamp (targetDelay, 0, length - 1);
    const auto target = bypassOn ? 1.0f : 0.0f;
    const auto channels = std::min (buffer.getNumChannels(), numChannels);

    if (! primed)
    {
        currentDelay = delay;
        primed = true;
    }

    if (fadePos == target && currentDelay == delay)
        runSteady (buffer, numSamples, channels, bypassOn);
    else
        runFading (buffer, numSamples, channels, target, delay);
}

// The steady case in stretches of plain copies (forEachRingStretch), per channel: each stretch
// writes the dry samples into the delay line, then (when the dry path is heard) reads the output
// from `currentDelay` behind, so every read finds what the per-sample order (write, then read)
// finds.
void BypassCrossfade::runSteady (juce::AudioBuffer<float>& buffer, int numSamples, int channels, bool dryOut) noexcept
{
    const auto delay = currentDelay;

    writePos = forEachRingStretch (delayLine.getNumSamples(), writePos, delay, numSamples,
                                   [&] (int write, int read, int done, int length)
                                   {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            writeStretch (channel, write, length,
                          channel < channels ? dryCopy.getReadPointer (channel, done) : nullptr);

            // Without bypass the wet buffer stays untouched, while the ring is still fed above.
            if (dryOut && channel < channels)
            {
                // With zero delay, the slot just written holds the output sample, so the dry copy
                // is read directly.
                const auto* source = delay == 0 ? dryCopy.getReadPointer (channel, done)
                                                : delayLine.getReadPointer (channel, read);
                std::copy_n (source, length, buffer.getWritePointer (channel, done));
            }
        }
    });
}

// `length` samples into the delay line from `start` (no wrap); silence when `samples` is null.
void BypassCrossfade::writeStretch (int channel, int start, int length, const float* samples) noexcept
{
    auto* destination = delayLine.getWritePointer (channel, start);
    if (samples != nullptr)
        std::copy_n (samples, length, destination);
    else
        std::fill_n (destination, length, 0.0f);
}

void BypassCrossfade::runFading (juce::AudioBuffer<float>& buffer, int numSamples, int channels, float target,
                                 int delay) noexcept
{
    const auto length = delayLine.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        // The fade moves one step toward the target and is clamped so that it never overshoots.
        fadePos = target > fadePos ? std::min (target, fadePos + fadeStep) : std::max (target, fadePos - fadeStep);

        // The delay moves toward the target one sample per output sample, so a latency change
        // slides the read point instead of jumping it.
        if (currentDelay < delay)
            ++currentDelay;
        else if (currentDelay > delay)
            --currentDelay;

        // Adding length keeps the modulo non-negative, since currentDelay is at most length - 1:
        // with writePos 2, delay 5 and length 65, readPos is 62.
        const auto readPos = (writePos - currentDelay + length) % length;

        for (int channel = 0; channel < channels; ++channel)
        {
            auto dry = dryCopy.getSample (channel, i);
            // The write comes before the read, so a zero delay hears the current sample.
            delayLine.setSample (channel, writePos, dry);

            if (currentDelay != 0)
                dry = delayLine.getSample (channel, readPos);

            const auto wet = buffer.getSample (channel, i);
            // At either end the pure signal is used, so a finished fade is exact; in between the
            // mix is linear, and fadePos 0.25 gives 0.75 of the wet signal plus 0.25 of the dry.
            const auto out = fadePos >= 1.0f ? dry : (fadePos <= 0.0f ? wet : wet + (dry - wet) * fadePos);
            buffer.setSample (channel, i, out);
        }

        clearMissingChannels (channels);
        // The write position advances only after every channel, missing ones included, has been
        // written for this sample.
        writePos = (writePos + 1) % length;
    }
}

// A channel the block does not carry enters the delay line as silence, so that a later block with
// that channel does not read old audio from it.
void BypassCrossfade::clearMissingChannels (int channels) noexcept
{
    for (int channel = channels; channel < numChannels; ++channel)
        delayLine.setSample (channel, writePos, 0.0f);
}
