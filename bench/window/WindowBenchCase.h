#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One window the benchmark opens: the plug-in's editor at a scale and layout, or JUCE's generic
// editor for the same processor, with a sine or silence playing through the processor.
struct WindowBenchCase
{
    bool generic = false;
    int scalePercent = 100;
    bool compact = false;
    bool sine = true;
    int channels = 2;

    juce::String name() const;

    // Every scale and layout with a sine and with silence, a mono row, and the generic editor.
    static std::vector<WindowBenchCase> all();
};
