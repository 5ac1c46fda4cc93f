#pragma once

#include <juce_graphics/juce_graphics.h>

// Paints one console button into `bounds`: a dark recessed well holding a raised face that sinks
// and glows in the accent colour when on. Returns the face rectangle (moved down when on), on
// which the caller lays its text or symbol. A well too small for a face still paints, with a face
// of zero size.
juce::Rectangle<float> drawRecessedButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool on,
                                           juce::Colour accent);
