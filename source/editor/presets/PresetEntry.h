#pragma once

#include <juce_core/juce_core.h>

#include <string>

// One entry of the toolbar's preset list: a factory preset or a user preset file.
struct PresetEntry
{
    // Factory: the table name. User: the file name without its extension, in a form that can
    // travel in a session, and with a suffix when an earlier entry shows that name already.
    juce::String name;
    juce::String category; // factory: its category; user: "User"
    // User: the file's bytes as read when the list was built, raw so that the binary form's length
    // field survives; factory: empty.
    juce::MemoryBlock content;
    bool isUser = false;
    int factoryIndex = -1; // position in buildFactoryPresets(); -1 for user entries
    bool tooLarge = false; // user: the file was longer than a preset may be and was not kept

    // User: the file itself. Its name may differ from `name` when the file name could not travel
    // in a session and is shown under a safe form instead, or when another entry shows that name
    // already and this one is shown with a suffix.
    juce::File file;
    // User: the bytes of the file's name without the extension, as the file system holds them.
    std::string fileStem;
    // User: whether `content` and `tooLarge` hold what the listing read. The list keeps the bytes
    // of a bounded number of files; the others are read, with the same checks, when chosen.
    bool contentKept = false;

    // Whether the name shown is exactly the name of the entry's file (a user entry only): only
    // then does saving under the shown name write that same file.
    bool showsItsFileName() const { return isUser && fileStem == name.toRawUTF8(); }
};
