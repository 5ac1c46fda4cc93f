#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The level offset of the channel variation: a gain on channels 0 and 1 that ramps
// multiplicatively over 20 ms when the channel changes.
struct ChannelLevel
{
    float offsetDb = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> gain { 1.0f };

    // Ramp of 20 ms; jumps to the offset of the last block without a ramp.
    void prepare (double sampleRate) noexcept;

    void setOffset (float newOffsetDb) noexcept;

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
};
