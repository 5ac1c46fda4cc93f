/*
 * Tests the toolbar's preset menu through ToolbarRig. createPresetMenu lists the factory presets
 * in category submenus with IDs 1 to 31, followed by a separator and the user presets with the IDs
 * after that. It also fills menuIdToIndex, which handlePresetMenuResult uses to map a chosen ID
 * back to an entry in presets. The previous and next buttons move currentIndex through the list
 * and wrap at either end.
 */
#include <gtest/gtest.h>

#include "editor/presets/PresetMenu.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <string>
#include <vector>

namespace
{

// The expected rendering: "> " opens a submenu, indented lines are items with their IDs, and "[x]"
// marks a ticked item.
const std::vector<std::string> factoryMenu {
    "> Basic",
    "  1 Init",
    "  2 Transformer Glue",
    "> Vocals",
    "  3 Lead Vocal",
    "  4 Vocal Sparkle",
    "  5 Male Vocal Body",
    "  6 Rap Vocal",
    "  7 Backing Vocals",
    "  8 Spoken Word",
    "> Drums",
    "  9 Kick",
    "  10 Snare",
    "  11 Overheads",
    "  12 Drum Bus",
    "  13 Room Mics",
    "  14 Toms",
    "> Bass",
    "  15 Bass DI",
    "  16 Bass Amp",
    "  17 Sub Bass",
    "> Guitar",
    "  18 Electric Guitar",
    "  19 Acoustic Guitar",
    "> Keys",
    "  20 Grand Piano",
    "  21 Synth",
    "  22 Strings",
    "  23 Brass",
    "> Bus",
    "  24 Mix Bus",
    "  25 Master Sheen",
    "  26 Wide Mix",
    "  27 Mastering Polish",
    "> Utility",
    "  28 Clean Pre",
    "  29 Heavy Iron",
    "  30 Air Lift",
    "> FX",
    "  31 Lo-Fi Colour",
};
} // namespace

TEST (PresetMenu, WithoutUserFilesNineCategoriesHoldTheFactoryPresetsWithIdsOneToThirtyOne)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;

    // With no user files, presets holds exactly the 31 factory entries.
    EXPECT_EQ (t.presets.size(), 31u);
    EXPECT_EQ (describeMenu (t.createPresetMenu()), factoryMenu);

    ASSERT_EQ (t.menuIdToIndex.size(), 31u);
    for (const auto& [itemId, index] : t.menuIdToIndex)
    {
        ASSERT_GE (index, 0);
        ASSERT_LT (index, 31);
        // Each factory entry's factoryIndex equals its position, so factory IDs map to presets in
        // table order.
        EXPECT_EQ (t.presets[static_cast<size_t> (index)].factoryIndex, index);
    }
}

TEST (PresetMenu, UserPresetsFollowASeparatorSortedByNameAndTicksFollowTheCurrentName)
{
    ToolbarRig rig;
    // The names are written out of order, and one of them matches a factory name, so both the
    // sorting and the ticking can be checked.
    for (const auto* name : { "c 10", "b", "Init", "A", "c 9" })
        rig.user.writePreset (name, std::string ("<PARAMS/>"));

    auto& t = *rig.toolbar;
    t.rebuildPresetList();
    t.currentName = "Init";

    auto expected = factoryMenu;
    // Both entries named Init are ticked, the factory one and the user one, since the tick follows
    // currentName.
    expected[1] = "  1 Init [x]";
    // User items sort as A, b, c 9, c 10, Init: case is ignored, and numbers compare by value, so
    // 9 comes before 10.
    for (const auto* line : { "---", "> User", "  32 A", "  33 b", "  34 c 9", "  35 c 10", "  36 Init [x]" })
        expected.push_back (line);

    const auto menu = t.createPresetMenu();
    EXPECT_EQ (describeMenu (menu), expected);

    // Every item leads to the entry it names.
    ASSERT_EQ (t.menuIdToIndex.size(), 36u);
    // Passing true makes the iterator descend into submenus, so every item in every category is
    // visited.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.subMenu != nullptr)
            continue;

        const auto& entry = t.presets[static_cast<size_t> (t.menuIdToIndex.at (item.itemID))];
        EXPECT_EQ (entry.name, item.text);
        // IDs above 31 are exactly the user entries.
        EXPECT_EQ (entry.isUser, item.itemID > 31);
    }
}

TEST (PresetMenu, AChosenItemAppliesItsEntryAndNothingElseDoes)
{
    ToolbarRig rig;
    rig.user.writePreset ("Init", std::string ("<PARAMS/>"));
    auto& t = *rig.toolbar;
    t.rebuildPresetList();
    t.createPresetMenu();

    // None of these IDs names an entry: 0, -1, and 33 or 1000 beyond the 32 entries here.
    // currentIndex stays -1 for each.
    for (const int ignored : { 0, -1, 33, 1000 })
    {
        t.handlePresetMenuResult (ignored);
        EXPECT_EQ (t.currentIndex, -1) << ignored;
    }

    // ID 32 is the single user preset named Init, not the factory Init.
    t.handlePresetMenuResult (32);
    EXPECT_EQ (t.currentIndex, t.indexOf ("Init", true));
    EXPECT_EQ (t.presetButton.getButtonText(), "Init");

    // ID 3 is Lead Vocal, the third factory entry.
    t.handlePresetMenuResult (3);
    EXPECT_EQ (t.currentIndex, t.indexOf ("Lead Vocal", false));
    EXPECT_EQ (t.currentName, "Lead Vocal");
}

TEST (PresetMenu, AChoiceAfterTheToolbarIsGoneChangesNothing)
{
    ToolbarRig rig;
    auto toolbar = rig.makeToolbar();
    toolbar->createPresetMenu();
    // The callback is made while the toolbar exists and is called after the toolbar is destroyed.
    const auto callback = InspectableToolbar::makePresetMenuCallback (*toolbar);
    toolbar.reset();

    // Records parameter changes on the processor, so any effect of the late calls would show up
    // here.
    ParameterEventRecorder recorder (rig.harness.processor);
    for (const int id : { 1, 3, 31 })
        callback (id);

    EXPECT_TRUE (recorder.events.empty());
}

TEST (PresetMenu, ArrowsStepThroughTheListAndWrapAround)
{
    struct Case
    {
        int from;
        int step;
        int expected;
    };

    // From no selection (-1) either arrow lands on entry 0; stepping back from 0 wraps to 30, the
    // last of 31, and stepping forward from 30 wraps to 0.
    const Case cases[] = {
        { -1, -1, 0 }, { -1, +1, 0 }, { 0, -1, 30 }, { 30, +1, 0 }, { 5, +1, 6 }, { 5, -1, 4 },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;

        if (c.from >= 0)
            t.applyPresetEntry (c.from);

        (c.step < 0 ? t.presetPrevButton : t.presetNextButton).onClick();

        EXPECT_EQ (t.currentIndex, c.expected) << c.from << " " << c.step;
        EXPECT_EQ (t.currentName, t.presets[static_cast<size_t> (c.expected)].name);
    }

    // A list of zero entries gives -1 whatever the starting index or direction.
    EXPECT_EQ (PresetMenu::steppedIndex (-1, 0, +1), -1);
    EXPECT_EQ (PresetMenu::steppedIndex (3, 0, -1), -1);
    EXPECT_EQ (PresetMenu::steppedIndex (7, 5, +1), 0); // a stale index starts over
}
