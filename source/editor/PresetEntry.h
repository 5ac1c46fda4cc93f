#pragma once

#include <juce_core/juce_core.h>

// One entry of the toolbar's preset list: a factory preset or a user preset file.
struct PresetEntry
{
    juce::String name;     // factory: the table name; user: the file name without its extension
    juce::String category; // factory: its category; user: "User"
    juce::String content;  // user: the whole file text as read when the list was built; factory: empty
    bool isUser = false;
    int factoryIndex = -1; // position in buildFactoryPresets(); -1 for user entries
};
