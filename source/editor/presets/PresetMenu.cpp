/*
 * Builds the preset popup menu from the preset list and computes which entry the arrow buttons
 * move to. build puts the factory categories first, then the "User" sub-menu. Item IDs are derived
 * from the size of menuIdToIndex, so that map serves as both the ID counter and the lookup from a
 * chosen item back to its index in the list. steppedIndex is plain wrap-around arithmetic on the
 * list's length.
 */
#include "editor/presets/PresetMenu.h"

#include "editor/presets/PresetDisplayName.h"

#include <algorithm>

namespace PresetMenu
{
namespace
{
// Adds the entries that `belongs` picks, in list order, to a sub-menu named `title`.
template <typename Predicate>
void addSubMenu (juce::PopupMenu& menu, const juce::String& title, const std::vector<PresetEntry>& presets,
                 const juce::String& currentName, std::map<int, int>& menuIdToIndex, juce::LookAndFeel* lookAndFeel,
                 Predicate belongs)
{
    juce::PopupMenu subMenu;
    subMenu.setLookAndFeel (lookAndFeel);
    // This is the font the item widths are measured in, so elision matches what the menu draws.
    const auto font =
        (lookAndFeel != nullptr ? *lookAndFeel : juce::LookAndFeel::getDefaultLookAndFeel()).getPopupMenuFont();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (! belongs (presets[i]))
            continue;

        // Each item adds one key, so IDs run 1, 2, 3… across all sub-menus; this depends on build
        // clearing the map first.
        const auto itemId = static_cast<int> (menuIdToIndex.size()) + 1;
        const auto shown = PresetDisplayName::elided (presets[i].name, font, PresetDisplayName::maxMenuWidth);
        // The tick compares the full name, not the shortened one shown.
        subMenu.addItem (itemId, shown, true, presets[i].name == currentName);
        // The map stores the entry's position in `presets`, not its position within the sub-menu.
        menuIdToIndex[itemId] = static_cast<int> (i);
    }

    menu.addSubMenu (title, subMenu);
}

juce::StringArray factoryCategories (const std::vector<PresetEntry>& presets)
{
    juce::StringArray categories;

    for (const auto& entry : presets)
        if (! entry.isUser)
            categories.addIfNotAlreadyThere (entry.category);

    return categories;
}
} // namespace

juce::PopupMenu build (const std::vector<PresetEntry>& presets, const juce::String& currentName,
                       std::map<int, int>& menuIdToIndex, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    // Must come before any item is added, since IDs are taken from the map's size.
    menuIdToIndex.clear();

    for (const auto& category : factoryCategories (presets))
        addSubMenu (menu, category, presets, currentName, menuIdToIndex, lookAndFeel,
                    [&category] (const PresetEntry& entry) { return ! entry.isUser && entry.category == category; });

    // Without user entries, no separator and no empty "User" sub-menu are added.
    const auto hasUserEntries = std::any_of (presets.begin(), presets.end(),
                                             [] (const PresetEntry& entry) { return entry.isUser; });

    if (hasUserEntries)
    {
        menu.addSeparator();
        addSubMenu (menu, "User", presets, currentName, menuIdToIndex, lookAndFeel,
                    [] (const PresetEntry& entry) { return entry.isUser; });
    }

    return menu;
}

int steppedIndex (int currentIndex, int numEntries, int step) noexcept
{
    if (numEntries <= 0)
        return -1;

    // An index outside the list counts as nothing selected.
    if (currentIndex < 0 || currentIndex >= numEntries)
        return 0;

    // Adding numEntries keeps the sum non-negative for step -1. With 5 entries, stepping back from
    // 0 gives (5+0-1)%5 = 4, and stepping forward from 4 gives (5+4+1)%5 = 0.
    return (numEntries + currentIndex + step) % numEntries;
}
} // namespace PresetMenu
