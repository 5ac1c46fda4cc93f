#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/presets/PresetFile.h"

// Turns a user preset's bytes into the state the parameter tree takes, with every check a preset
// passes before it is applied. SAVE runs the same checks on the bytes it is about to write, so a
// file it writes always loads again.
namespace UserPresetLoader
{
enum class Outcome
{
    unreadable, // the file is gone or no regular file any more: there are no bytes to look at
    empty,      // no bytes: nothing to apply
    tooLarge,   // longer than a preset may be: refused unread
    rejected,   // refused by the screening, or it would leave a state the session load refuses
    unparsed,   // passed the screening but is no XML
    loaded
};

// Whether the file was refused as unsafe or unusable (and gets the one rejection log line), rather
// than simply holding nothing to apply.
bool isRefusal (Outcome outcome) noexcept;

// Why a preset with this outcome changed no setting, as a short line the user reads; empty for a
// loaded one.
juce::String whyNotApplied (Outcome outcome);

// What the state around the preset holds when it is applied: the session check sees the state as
// the host will save it.
struct Session
{
    juce::String presetName;
    bool compactView = false;
    int uiScalePct = 100;
};

struct Result
{
    Outcome outcome = Outcome::empty;
    juce::ValueTree state; // valid only when loaded: shaped, with the session parameters kept
};

Result load (const PresetFile::Contents& contents, juce::AudioProcessorValueTreeState& parameters,
             const Session& session);
} // namespace UserPresetLoader
