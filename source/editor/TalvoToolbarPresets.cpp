#include "editor/TalvoToolbar.h"

// The preset operations behind the toolbar's preset controls. Not wired yet: the list stays
// empty, so there is nothing to browse or apply, and nothing is reset, written or published.

void TalvoToolbar::rebuildPresetList()
{
    presets.clear();
}

void TalvoToolbar::showPresetMenu() {}

void TalvoToolbar::applyPreviousPreset() {}

void TalvoToolbar::applyNextPreset() {}

void TalvoToolbar::applyPresetEntry (int) {}

void TalvoToolbar::keepSessionParameters (juce::ValueTree&) {}

void TalvoToolbar::publishPresetName() {}

void TalvoToolbar::resetAllParameters() {}

// A selected user preset is saved over its file; anything else asks for a name first.
void TalvoToolbar::saveCurrentPreset()
{
    const auto selected = currentIndex >= 0 && currentIndex < static_cast<int> (presets.size());

    if (selected && presets[static_cast<size_t> (currentIndex)].isUser)
        savePresetFile (currentName);
    else
        beginPresetNaming();
}

// OK or Return: a non-blank name is saved; naming ends either way.
void TalvoToolbar::commitPresetName()
{
    const auto name = nameEditor.getText().trim();

    if (name.isNotEmpty())
        savePresetFile (name);

    endPresetNaming();
}

void TalvoToolbar::savePresetFile (const juce::String&) {}
