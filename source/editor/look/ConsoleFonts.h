#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The editor's two embedded typefaces and the font helpers every component uses. Message thread
// only: the typeface slots are process-wide and filled once, on the first call of
// getEmbeddedTypeface, and kept until the process ends.

// The embedded bold or regular face. When only one of the two could be created, both requests give
// that one; null only when neither could be created.
juce::Typeface::Ptr getEmbeddedTypeface (bool bold);

// A typeface made from font file bytes, or null when the bytes are not a font that can be opened
// safely (JUCE's Linux typeface crashes on bytes FreeType cannot open).
juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size);

// True when the bytes start like a single OpenType/TrueType font whose table directory lies within
// them, and FreeType opens them as a scalable face with a usable vertical extent.
bool isLoadableFontData (const void* data, size_t size);

// The console font of the given height: the embedded face when there is one, else the
// look-and-feel's default face in bold or plain.
juce::Font makeFont (float height, bool bold);

// makeFont, shrunk in proportion so that the text fits maxWidth, but never below 6 px.
juce::Font makeFittedFont (const juce::String& text, float maxWidth, float height, bool bold);

// The width of the text laid out on one line in the font: the union of its glyph boxes,
// whitespace included.
float getTextWidth (const juce::Font& font, const juce::String& text);

// The text without its first decimal point and the digits right after it ("-12.0 dB" becomes
// "-12 dB"); a text without a point comes back unchanged.
juce::String stripFractionDigits (const juce::String& text);
