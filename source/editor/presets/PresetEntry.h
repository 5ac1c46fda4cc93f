#pragma once

#include <juce_core/juce_core.h>

// One entry of the toolbar's preset list: a factory preset or a user preset file.
struct PresetEntry
{
    juce::String name;     // factory: the table name; user: the file name without its extension
    juce::String category; // factory: its category; user: "User"
    // User: the file's bytes as read when the list was built, raw so that the binary form's length
    // field survives; factory: empty.
    juce::MemoryBlock content;
    bool isUser = false;
    int factoryIndex = -1; // position in buildFactoryPresets(); -1 for user entries
    bool tooLarge = false; // user: the file was longer than a preset may be and was not kept

    // User: the file itself. Its name may differ from `name` when the file name could not travel
    // in a session and is shown under a safe form instead.
    juce::File file;
    // User: whether `content` and `tooLarge` hold what the listing read. The list keeps the bytes
    // of a bounded number of files; the others are read, with the same checks, when chosen.
    bool contentKept = false;
};
