#pragma once

#include "editor/presets/PresetEntry.h"
#include "editor/presets/PresetFile.h"

#include <cstddef>
#include <optional>
#include <vector>

// The user presets in a folder, as entries of the toolbar's list.
namespace UserPresetList
{
// How much of the files' bytes a list keeps. A file beyond either bound is still listed; its
// bytes are read when it is chosen.
struct Bounds
{
    std::size_t maxKeptFiles = 256;
    std::size_t maxKeptBytes = 4 * 1048576;
};

// Every "*.mirvpreset" file directly inside `folder` that is a regular file (links followed),
// sorted by name. The entry's name is the file name without its extension, or, when that name
// would not pass the session checks as the state's preset name, a safe form of it (every
// ill-formed byte sequence shown as U+FFFD). Names shown alike stay alike here: the toolbar's list
// makes them unique (UniquePresetNames). A file whose name JUCE cannot hold as its exact bytes is
// left out with a log line. Nothing for a folder that is unnamed or absent.
// Listing also removes the temporary files that interrupted saves left in the folder
// (PresetFile::removeLeftoverTemporaries).
std::vector<PresetEntry> list (const juce::File& folder, Bounds bounds = {});

// The entry's bytes: those kept by the list, else the file read now with the same checks.
// Nothing when the file is gone or is no longer a regular file.
std::optional<PresetFile::Contents> contentsOf (const PresetEntry& entry);
} // namespace UserPresetList
