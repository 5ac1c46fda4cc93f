#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/presets/PresetEntry.h"

#include <map>
#include <vector>

// The preset menu and the arrows' stepping, built from the toolbar's preset list alone.
namespace PresetMenu
{
// One sub-menu per factory category in order of first appearance, then, when there are user
// presets, a separator and the sub-menu "User". Item IDs count from 1 across the whole menu in
// that order; an item is ticked when its name is `currentName`. A name wider than
// PresetDisplayName::maxMenuWidth in the menu font is shown shortened. `menuIdToIndex` is cleared and
// then maps every item ID to its index in `presets`. The menu and every sub-menu get
// `lookAndFeel`.
juce::PopupMenu build (const std::vector<PresetEntry>& presets, const juce::String& currentName,
                       std::map<int, int>& menuIdToIndex, juce::LookAndFeel* lookAndFeel);

// The index the "<" (step -1) or ">" (step +1) arrow applies: entry 0 when nothing is selected,
// else the neighbour, wrapping around at both ends; -1 when the list is empty.
int steppedIndex (int currentIndex, int numEntries, int step) noexcept;
} // namespace PresetMenu
