#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "shell/ParameterIds.h"

#include <array>

// The parameters that belong to the session rather than to a sound: no preset changes them.
inline constexpr std::array<const char*, 6> sessionParameterIds { ParamIds::osRealtime, ParamIds::osOffline,
                                                                  ParamIds::osPhase,    ParamIds::compLookAhead,
                                                                  ParamIds::bypass,     ParamIds::analogChannel };

// True for the six IDs of sessionParameterIds.
bool isSessionParameter (const juce::String& paramID);

// Turning a parsed user preset into the state the parameter tree takes.
//
// JUCE's parameter tree binds every child whose "id" names a parameter, whatever its type, the
// last one winning, and gives a parameter without a child its default. A preset's tree is
// therefore shaped first, so that the first "PARAM" child of each parameter counts, nothing else
// binds, and the state stays one that the next session load accepts.
namespace PresetTree
{
// The element tree as a value tree (juce::ValueTree::fromXml), text content dropped first: value
// trees have no text, and JUCE's conversion asserts on it.
juce::ValueTree fromXml (juce::XmlElement& xml);

// A fresh "PARAMS" tree with the loaded root's properties and, in the parameter tree's order, a
// copy of the first "PARAM" child for each of its parameters (anything inside it kept). Every
// other child is dropped. A "value" that is missing or not a finite number becomes the
// parameter's default.
juce::ValueTree shape (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters);

// Writes the current value of each session parameter into every top-level child whose "id" names
// it, and appends a "PARAM" child for one that has none, so replacing the state keeps them.
void keepSessionParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// Whether the state that `shaped` becomes once the parameter tree has taken it (a child for every
// parameter, the preset name and the editor settings on the root) passes the session-state
// validator, so that a saved session holding it loads again.
bool restoresAsSession (const juce::ValueTree& shaped, juce::AudioProcessorValueTreeState& parameters,
                        const juce::String& presetName, bool compactView, int uiScalePct);
} // namespace PresetTree
