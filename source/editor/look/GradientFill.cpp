/*
 * Paints one colour in place of a gradient that is too short or malformed for the renderer.
 * applyGradientFill reads the device scale, asks isDegenerateGradient, and sets either
 * solidColourFor's colour or the gradient.
 */
#include "editor/look/GradientFill.h"

#include <cmath>

bool isDegenerateGradient (const juce::ColourGradient& gradient, float deviceScale) noexcept
{
    if (gradient.getNumColours() < 2)
        return true;

    const auto extent = gradient.point1.getDistanceFrom (gradient.point2) * std::abs (deviceScale);
    // Negated so that a NaN extent, which fails every comparison, counts as degenerate.
    return ! (extent >= 0.5f && std::isfinite (extent));
}

juce::Colour solidColourFor (const juce::ColourGradient& gradient)
{
    if (gradient.getNumColours() == 0)
        return juce::Colours::transparentBlack;

    return gradient.isRadial ? gradient.getColour (gradient.getNumColours() - 1) : gradient.getColourAtPosition (0.5);
}

void applyGradientFill (juce::Graphics& g, const juce::ColourGradient& gradient)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (isDegenerateGradient (gradient, deviceScale))
        g.setColour (solidColourFor (gradient));
    else
        g.setGradientFill (gradient);
}
