#include "editor/presets/FactoryPresets.h"
#include "editor/presets/PresetFile.h"
#include "editor/presets/PresetFileName.h"
#include "editor/presets/PresetMenu.h"
#include "editor/presets/PresetText.h"
#include "editor/presets/PresetTree.h"
#include "editor/presets/UserPresetFolder.h"
#include "editor/toolbar/TalvoToolbar.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

#include <algorithm>

// The preset operations behind the toolbar's preset controls: the list of factory and user
// presets, the preset menu and arrows, applying, RESET, and saving under a typed name.

namespace
{
void logRejection (const juce::String& name)
{
    juce::Logger::writeToLog ("TalvoToolbar: rejected \"" + name
                              + "\" -- Preset file rejected: malformed or unsafe content.");
}

PresetEntry makeUserEntry (const juce::File& file, PresetFile::Contents contents)
{
    PresetEntry entry;
    entry.name = file.getFileNameWithoutExtension();
    entry.category = "User";
    entry.content = std::move (contents.text);
    entry.isUser = true;
    entry.factoryIndex = -1;
    entry.tooLarge = contents.tooLarge;
    return entry;
}

// The folder lists files in no particular order: user presets are shown by name.
bool comesBefore (const PresetEntry& a, const PresetEntry& b)
{
    if (const auto order = a.name.compareNatural (b.name); order != 0)
        return order < 0;

    return a.name.compare (b.name) < 0;
}
} // namespace

//==============================================================================
void TalvoToolbar::rebuildPresetList()
{
    // The selection is found again by name and kind: the rebuilt list may be ordered differently.
    const auto hadSelection = currentIndex >= 0 && currentIndex < static_cast<int> (presets.size());
    const auto selectedIsUser = hadSelection && presets[static_cast<size_t> (currentIndex)].isUser;
    const auto selectedName = hadSelection ? presets[static_cast<size_t> (currentIndex)].name : juce::String();

    presets.clear();

    const auto factory = buildFactoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
        presets.push_back ({ factory[i].name, factory[i].category, {}, false, static_cast<int> (i), false });

    const auto folder = userPresetFolder();
    std::vector<PresetEntry> userEntries;

    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, PresetFile::wildcard))
            if (auto contents = PresetFile::read (file))
                userEntries.push_back (makeUserEntry (file, std::move (*contents)));

    std::stable_sort (userEntries.begin(), userEntries.end(), comesBefore);
    std::move (userEntries.begin(), userEntries.end(), std::back_inserter (presets));

    if (! hadSelection)
        return;

    const auto found = std::find_if (presets.begin(), presets.end(),
                                     [&] (const PresetEntry& entry)
                                     { return entry.isUser == selectedIsUser && entry.name == selectedName; });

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
// step on from it.
void TalvoToolbar::applyPresetEntry (int index)
{
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return;

    const auto& entry = presets[static_cast<size_t> (index)];
    const auto name = entry.name;

    if (entry.factoryIndex < 0)
        applyUserPreset (entry);
    else
        applyFactoryPreset (entry.factoryIndex);

    currentIndex = index;
    currentName = name;
    publishPresetName();
}

// The state a user preset's file gives. A refused file is logged once (the state stays unset),
// unless `quiet`: the check alone, for SAVE.
TalvoToolbar::UserPresetLoad TalvoToolbar::loadUserPreset (const PresetEntry& entry, juce::ValueTree& state, bool quiet)
{
    const auto reject = [&]
    {
        if (! quiet)
            logRejection (entry.name);

        return UserPresetLoad::rejected;
    };

    if (! entry.tooLarge && entry.content.isEmpty())
        return UserPresetLoad::empty;

    const auto xml = PresetText::acceptedXml (entry.content.getData(), entry.content.getSize());

    if (entry.tooLarge || ! xml)
        return reject();

    const auto element = PresetText::parse (*xml);

    if (element == nullptr)
        return UserPresetLoad::unparsed;

    auto tree = PresetTree::shape (PresetTree::fromXml (*element), parameters);
    keepSessionParameters (tree);

    // A preset must never leave a state that the next session load would refuse.
    if (! PresetTree::restoresAsSession (tree, parameters, entry.name, processor.compactView.load(),
                                         processor.uiScalePct.load()))
        return reject();

    state = tree;
    return UserPresetLoad::loaded;
}

// An empty file applies nothing; a refused or unparsable one changes nothing either.
void TalvoToolbar::applyUserPreset (const PresetEntry& entry)
{
    juce::ValueTree state;

    if (loadUserPreset (entry, state, false) == UserPresetLoad::loaded)
        parameters.replaceState (state);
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

void TalvoToolbar::publishPresetName()
{
    parameters.state.setProperty (PresetFile::presetNameProperty, currentName, nullptr);
    presetButton.setButtonText (currentName.isEmpty() ? juce::String ("(no preset)") : currentName);
}

// Unlike a preset, RESET also returns the session parameters to their defaults; only bypass stays.
void TalvoToolbar::resetAllParameters()
{
    setToDefaults ([] (const juce::String& paramID) { return paramID == ParamIds::bypass; });

    currentIndex = -1;
    currentName = "Init";
    publishPresetName();
}

//==============================================================================
// A selected user preset is saved over its file; anything else asks for a name first, and so does
// a user preset whose file is refused or does not parse (that file is not overwritten unseen) or
// whose name could not be written again.
void TalvoToolbar::saveCurrentPreset()
{
    if (currentIndex >= 0 && currentIndex < static_cast<int> (presets.size()))
    {
        const auto& entry = presets[static_cast<size_t> (currentIndex)];
        juce::ValueTree unused;

        if (entry.isUser && PresetFileName::isAcceptable (currentName) && entry.name == currentName)
        {
            const auto load = loadUserPreset (entry, unused, true);

            if (load == UserPresetLoad::loaded || load == UserPresetLoad::empty)
            {
                savePresetFile (currentName);
                return;
            }
        }
    }

    beginPresetNaming();
}

// OK or Return: a blank name saves nothing and ends naming; a name that cannot be a file name keeps
// naming open so it can be corrected.
void TalvoToolbar::commitPresetName()
{
    const auto name = nameEditor.getText().trim();

    if (name.isNotEmpty() && savePresetFile (name) == SaveResult::nameRefused)
        return;

    endPresetNaming();
}

TalvoToolbar::SaveResult TalvoToolbar::savePresetFile (const juce::String& name)
{
    const auto folder = userPresetFolder();
    const auto file = PresetFileName::fileInFolder (folder, name);

    if (file == juce::File())
        return SaveResult::nameRefused;

    const auto bytes = PresetFile::format (parameters.copyState());

    if (! folder.createDirectory().wasOk() || bytes.isEmpty() || ! PresetFile::writeReplacing (file, bytes))
    {
        reportSaveFailure (name, file);
        return SaveResult::writeFailed;
    }

    rebuildPresetList();

    const auto saved = std::find_if (presets.begin(), presets.end(),
                                     [&] (const PresetEntry& entry) { return entry.isUser && entry.name == name; });

    if (saved != presets.end())
        currentIndex = static_cast<int> (saved - presets.begin());

    currentName = name;
    publishPresetName();
    return SaveResult::saved;
}

void TalvoToolbar::reportSaveFailure (const juce::String& name, const juce::File& file)
{
    juce::Logger::writeToLog ("TalvoToolbar: could not save \"" + name + "\" to " + file.getFullPathName());

    if (showSaveFailure)
        showSaveFailure ("The preset \"" + name + "\" could not be saved to\n" + file.getFullPathName());
}
