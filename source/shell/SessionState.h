#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in's session state: the parameter tree in JUCE's ValueTree binary format, with the two
// editor settings as properties of the root ("compactView", "uiScalePct") and the current preset
// name ("talvoPresetName") travelling with the tree.
namespace SessionState
{
struct EditorSettings
{
    std::atomic<bool>& compactView;
    std::atomic<int>& uiScalePct;
};

inline constexpr const char* presetNameKey = "talvoPresetName";

inline constexpr const char* rejectionLogLine =
    "MirovelChannel: Session state rejected: malformed or unsafe plugin state.";

// Appends the state to `destination`, after whatever it already holds.
void write (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings,
            juce::MemoryBlock& destination);

// Validates and restores. A blob that fails validation is logged once and changes nothing;
// returns whether the state was taken.
bool restore (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings, const void* data,
              int sizeInBytes);

// Whether a state carrying `name` as its preset name passes the checks a restore applies and
// brings the same name back. The name is published into the state and comes back with the host's
// session, so a name that fails them (bytes that are not well-formed UTF-8, say) would make the
// whole session unloadable.
bool acceptsPresetName (const juce::String& name);

// The name when the state may carry it; else the name with every ill-formed UTF-8 sequence shown
// as U+FFFD, which it may; empty if even that fails.
juce::String publishablePresetName (const juce::String& name);
} // namespace SessionState
