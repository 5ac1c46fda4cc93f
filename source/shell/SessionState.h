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

inline constexpr const char* rejectionLogLine =
    "MirovelChannel: Session state rejected: malformed or unsafe plugin state.";

// Appends the state to `destination`, after whatever it already holds.
void write (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings,
            juce::MemoryBlock& destination);

// Validates and restores. A blob that fails validation is logged once and changes nothing;
// returns whether the state was taken.
bool restore (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings, const void* data,
              int sizeInBytes);
} // namespace SessionState
