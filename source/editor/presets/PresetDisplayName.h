#pragma once

#include <juce_graphics/juce_graphics.h>

// How a preset's name is shown where the room is limited: the preset button and the preset menu.
// Only the display is shortened; the file and the state keep the whole name.
namespace PresetDisplayName
{
// The widest a name is shown in the preset menu, in the menu font's pixels.
inline constexpr float maxMenuWidth = 320.0f;

// The name when it fits `maxWidth` in `font`; else its beginning and its end around an ellipsis
// ("…"), as many characters as fit. The end is kept because names that share a long beginning
// ("Lead Vocal Verse Take 1", "... Take 2") differ there.
juce::String elided (const juce::String& name, const juce::Font& font, float maxWidth);
} // namespace PresetDisplayName
