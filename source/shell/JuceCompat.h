#pragma once

// The spellings that differ between Debian's JUCE 7.0.5 and JUCE 8, in one place, so the rest of
// the code reads the same against both: the header is chosen by whether it exists, the calls by
// JUCE_VERSION.

#include <juce_audio_processors/juce_audio_processors.h>

// The PreSonus gain-reduction interface that JUCE carries for VST3 hosts. JUCE 8 keeps it in its
// headless processors module.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wsign-conversion", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/funknown.h>
#if __has_include(<juce_audio_processors_headless/format_types/pslextensions/ipslgainreduction.h>)
 #include <juce_audio_processors_headless/format_types/pslextensions/ipslgainreduction.h>
#else
 #include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
#endif
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace JuceCompat
{
// JUCE's AAX plug-in ID for a pair of main-bus layouts. The processor keeps JUCE's scheme: JUCE 8
// has it on juce::AAXClientExtensions, JUCE 7 on the processor itself.
inline juce::int32 getPluginIDForMainBusConfig ([[maybe_unused]] const juce::AudioProcessor& processor,
                                                const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout, bool idForAudioSuite)
{
#if JUCE_VERSION >= 0x080000
    return juce::AAXClientExtensions().getPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
#else
    return processor.getAAXPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
#endif
}
} // namespace JuceCompat
