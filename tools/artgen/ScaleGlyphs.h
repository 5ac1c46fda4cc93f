#pragma once

#include <juce_graphics/juce_graphics.h>

// A small stroke alphabet for the meter scales: the digits and the two signs, drawn as centre
// lines and stroked here, so the printed faces need no font at all.
namespace artgen
{
// The outline of `text` (digits, '+', '-'): glyphs `height` px tall, strokes `strokeWidth` wide,
// the whole line centred on `centre`. Other characters are skipped.
juce::Path makeScaleText (const juce::String& text, float height, float strokeWidth, juce::Point<float> centre);
} // namespace artgen
