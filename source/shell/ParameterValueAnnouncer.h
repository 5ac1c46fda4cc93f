#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Tells the processor's listeners every parameter's current value, as if each had just changed.
//
// An LV2 host that drives parameters through patch messages knows a value only once the plug-in
// has sent it; JUCE 7's LV2 wrapper sends one for a parameter whose listeners were told of a
// change, and nothing after instantiation or a state restore. So, for that wrapper only, the
// processor announces all values at both points. Both run on the thread that instantiates or
// restores, never on the audio thread: the wrapper only marks each value in its lock-free cache
// there and writes the messages from its next audio block, without allocating.
namespace ParameterValueAnnouncer
{
// True for the plug-in formats whose host learns parameter values only from announcements.
bool isNeededFor (juce::AudioProcessor::WrapperType wrapper) noexcept;

// Announces every parameter of `processor` (tree parameters and the meter) with its value.
void announceAll (juce::AudioProcessor& processor);
} // namespace ParameterValueAnnouncer
