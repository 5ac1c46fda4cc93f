#pragma once

#include <juce_graphics/juce_graphics.h>

// Figures that tell a drawn area from an empty one in a screenshot: a window that never painted,
// a foreign window left black, or a component filling its area with one colour has few distinct
// colours and almost no spread of brightness.
struct PixelStats
{
    int distinctColours = 0;
    float lumaSpread = 0.0f; // standard deviation of the brightness, 0 to 255
    float meanLuma = 0.0f;
};

PixelStats measurePixels (const juce::Image& image, juce::Rectangle<int> area);

// The share of pixels in an area where two equally sized images differ by more than `tolerance`
// on some channel (1 when the sizes differ).
float shareChanged (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance);

// The share of pixels in an area within `tolerance` of a colour on every channel.
float shareOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);
