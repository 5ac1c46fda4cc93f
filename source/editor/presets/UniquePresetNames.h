#pragma once

#include "editor/presets/PresetEntry.h"

#include <vector>

// Gives every entry of the preset list a name no other entry shows, so that the menu's tick, the
// arrows, the name published with the session and SAVE each lead to one entry (and at most one
// file).
namespace UniquePresetNames
{
// Walks the list in order. Factory names stay as they are. A user entry keeps its name unless an
// earlier entry shows it already; it then gets the first suffix " (2)", " (3)", ... that no entry
// shows and no entry would show by its own name, so a file really named "x (2)" keeps that name.
// One exception, from the preset rules: a user preset whose file is named exactly like a factory
// preset keeps that name and ticks along with it. That shares no file: a factory entry has none,
// and SAVE goes by the selected entry.
void assign (std::vector<PresetEntry>& presets);
} // namespace UniquePresetNames
