#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The AAX questions the processor answers about itself. JUCE 7 has no AAX client-extension class
// (its AAX wrapper reads the page-table file from the JucePlugin_AAXPageTableFile setting and the
// plug-in IDs from AudioProcessor::getAAXPluginIDForMainBusConfig), so the processor carries this
// small interface instead and the rest of the code asks it the same way.
class AaxClientExtensions
{
public:
    virtual ~AaxClientExtensions() = default;

    // File name of the AAX page table; empty when the plug-in has none.
    virtual juce::String getPageFileName() const { return {}; }

    // Folder searched for the page table; empty for the host's default.
    virtual juce::File getPageFileSearchPath() const { return {}; }
};
