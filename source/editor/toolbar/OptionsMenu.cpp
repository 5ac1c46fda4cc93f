/*
 * Builds the toolbar's options menu and maps a chosen item back to its setting. readSettings
 * gathers the current values, build turns them into sub-menus whose item IDs come from
 * choiceGroups and the scale constants, and findChoiceGroup and scaleForItem decode a returned ID.
 */
#include "editor/toolbar/OptionsMenu.h"

#include <initializer_list>
#include <string_view>

namespace OptionsMenu
{
namespace
{
// Matches by the text of the ID, since string_view compares contents rather than pointers. An
// unknown ID asserts in debug builds and falls back to the first group, so the caller always gets
// a reference.
const ChoiceGroup& groupFor (std::string_view paramID) noexcept
{
    for (const auto& group : choiceGroups)
        if (paramID == group.paramID)
            return group;

    jassertfalse;
    return choiceGroups.front();
}

// A sub-menu with one item per choice text, IDs counted from the group's first ID, the item of
// the selected index ticked.
juce::PopupMenu makeChoiceMenu (std::string_view paramID, int selectedIndex, std::initializer_list<const char*> texts)
{
    const auto& group = groupFor (paramID);
    // An item past numChoices would lie outside the group's ID range, so findChoiceGroup would not
    // map it back.
    jassert (group.numChoices == static_cast<int> (texts.size()));

    juce::PopupMenu menu;
    int index = 0;

    for (const auto* text : texts)
    {
        // With osOffline at 50, index 2 ("2x") gets ID 52. A selectedIndex of -1 ticks nothing.
        menu.addItem (group.firstItemId + index, text, true, index == selectedIndex);
        ++index;
    }

    return menu;
}

juce::PopupMenu makeScaleMenu (int uiScale)
{
    juce::PopupMenu menu;

    // Only an exact match ticks: a uiScale of 150 ticks ID 33, and a scale outside the list ticks
    // none.
    for (size_t i = 0; i < scalePercents.size(); ++i)
        menu.addItem (firstScaleItemId + static_cast<int> (i), juce::String (scalePercents[i]) + " %", true,
                      scalePercents[i] == uiScale);

    return menu;
}

// The look-ahead choices stay selectable in Feedback mode, where the detector does not use them;
// the menu says so above them.
juce::PopupMenu makeLookAheadMenu (int selectedIndex, bool feedback)
{
    auto choices = makeChoiceMenu (ParamIds::compLookAhead, selectedIndex,
                                   { "Off (default)", "5 ms", "10 ms", "20 ms" });

    // In Feedback mode the items are copied into a new menu under a disabled notice, keeping their
    // IDs and ticks.
    if (! feedback)
        return choices;

    juce::PopupMenu menu;
    menu.addItem (lookAheadInactiveItemId, "Inactive in Feedback mode", false, false);
    menu.addSeparator();

    for (juce::PopupMenu::MenuItemIterator it (choices); it.next();)
        menu.addItem (it.getItem());

    return menu;
}

int selectedIndex (const juce::AudioProcessorValueTreeState& parameters, const char* paramID)
{
    // The raw value is a float holding the choice index, hence the rounding. A parameter missing
    // from the tree yields -1, which ticks nothing.
    if (const auto* value = parameters.getRawParameterValue (paramID))
        return juce::roundToInt (value->load());

    return -1;
}
} // namespace

// IDs 50 to 54 give the osOffline group. IDs 3, 10, 31 to 35 and 99 lie in no group and give
// nullptr.
const ChoiceGroup* findChoiceGroup (int itemId) noexcept
{
    for (const auto& group : choiceGroups)
        if (itemId >= group.firstItemId && itemId < group.firstItemId + group.numChoices)
            return &group;

    return nullptr;
}

int scaleForItem (int itemId) noexcept
{
    // ID 31 gives 100 and ID 35 gives 200. Anything outside 31 to 35 gives 0.
    const auto i = itemId - firstScaleItemId;

    if (i < 0 || i >= static_cast<int> (scalePercents.size()))
        return 0;

    return scalePercents[static_cast<size_t> (i)];
}

Settings readSettings (const juce::AudioProcessorValueTreeState& parameters, const juce::AudioProcessor& processor,
                       int uiScale)
{
    Settings settings;
    settings.vuCalibration = selectedIndex (parameters, ParamIds::vuCalibration);
    settings.uiScale = uiScale;
    settings.compDetect = selectedIndex (parameters, ParamIds::compDetect);
    settings.compTopology = selectedIndex (parameters, ParamIds::compTopology);
    settings.compLookAhead = selectedIndex (parameters, ParamIds::compLookAhead);
    settings.bloomEngine = selectedIndex (parameters, ParamIds::bloomEngine);
    settings.osRealtime = selectedIndex (parameters, ParamIds::osRealtime);
    settings.osOffline = selectedIndex (parameters, ParamIds::osOffline);
    settings.osPhase = selectedIndex (parameters, ParamIds::osPhase);
    // The latency comes from the processor itself rather than from the parameter tree.
    settings.latencySamples = processor.getLatencySamples();
    return settings;
}

juce::PopupMenu build (const Settings& settings)
{
    juce::PopupMenu menu;

    menu.addItem (titleItemId, juce::String (JucePlugin_Name) + "  " + JucePlugin_VersionString, false, false);
    menu.addSeparator();

    menu.addSubMenu ("VU calibration", makeChoiceMenu (ParamIds::vuCalibration, settings.vuCalibration,
                                                       { "0 VU = -18 dBFS", "0 VU = -20 dBFS", "0 VU = -14 dBFS" }));
    menu.addSubMenu ("UI scale", makeScaleMenu (settings.uiScale));
    menu.addSeparator();

    menu.addSubMenu ("Comp detector",
                     makeChoiceMenu (ParamIds::compDetect, settings.compDetect, { "RMS (default)", "Peak" }));
    menu.addSubMenu ("Comp topology", makeChoiceMenu (ParamIds::compTopology, settings.compTopology,
                                                      { "Feed-Forward (default)", "Feedback" }));
    // Topology index 1 is the "Feedback" choice listed just above, which switches the look-ahead
    // menu to its annotated form.
    menu.addSubMenu ("Look-Ahead (detection)", makeLookAheadMenu (settings.compLookAhead, settings.compTopology == 1));
    menu.addSubMenu ("Bloom engine", makeChoiceMenu (ParamIds::bloomEngine, settings.bloomEngine, { "Iron", "Satin" }));
    menu.addSubMenu ("Oversampling (Realtime)",
                     makeChoiceMenu (ParamIds::osRealtime, settings.osRealtime, { "Off", "2x", "4x", "8x" }));
    menu.addSubMenu ("Oversampling (Offline)", makeChoiceMenu (ParamIds::osOffline, settings.osOffline,
                                                               { "Same as Realtime", "Off", "2x", "4x", "8x" }));
    menu.addSubMenu ("Oversampling phase", makeChoiceMenu (ParamIds::osPhase, settings.osPhase,
                                                           { "Phase: Minimum (default)", "Phase: Linear" }));

    // A disabled line that only reports the latency read when the settings were gathered.
    menu.addItem (latencyItemId, "Latency: " + juce::String (settings.latencySamples) + " smp", false, false);
    return menu;
}
} // namespace OptionsMenu
