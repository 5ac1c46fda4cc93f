#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/MeterState.h"
#include "editor/presets/PresetEntry.h"
#include "editor/presets/UserPresetLoader.h"
#include "editor/toolbar/OwnedMenus.h"
#include "editor/toolbar/ToolbarIconButtons.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MirovelChannelProcessor;

// The strip along the top of the plug-in window. Its left group browses, applies and saves
// presets (or, while a name is typed, shows the name editor with OK and X); its right group
// assigns the instance's analog channel, resets all parameters, toggles the editor's compact view
// and opens the options menu. Message thread only.
class TalvoToolbar : public juce::Component
{
public:
    TalvoToolbar (juce::AudioProcessorValueTreeState& parameters, MirovelChannelProcessor& processor,
                  std::shared_ptr<MeterState> meterState);
    ~TalvoToolbar() override;

    // Called with a scale in percent when one is chosen in the options menu.
    std::function<void (int)> onUiScale;
    // Called when the advanced-mode button is clicked.
    std::function<void()> onAdvancedToggle;

    // Mirrors the editor's compact-view flag on the advanced-mode button.
    void setAdvancedActive (bool active);

    // Channel assignment. Every write is one host gesture; the channel is held within 1 .. 72
    // (1 .. 71 for a stereo instance) without wrapping, and the label follows.
    void setChannel (int channel);
    void stepChannel (int delta);
    void assignRandomChannel();
    void assignAutoChannel();
    void refreshChannelLabel();
    bool isStereo() const noexcept;

    // The options menu: built from the current values with the options button's look-and-feel,
    // shown asynchronously. The callback reaches the toolbar only while it exists.
    void showOptionsMenu();
    juce::PopupMenu createOptionsMenu();
    static std::function<void (int)> makeOptionsMenuCallback (TalvoToolbar& toolbar);
    void handleOptionsMenuResult (int itemId);
    // Sets a choice parameter to an index (snapped into its range) as one host gesture; an ID that
    // names no choice parameter is ignored.
    void setChoiceParameter (const juce::String& paramID, int index);

    // Closes the menus this toolbar opened that are still open, and no other window's.
    void dismissMenus();

    // Preset naming: switches the left group between the preset controls and the name editor.
    void beginPresetNaming();
    void endPresetNaming();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

protected:
    juce::AudioProcessorValueTreeState& parameters;
    MirovelChannelProcessor& processor;

    juce::TextButton presetPrevButton;
    juce::TextButton presetNextButton;
    juce::TextButton presetButton;
    juce::TextButton saveButton;
    juce::TextButton saveAsButton;
    juce::TextButton resetButton;
    juce::TextButton channelDownButton;
    juce::TextButton channelUpButton;
    juce::TextButton randomButton;
    juce::TextButton autoButton;
    juce::Label channelLabel;
    MenuButton optionsButton;
    AdvancedButton advancedButton;

public:
    std::shared_ptr<MeterState> meterState;
    // Whether the instance was stereo when the editor's timer last looked; the editor's timer
    // reads and writes it.
    bool stereoSeen = false;
    // The channel number channelLabel shows.
    int shownChannel = 0;

protected:
    // The box the preset name is typed into, made when naming begins (or when asked for) and let
    // go after it ends: a JUCE 7 text editor listens to the mouse everywhere, which keeps JUCE
    // asking the X server for the pointer ten times a second for as long as one exists.
    juce::TextEditor& nameEditor();
    bool hasNameEditor() const noexcept { return nameEditorBox != nullptr; }
    std::unique_ptr<juce::TextEditor> nameEditorBox;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
    // Why the last preset action did not do what it was asked: a preset not applied, a name not
    // saved. Beside the preset name, or beside the name editor while naming.
    juce::Label messageLine;
    // The name editor's text when the message was shown; an edit that changes it clears the message.
    juce::String messageAppliesTo;
    bool namingMode = false;

    std::vector<PresetEntry> presets;
    std::map<int, int> menuIdToIndex; // preset menu item ID -> index into presets
    int currentIndex = -1;            // -1: no entry selected
    juce::String currentName;

public:
    // The editor's scale in percent; the editor keeps it current, the options menu ticks it.
    int uiScale = 100;

protected:
    // Preset operations.
    // Every result but `saved` leaves the old file, the selection and the name as they were, and
    // says why on the message line.
    enum class SaveResult
    {
        saved,
        nameRefused,    // not a plain file name: nothing was written
        folderUnusable, // no preset folder, or it cannot be created
        wouldNotReload, // the file would be refused when loaded again
        writeFailed     // the file could not be written
    };

    void rebuildPresetList();
    juce::PopupMenu createPresetMenu();
    void showPresetMenu();
    static std::function<void (int)> makePresetMenuCallback (TalvoToolbar& toolbar);
    void handlePresetMenuResult (int itemId);
    void applyPreviousPreset();
    void applyNextPreset();
    void applyPresetEntry (int index);
    void keepSessionParameters (juce::ValueTree& tree);
    void publishPresetName();
    void resetAllParameters();
    void saveCurrentPreset();
    void commitPresetName();
    SaveResult savePresetFile (const juce::String& name);
    void showMessage (const juce::String& message);
    void clearMessage();

private:
    // A menu's result handed to `handler` on the toolbar while it still exists, else dropped: a
    // menu may close after the toolbar (and the editor) are gone.
    static std::function<void (int)> makeMenuCallback (TalvoToolbar& toolbar, void (TalvoToolbar::*handler) (int));

    void addToolbarButton (juce::TextButton& button, const juce::String& text, std::function<void()> onClick,
                           bool isCompact);
    int currentChannel() const;
    void layOutRightGroup (juce::Rectangle<int>& area);
    void layOutPresetGroup (juce::Rectangle<int>& area);
    void layOutNamingGroup (juce::Rectangle<int>& area);
    int messageWidthWithin (juce::Rectangle<int> slot);
    void refreshPresetButtonText();

    bool userPresetLoads (const PresetEntry& entry);
    bool savesOverSelectedFile();
    UserPresetLoader::Outcome applyUserPreset (const PresetEntry& entry);
    void applyFactoryPreset (int factoryIndex);
    void setToDefaults (const std::function<bool (const juce::String& paramID)>& keep);
    SaveResult refuseSave (SaveResult result, const juce::String& name, const juce::String& message,
                           const juce::String& detail);

    // The menus this toolbar opened. Last, so it goes first and closes them while the buttons
    // they hang from still exist.
    OwnedMenus menus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoToolbar)
};
