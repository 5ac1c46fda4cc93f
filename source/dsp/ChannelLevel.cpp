/*
 * Applies the channel level offset as one gain on channels 0 and 1; prepare sets a 20 ms ramp and
 * jumps to the current offset, while setOffset only moves the ramp's target.
 */
#include "dsp/ChannelLevel.h"

#include "dsp/GainConversion.h"

#include <algorithm>

void ChannelLevel::prepare (double sampleRate) noexcept
{
    // 20 ms in samples, 882 at 44.1 kHz; a rate of 0 or less gives 0 steps, so a new offset
    // applies at once.
    gain.reset (static_cast<int> (std::floor (std::max (0.0, 0.02 * sampleRate))));
    gain.setCurrentAndTargetValue (decibelsToGain (offsetDb));
}

void ChannelLevel::setOffset (float newOffsetDb) noexcept
{
    offsetDb = newOffsetDb;
    gain.setTargetValue (decibelsToGain (newOffsetDb));
}

void ChannelLevel::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min<size_t> (2, block.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (! gain.isSmoothing())
    {
        // A settled gain is the target on every sample: one vector product per channel.
        const auto g = gain.getTargetValue();
        if (g != 1.0f)
            for (size_t channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::multiply (block.getChannelPointer (channel), g,
                                                       static_cast<int> (numSamples));
        return;
    }

    // While ramping, each sample's gain is shared by both channels, so they stay matched.
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto g = gain.getNextValue();
        for (size_t channel = 0; channel < numChannels; ++channel)
            block.getChannelPointer (channel)[i] *= g;
    }
}
