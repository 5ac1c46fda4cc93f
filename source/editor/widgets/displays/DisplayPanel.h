#pragma once

#include <juce_graphics/juce_graphics.h>

// The dark recessed panel behind the EQ curve and the gain-reduction history, and the colours the
// two displays share for their grids and texts.
namespace DisplayPanel
{
inline const juce::Colour fill { 0xff0a0c0f };
inline const juce::Colour border { 0xff34383f };

// Fills the rounded panel inset 2 px into a component of the given size and draws its 1 px
// border on the half-pixel inside it. Sizes below the insets paint an empty panel.
void paint (juce::Graphics& g, float width, float height);
} // namespace DisplayPanel
