#pragma once

#include <juce_graphics/juce_graphics.h>

// Every gradient the editor paints goes through here. JUCE's software renderer divides by a
// linear gradient's length in device pixels, so a gradient that spans less than half a device
// pixel (a zero-height rectangle, a knob of no size, NaN geometry) is painted as one solid colour
// instead: its far colour for a radial gradient, its middle colour for a linear one.

// Sets the fill of `g` to the gradient, or to its solid stand-in when it is too short.
void applyGradientFill (juce::Graphics& g, const juce::ColourGradient& gradient);

// True when the gradient spans less than half a device pixel at the given device scale, its
// geometry is not finite, or it has fewer than two colours.
bool isDegenerateGradient (const juce::ColourGradient& gradient, float deviceScale) noexcept;

// The solid colour painted in place of a degenerate gradient.
juce::Colour solidColourFor (const juce::ColourGradient& gradient);
