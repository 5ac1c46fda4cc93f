#pragma once

#include <juce_graphics/juce_graphics.h>

// The VU bezel: a dark machined frame, 750 x 500, transparent inside its window
// (58.5, 58.5)-(691.5, 441.5), where it lies over the face and the needle. It is shown at about
// 1.9 : 1, so everything round on it is drawn stretched vertically by the same factor.
namespace artgen
{
constexpr int vuBezelWidth = 750;
constexpr int vuBezelHeight = 500;
constexpr float vuBezelWindowInset = 58.5f;

// Vertical stretch that makes the bezel look right when squeezed to its display size.
constexpr float vuBezelSquash = 1.26f;

juce::Rectangle<float> vuBezelWindow() noexcept;

// The part `region` of the bezel image.
juce::Image renderVuBezelRegion (juce::Rectangle<int> region);
} // namespace artgen
