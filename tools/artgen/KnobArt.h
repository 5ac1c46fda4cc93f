#pragma once

#include <juce_graphics/juce_graphics.h>

// Knob filmstrips: 150 frames of 128 x 128 stacked vertically, frame 0 on top. Frame k points at
// -135 + 270 k / 149 degrees (0 up, clockwise). The body is a 100 px disc centred in the frame;
// everything around it is transparent, because the look-and-feel draws the knob's drop shadow
// itself.
namespace artgen
{
enum class KnobFinish
{
    main,  // neutral graphite cap
    gain,  // bronze cap
    freq,  // steel-blue cap
    other, // green cap
};

constexpr int knobFrameSize = 128;
constexpr int knobFrameCount = 150;
constexpr float knobBodyRadius = 50.0f;

// The pointer angle of a frame in radians, 0 up, growing clockwise.
double knobPointerAngle (int frame) noexcept;

// One frame, 128 x 128.
juce::Image renderKnobFrame (KnobFinish finish, int frame);

// The part `region` of the whole 128 x 19200 strip.
juce::Image renderKnobStripRegion (KnobFinish finish, juce::Rectangle<int> region);
} // namespace artgen
