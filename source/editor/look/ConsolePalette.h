#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The editor's colours. Every component draws with these; other code names a colour by its
// place here rather than by its ARGB word.
namespace ConsolePalette
{
inline const juce::Colour shadow { 0xff08090b }; // knob drop shadow
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour surface { 0xff181a1f }; // header, buttons, combo boxes, lists, meters
inline const juce::Colour steel { 0xff9098a4 };
inline const juce::Colour text { 0xffe2e4e8 };    // primary text, pointers, thumbs, zero marker
inline const juce::Colour slate { 0xff5b7e9c };   // "freq" knobs
inline const juce::Colour outline { 0xff2a2d34 }; // outlines, slider tracks, rules
inline const juce::Colour textDim { 0xff80858e }; // secondary text, ticks, scale texts
inline const juce::Colour amber { 0xffe0a23c };
inline const juce::Colour bronze { 0xffb98a4e }; // "gain" knobs
inline const juce::Colour sage { 0xff5fa07a };   // "other" knobs
inline const juce::Colour accent { 0xff4fae78 }; // the green accent
inline const juce::Colour blue { 0xff5a83b0 };
inline const juce::Colour red { 0xffd9554a };

inline const juce::Colour window { 0xff101114 }; // the window background

// Segment colours of the Bloom mode selector, in its order: OFF, AIR, BODY.
inline const std::array<juce::Colour, 3> bloomModeColours { steel, red, blue };
} // namespace ConsolePalette
