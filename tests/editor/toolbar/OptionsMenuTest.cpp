/*
 * Exercises the toolbar's options popup, from building the menu through handling the chosen item.
 * Item ids come in blocks, one per choice parameter plus the UI scale: 20 to 22 vuCalibration, 31
 * to 35 scale, 40 to 43 osRealtime, 50 to 54 osOffline, 60 and 61 compDetect, 65 and 66
 * compTopology, 70 to 73 compLookAhead, 80 and 81 bloomEngine, and 90 and 91 osPhase. Ids 3, 10
 * and 99 are disabled information lines. handleOptionsMenuResult turns a choice-parameter id into
 * one gesture on that parameter, and a scale id into an onUiScale call. The callback from
 * makeOptionsMenuCallback must do nothing once the toolbar is gone.
 */
#include <gtest/gtest.h>

#include "editor/toolbar/OptionsMenu.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <map>
#include <set>
#include <string>

namespace
{
using Recorder = ParameterEventRecorder;

// Tick and enabled state of one leaf item.
struct ItemState
{
    bool ticked;
    bool enabled;
};

// Every choosable or informational item, sub-menus searched.
std::map<int, ItemState> itemsById (const juce::PopupMenu& menu)
{
    std::map<int, ItemState> items;

    // The true flag makes the iterator descend into sub-menus. Sub-menu headers and separators are
    // skipped, so the map keeps only leaf items keyed by id.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator && item.subMenu == nullptr)
            items[item.itemID] = { item.isTicked, item.isEnabled };
    }

    return items;
}

// Number of choices of a choice parameter, used to pick a different starting index before each
// write.
int choiceCount (ToolbarRig& rig, const char* paramID)
{
    return dynamic_cast<juce::AudioParameterChoice&> (*rig.harness.processor.apvts.getParameter (paramID))
        .choices.size();
}
} // namespace

TEST (OptionsMenu, ShowsEveryEntryInOrderWithTheLatencyTheProcessorReports)
{
    ToolbarRig rig;
    // The latency line must print the value the processor reports.
    rig.harness.processor.setLatencySamples (64);

    // One line per item, in the menu's own order: id, text, [x] when ticked, [disabled] when
    // disabled. Sub-menu headers start with "> ", their items are indented, and "---" marks a
    // separator.
    const std::vector<std::string> expected = {
        "10 Mirovel Channel  1.1.1 [disabled]",
        "---",
        "> VU calibration",
        "  20 0 VU = -18 dBFS [x]",
        "  21 0 VU = -20 dBFS",
        "  22 0 VU = -14 dBFS",
        "> UI scale",
        "  31 100 % [x]",
        "  32 125 %",
        "  33 150 %",
        "  34 175 %",
        "  35 200 %",
        "---",
        "> Comp detector",
        "  60 RMS (default) [x]",
        "  61 Peak",
        "> Comp topology",
        "  65 Feed-Forward (default) [x]",
        "  66 Feedback",
        "> Look-Ahead (detection)",
        "  70 Off (default) [x]",
        "  71 5 ms",
        "  72 10 ms",
        "  73 20 ms",
        "> Bloom engine",
        "  80 Iron [x]",
        "  81 Satin",
        "> Oversampling (Realtime)",
        "  40 Off",
        "  41 2x [x]",
        "  42 4x",
        "  43 8x",
        "> Oversampling (Offline)",
        "  50 Same as Realtime [x]",
        "  51 Off",
        "  52 2x",
        "  53 4x",
        "  54 8x",
        "> Oversampling phase",
        "  90 Phase: Minimum (default) [x]",
        "  91 Phase: Linear",
        "3 Latency: 64 smp [disabled]",
    };

    EXPECT_EQ (describeMenu (rig.toolbar->createOptionsMenu()), expected);
}

TEST (OptionsMenu, LatencyLineIsTakenWhenTheMenuIsBuilt)
{
    ToolbarRig rig;
    rig.harness.processor.setLatencySamples (1234);
    const auto menu = rig.toolbar->createOptionsMenu();

    // Changed after the first menu is built, so the first menu keeps 1234 and only a new menu
    // shows 7.
    rig.harness.processor.setLatencySamples (7);

    EXPECT_EQ (describeMenu (menu).back(), "3 Latency: 1234 smp [disabled]");
    EXPECT_EQ (describeMenu (rig.toolbar->createOptionsMenu()).back(), "3 Latency: 7 smp [disabled]");
}

TEST (OptionsMenu, TicksFollowTheParametersAndTheEditorScale)
{
    struct Case
    {
        std::map<std::string, int> indices;
        int uiScale;
        std::set<int> ticked;
    };

    // With no parameters set and a 100 % scale, the defaults are ticked, including 2x realtime
    // oversampling (41) and "Same as Realtime" offline (50).
    const Case cases[] = {
        { {}, 100, { 20, 31, 60, 65, 70, 80, 41, 50, 90 } },
        { { { "vuCalibration", 2 },
            { "compDetect", 1 },
            { "compTopology", 1 },
            { "compLookAhead", 3 },
            { "bloomEngine", 1 },
            { "osRealtime", 3 },
            { "osOffline", 4 },
            { "osPhase", 1 } },
          175,
          { 22, 34, 61, 66, 73, 81, 43, 54, 91 } },
        // A scale that is none of the five ticks no scale item.
        { { { "vuCalibration", 1 }, { "osRealtime", 0 }, { "osOffline", 1 }, { "compLookAhead", 1 } },
          110,
          { 21, 60, 65, 71, 80, 40, 51, 90 } },
        { { { "osRealtime", 2 }, { "osOffline", 3 }, { "compLookAhead", 2 } },
          200,
          { 20, 35, 60, 65, 72, 80, 42, 53, 90 } },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        for (const auto& [id, index] : c.indices)
            rig.harness.set (id.c_str(), static_cast<float> (index));
        // uiScale is set directly because scale ticks follow the editor's value, not a parameter.
        rig.toolbar->uiScale = c.uiScale;

        const auto items = itemsById (rig.toolbar->createOptionsMenu());
        // compTopology index 1 is Feedback, the only case that adds the note with id 99.
        const auto feedback = c.indices.count ("compTopology") != 0 && c.indices.at ("compTopology") == 1;

        std::set<int> ticked;
        for (const auto& [id, state] : items)
        {
            if (state.ticked)
                ticked.insert (id);

            // Only the title (10), the latency (3) and the Feedback note (99) are disabled.
            const bool informational = id == 3 || id == 10 || id == 99;
            EXPECT_EQ (state.enabled, ! informational) << id;
        }

        EXPECT_EQ (ticked, c.ticked);
        EXPECT_EQ (items.count (99), feedback ? 1u : 0u);
        // The choice count is 3+5+2+2+4+2+4+5+2.
        EXPECT_EQ (items.size(), feedback ? 32u : 31u); // 29 choices, title and latency (and the note)
    }
}

TEST (OptionsMenu, FeedbackModeHeadsTheLookAheadChoicesWithADisabledNote)
{
    ToolbarRig rig;
    rig.harness.set ("compTopology", 1.0f);
    rig.harness.set ("compLookAhead", 2.0f);

    const auto lines = describeMenu (rig.toolbar->createOptionsMenu());
    // The header of the Look-Ahead sub-menu, from which the expected run of lines is compared.
    const auto start = std::find (lines.begin(), lines.end(), "> Look-Ahead (detection)");
    ASSERT_NE (start, lines.end());

    const std::vector<std::string> expected = {
        "> Look-Ahead (detection)",
        "  99 Inactive in Feedback mode [disabled]",
        "  ---",
        "  70 Off (default)",
        "  71 5 ms",
        "  72 10 ms [x]",
        "  73 20 ms",
        "> Bloom engine",
    };

    EXPECT_EQ (std::vector<std::string> (start, start + static_cast<long> (expected.size())), expected);

    // The choices still work in Feedback mode.
    rig.toolbar->handleOptionsMenuResult (73);
    // Item 73 is the fourth look-ahead choice, index 3.
    EXPECT_EQ (rig.harness.get ("compLookAhead"), 3.0f);
}

TEST (OptionsMenu, EachChoiceSetsItsParameterAsOneGesture)
{
    struct Case
    {
        int itemId;
        const char* paramID;
        int index;
    };

    const Case cases[] = {
        { 20, "vuCalibration", 0 }, { 21, "vuCalibration", 1 }, { 22, "vuCalibration", 2 }, { 40, "osRealtime", 0 },
        { 41, "osRealtime", 1 },    { 42, "osRealtime", 2 },    { 43, "osRealtime", 3 },    { 50, "osOffline", 0 },
        { 51, "osOffline", 1 },     { 52, "osOffline", 2 },     { 53, "osOffline", 3 },     { 54, "osOffline", 4 },
        { 90, "osPhase", 0 },       { 91, "osPhase", 1 },       { 60, "compDetect", 0 },    { 61, "compDetect", 1 },
        { 65, "compTopology", 0 },  { 66, "compTopology", 1 },  { 70, "compLookAhead", 0 }, { 71, "compLookAhead", 1 },
        { 72, "compLookAhead", 2 }, { 73, "compLookAhead", 3 }, { 80, "bloomEngine", 0 },   { 81, "bloomEngine", 1 },
    };

    ToolbarRig rig;
    auto& apvts = rig.harness.processor.apvts;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        // Start from another choice so the write is seen to land.
        rig.harness.set (c.paramID, static_cast<float> ((c.index + 1) % choiceCount (rig, c.paramID)));
        // Created after the starting write, so only the menu choice's events are recorded.
        Recorder recorder (rig.harness.processor);

        rig.toolbar->handleOptionsMenuResult (c.itemId);

        const auto normalised = apvts.getParameter (c.paramID)->convertTo0to1 (static_cast<float> (c.index));
        EXPECT_EQ (recorder.events, Recorder::gesture (rig.indexOf (c.paramID), normalised));
        EXPECT_EQ (rig.harness.get (c.paramID), static_cast<float> (c.index));
    }
}

TEST (OptionsMenu, ChoosingTheTickedItemSetsTheSameValueAgain)
{
    ToolbarRig rig;
    Recorder recorder (rig.harness.processor);

    rig.toolbar->handleOptionsMenuResult (65); // Feed-Forward, the default

    // compTopology already holds index 0, so this gesture sets the same normalised 0 again.
    EXPECT_EQ (recorder.events, Recorder::gesture (rig.indexOf ("compTopology"), 0.0f));
}

TEST (OptionsMenu, ScaleItemsCallTheEditorAndTouchNoParameter)
{
    ToolbarRig rig;
    rig.toolbar->uiScale = 125;
    std::vector<int> requested;
    rig.toolbar->onUiScale = [&requested] (int percent) { requested.push_back (percent); };
    Recorder recorder (rig.harness.processor);

    // Ids 31 to 35 ask for 100 to 200 % in steps of 25.
    for (int id = 31; id <= 35; ++id)
        rig.toolbar->handleOptionsMenuResult (id);

    EXPECT_EQ (requested, (std::vector<int> { 100, 125, 150, 175, 200 }));
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (rig.toolbar->uiScale, 125); // the editor updates it

    rig.toolbar->onUiScale = nullptr;
    // With no onUiScale set, a scale id must neither call anything nor write a parameter.
    rig.toolbar->handleOptionsMenuResult (33); // no editor listening: nothing happens
    EXPECT_TRUE (recorder.events.empty());
}

TEST (OptionsMenu, DismissalInformationLinesAndUnknownIdsChangeNothing)
{
    ToolbarRig rig;
    int scaleCalls = 0;
    rig.toolbar->onUiScale = [&scaleCalls] (int) { ++scaleCalls; };
    Recorder recorder (rig.harness.processor);

    // 0 is a dismissed menu, and 3, 10 and 99 are information lines. The rest fall just outside or
    // between the id blocks, plus a negative id and a large one.
    for (const int id :
         { 0, 3, 10, 99, 19, 23, 30, 36, 39, 44, 49, 55, 59, 62, 64, 67, 69, 74, 79, 82, 89, 92, -1, 1000 })
        rig.toolbar->handleOptionsMenuResult (id);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (scaleCalls, 0);
}

TEST (OptionsMenu, SetChoiceParameterSnapsTheIndexAndIgnoresWhatIsNoChoice)
{
    ToolbarRig rig;
    Recorder recorder (rig.harness.processor);

    rig.toolbar->setChoiceParameter ("analogChannel", 3); // a float parameter
    rig.toolbar->setChoiceParameter ("bypass", 1);        // a bool parameter
    rig.toolbar->setChoiceParameter ("noSuchParameter", 1);
    EXPECT_TRUE (recorder.events.empty());

    // compDetect has two choices, so 7 snaps to index 1, and -3 snaps osOffline to 0.
    rig.toolbar->setChoiceParameter ("compDetect", 7);
    EXPECT_EQ (rig.harness.get ("compDetect"), 1.0f);
    rig.toolbar->setChoiceParameter ("osOffline", -3);
    EXPECT_EQ (rig.harness.get ("osOffline"), 0.0f);
    // Only the two choice writes record events; the three rejected names record none.
    EXPECT_EQ (recorder.events.size(), 6u);
}

TEST (OptionsMenu, TheMenuCallbackReachesTheToolbarWhileItExists)
{
    ToolbarRig rig;
    const auto callback = TalvoToolbar::makeOptionsMenuCallback (*rig.toolbar);

    // Id 21 is the second VU calibration choice, index 1.
    callback (21);

    EXPECT_EQ (rig.harness.get ("vuCalibration"), 1.0f);
}

TEST (OptionsMenu, AChoiceAfterTheToolbarIsGoneChangesNothing)
{
    ToolbarRig rig;
    int scaleCalls = 0;

    // The editor owns the toolbar; closing it deletes both while the menu may still be open.
    auto editor = std::make_unique<juce::Component>();
    auto toolbar = std::make_unique<TalvoToolbar> (rig.harness.processor.apvts, rig.harness.processor,
                                                   rig.harness.processor.meterState);
    editor->addAndMakeVisible (*toolbar);
    toolbar->onUiScale = [&scaleCalls] (int) { ++scaleCalls; };
    // The callback is made while the toolbar exists; both the toolbar and its parent are then
    // deleted before any choice arrives.
    const auto callback = TalvoToolbar::makeOptionsMenuCallback (*toolbar);

    toolbar.reset();
    editor.reset();
    Recorder recorder (rig.harness.processor);

    for (const int id : { 20, 22, 33, 43, 54, 61, 66, 73, 81, 91, 0 })
        callback (id);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (scaleCalls, 0);
    // vuCalibration stays at its default index 0 although ids 20 and 22 were sent.
    EXPECT_EQ (rig.harness.get ("vuCalibration"), 0.0f);
}
