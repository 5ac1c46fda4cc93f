#include "editor/presets/FactoryPresets.h"
#include "editor/presets/PresetDisplayName.h"
#include "editor/presets/PresetFile.h"
#include "editor/presets/PresetFileName.h"
#include "editor/presets/PresetMenu.h"
#include "editor/presets/PresetTree.h"
#include "editor/presets/UniquePresetNames.h"
#include "editor/presets/UserPresetFolder.h"
#include "editor/presets/UserPresetList.h"
#include "editor/presets/UserPresetLoader.h"
#include "editor/toolbar/TalvoToolbar.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"
#include "shell/SessionState.h"

#include <algorithm>
#include <cstring>

// The preset operations behind the toolbar's preset controls: the list of factory and user
// presets, the preset menu and arrows, applying, RESET, and saving under a typed name.

namespace
{
void logRejection (const juce::String& name)
{
    juce::Logger::writeToLog ("TalvoToolbar: rejected \"" + name
                              + "\" -- Preset file rejected: malformed or unsafe content.");
}

void logSaveFailure (const juce::String& name, const juce::String& detail)
{
    juce::Logger::writeToLog ("TalvoToolbar: could not save \"" + name + "\" -- " + detail);
}
} // namespace

//==============================================================================
namespace
{
// Two paths name the same file when they are the same bytes; a name that is not text may read as
// the same characters as another.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    return std::strcmp (a.getFullPathName().toRawUTF8(), b.getFullPathName().toRawUTF8()) == 0;
}

// A user entry is the same entry again when it has the same file (its shown name may have changed
// with the files around it); a factory entry when it has the same name.
bool isSameEntry (const PresetEntry& a, const PresetEntry& b)
{
    return a.isUser == b.isUser && (a.isUser ? isSameFile (a.file, b.file) : a.name == b.name);
}
} // namespace

void TalvoToolbar::rebuildPresetList()
{
    // The rebuilt list may be ordered, and its user entries named, differently.
    const auto hadSelection = currentIndex >= 0 && currentIndex < static_cast<int> (presets.size());
    PresetEntry selected; // which entry it was, without its bytes

    if (hadSelection)
    {
        const auto& was = presets[static_cast<size_t> (currentIndex)];
        selected.name = was.name;
        selected.isUser = was.isUser;
        selected.file = was.file;
    }

    presets.clear();

    const auto factory = buildFactoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
    {
        PresetEntry entry;
        entry.name = factory[i].name;
        entry.category = factory[i].category;
        entry.factoryIndex = static_cast<int> (i);
        presets.push_back (std::move (entry));
    }

    auto userEntries = UserPresetList::list (userPresetFolder());
    std::move (userEntries.begin(), userEntries.end(), std::back_inserter (presets));
    UniquePresetNames::assign (presets);

    if (! hadSelection)
        return;

    const auto found = std::find_if (presets.begin(), presets.end(),
                                     [&] (const PresetEntry& entry) { return isSameEntry (entry, selected); });

    currentIndex = found == presets.end() ? -1 : static_cast<int> (found - presets.begin());
}

//==============================================================================
juce::PopupMenu TalvoToolbar::createPresetMenu()
{
    return PresetMenu::build (presets, currentName, menuIdToIndex, &presetButton.getLookAndFeel());
}

// The menu may close after the toolbar (and the editor) are gone: the callback then finds no
// toolbar and does nothing.
void TalvoToolbar::showPresetMenu()
{
    menus.showAsync (createPresetMenu(), juce::PopupMenu::Options().withTargetComponent (&presetButton),
                     makePresetMenuCallback (*this));
}

std::function<void (int)> TalvoToolbar::makePresetMenuCallback (TalvoToolbar& toolbar)
{
    return makeMenuCallback (toolbar, &TalvoToolbar::handlePresetMenuResult);
}

void TalvoToolbar::handlePresetMenuResult (int itemId)
{
    if (itemId < 1)
        return;

    if (const auto mapped = menuIdToIndex.find (itemId); mapped != menuIdToIndex.end())
        applyPresetEntry (mapped->second);
}

void TalvoToolbar::applyPreviousPreset()
{
    if (const auto index = PresetMenu::steppedIndex (currentIndex, static_cast<int> (presets.size()), -1); index >= 0)
        applyPresetEntry (index);
}

void TalvoToolbar::applyNextPreset()
{
    if (const auto index = PresetMenu::steppedIndex (currentIndex, static_cast<int> (presets.size()), +1); index >= 0)
        applyPresetEntry (index);
}

//==============================================================================
// The entry becomes the selection even when its file was refused or did not parse, so the arrows
// step on from it; the message line then says that the settings did not change, and why.
void TalvoToolbar::applyPresetEntry (int index)
{
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return;

    const auto& entry = presets[static_cast<size_t> (index)];
    const auto name = entry.name;
    auto outcome = UserPresetLoader::Outcome::loaded;

    if (entry.factoryIndex < 0)
        outcome = applyUserPreset (entry);
    else
        applyFactoryPreset (entry.factoryIndex);

    currentIndex = index;
    currentName = name;
    publishPresetName();
    showMessage (UserPresetLoader::whyNotApplied (outcome));
}

namespace
{
UserPresetLoader::Result loadEntry (const PresetEntry& entry, juce::AudioProcessorValueTreeState& parameters,
                                    const MirovelChannelProcessor& processor)
{
    // A file that is gone, or is no regular file any more, is refused like one that fails the
    // screening.
    const auto contents = UserPresetList::contentsOf (entry);

    if (! contents)
        return { UserPresetLoader::Outcome::unreadable, {} };

    return UserPresetLoader::load (*contents, parameters,
                                   { entry.name, processor.compactView.load(), processor.uiScalePct.load() });
}
} // namespace

// An empty file applies nothing; a refused or unparsable one changes nothing either. A refused
// file is logged once.
UserPresetLoader::Outcome TalvoToolbar::applyUserPreset (const PresetEntry& entry)
{
    const auto loaded = loadEntry (entry, parameters, processor);

    if (UserPresetLoader::isRefusal (loaded.outcome))
        logRejection (entry.name);
    else if (loaded.outcome == UserPresetLoader::Outcome::loaded)
        parameters.replaceState (loaded.state);

    return loaded.outcome;
}

// Whether SAVE may write over the entry's file unseen: its file loads (or is empty).
bool TalvoToolbar::userPresetLoads (const PresetEntry& entry)
{
    const auto outcome = loadEntry (entry, parameters, processor).outcome;
    return outcome == UserPresetLoader::Outcome::loaded || outcome == UserPresetLoader::Outcome::empty;
}

// Every parameter but the session ones returns to its default, then the preset's pairs are set,
// in order; no gestures.
void TalvoToolbar::applyFactoryPreset (int factoryIndex)
{
    setToDefaults ([] (const juce::String& paramID) { return isSessionParameter (paramID); });

    const auto factory = buildFactoryPresets();

    if (factoryIndex < 0 || factoryIndex >= static_cast<int> (factory.size()))
        return;

    for (const auto& pair : factory[static_cast<size_t> (factoryIndex)].values)
    {
        auto* parameter = parameters.getParameter (pair.paramID);

        if (parameter == nullptr || isSessionParameter (pair.paramID))
            continue;

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (pair.value));
    }
}

// Every ranged parameter of the processor (the host meter included) not kept goes to its default.
void TalvoToolbar::setToDefaults (const std::function<bool (const juce::String& paramID)>& keep)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! keep (ranged->paramID))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

void TalvoToolbar::keepSessionParameters (juce::ValueTree& tree)
{
    PresetTree::keepSessionParameters (tree, parameters);
}

// The state only ever carries a name that a session load accepts (the list already shows such
// names; this also covers a name from anywhere else).
void TalvoToolbar::publishPresetName()
{
    parameters.state.setProperty (PresetFile::presetNameProperty, SessionState::publishablePresetName (currentName),
                                  nullptr);
    refreshPresetButtonText();
}

// A name too wide for the button is shown shortened (the whole name as its tooltip) rather than
// squeezed into a smaller font; the button draws its text in its width less 4 on each side.
void TalvoToolbar::refreshPresetButtonText()
{
    const auto name = currentName.isEmpty() ? juce::String ("(no preset)") : currentName;
    auto shown = name;

    if (presetButton.getWidth() > 0)
    {
        const auto font = presetButton.getLookAndFeel().getTextButtonFont (presetButton, presetButton.getHeight());
        shown = PresetDisplayName::elided (name, font, static_cast<float> (std::max (presetButton.getWidth() - 8, 0)));
    }

    presetButton.setButtonText (shown);
    presetButton.setTooltip (shown == name ? juce::String() : name);
}

// Unlike a preset, RESET also returns the session parameters to their defaults; only bypass stays.
void TalvoToolbar::resetAllParameters()
{
    setToDefaults ([] (const juce::String& paramID) { return paramID == ParamIds::bypass; });

    currentIndex = -1;
    currentName = "Init";
    publishPresetName();
    clearMessage();
}

//==============================================================================
// Whether SAVE may write the current name's file as the selected entry's file: the entry is a
// user preset shown under its file's own name, that name gives back exactly its file, and the file
// loads (one refused or unparsable is not overwritten unseen).
bool TalvoToolbar::savesOverSelectedFile()
{
    if (currentIndex < 0 || currentIndex >= static_cast<int> (presets.size()))
        return false;

    const auto& entry = presets[static_cast<size_t> (currentIndex)];

    return entry.showsItsFileName() && entry.name == currentName
           && isSameFile (entry.file, PresetFileName::fileInFolder (userPresetFolder(), currentName))
           && userPresetLoads (entry);
}

// A selected user preset is saved over its file; anything else asks for a name first: a factory
// preset, and a user preset whose file is refused or does not parse, or is not the file its shown
// name gives (a name that could not be written again, one shown in a safe form or with a suffix).
// A save that fails opens the name editor with the reason beside it.
void TalvoToolbar::saveCurrentPreset()
{
    clearMessage();

    if (! savesOverSelectedFile())
    {
        beginPresetNaming();
        return;
    }

    if (savePresetFile (currentName) == SaveResult::saved)
        return;

    const auto reason = messageLine.getText();
    beginPresetNaming();
    showMessage (reason);
}

// OK or Return: a blank name saves nothing and ends naming, and says so beside the preset name; a
// save that fails keeps naming open with the reason shown, so the name can be corrected or the
// naming cancelled.
void TalvoToolbar::commitPresetName()
{
    const auto name = nameEditor().getText().trim();

    if (name.isEmpty())
    {
        endPresetNaming();
        showMessage (PresetFileName::whyRefused (name));
        return;
    }

    if (savePresetFile (name) == SaveResult::saved)
        endPresetNaming();
}

// The checks run before anything is written: the name, the folder, then the bytes, which must load
// again exactly as a chosen preset does. Only then is the file replaced, in one step.
TalvoToolbar::SaveResult TalvoToolbar::savePresetFile (const juce::String& name)
{
    if (const auto refused = PresetFileName::whyRefused (name); refused.isNotEmpty())
    {
        showMessage (refused);
        return SaveResult::nameRefused;
    }

    const auto folder = userPresetFolder();

    if (folder.getFullPathName().isEmpty())
        return refuseSave (SaveResult::folderUnusable, name,
                           "Not saved: there is no folder for presets (no home folder).",
                           "no user preset folder: the home folder is not known");

    if (folder.existsAsFile())
        return refuseSave (SaveResult::folderUnusable, name,
                           "Not saved: the preset folder cannot be used (a file has its name).",
                           "a file stands where the preset folder belongs: " + folder.getFullPathName());

    if (const auto created = folder.createDirectory(); created.failed())
        return refuseSave (SaveResult::folderUnusable, name,
                           "Not saved: the preset folder cannot be used (" + created.getErrorMessage() + ").",
                           "cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    const auto file = PresetFileName::fileInFolder (folder, name);
    const auto bytes = PresetFile::format (parameters.copyState());
    const auto check = UserPresetLoader::load ({ bytes, false }, parameters,
                                               { name, processor.compactView.load(), processor.uiScalePct.load() });

    if (check.outcome != UserPresetLoader::Outcome::loaded)
        return refuseSave (SaveResult::wouldNotReload, name,
                           "Not saved: these settings would not load again as a preset. Any old file is kept.",
                           "the settings would not load again as a preset file");

    if (const auto written = PresetFile::writeReplacing (file, bytes); ! written.written)
        return refuseSave (SaveResult::writeFailed, name,
                           "Not saved: the file could not be written (" + written.error + "). Any old file is kept.",
                           "cannot write " + file.getFullPathName() + ": " + written.error);

    rebuildPresetList();

    const auto saved = std::find_if (presets.begin(), presets.end(),
                                     [&] (const PresetEntry& entry)
                                     { return entry.isUser && isSameFile (entry.file, file); });

    if (saved != presets.end())
        currentIndex = static_cast<int> (saved - presets.begin());

    currentName = name;
    publishPresetName();
    clearMessage();
    return SaveResult::saved;
}

// Says why on the message line and logs the details once.
TalvoToolbar::SaveResult TalvoToolbar::refuseSave (SaveResult result, const juce::String& name,
                                                   const juce::String& message, const juce::String& detail)
{
    logSaveFailure (name, detail);
    showMessage (message);
    return result;
}

// The line stands beside the name editor while naming, else beside the preset name, until the
// next preset action replaces or clears it. Only a message shown while naming is about the name
// being typed.
void TalvoToolbar::showMessage (const juce::String& message)
{
    messageAppliesTo = namingMode && hasNameEditor() ? nameEditorBox->getText() : juce::String();
    messageLine.setText (message, juce::dontSendNotification);
    messageLine.setVisible (message.isNotEmpty());
    resized();
}

void TalvoToolbar::clearMessage()
{
    showMessage ({});
}
