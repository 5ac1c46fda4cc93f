/*
 * Builds meter-scale text as filled outlines without a font. glyphCentreLine returns each glyph as
 * a centre-line path in a unit box 0.58 wide and 1 high. makeScaleText lays these glyphs side by
 * side, centres and scales the row, then strokes it into one outline path ready for fillPath.
 */
#include "ScaleGlyphs.h"

namespace artgen
{
namespace
{
constexpr float glyphWidth = 0.58f; // advance of a digit, in glyph heights, before spacing
// Space between glyphs, in glyph heights, so each glyph advances 0.74.
constexpr float glyphGap = 0.16f;

// Centre line of one glyph in a box glyphWidth wide and 1 high, y down.
juce::Path glyphCentreLine (juce::juce_wchar c)
{
    juce::Path p;

    // Some glyphs use overlapping subpaths, such as the two ellipses of '8'. Stroking turns each
    // into a band, and the filled result is a single shape.
    switch (c)
    {
        case '0': p.addEllipse (0.02f, 0.0f, 0.54f, 1.0f); break;
        case '1':
            p.startNewSubPath (0.12f, 0.2f);
            p.lineTo (0.36f, 0.0f);
            p.lineTo (0.36f, 1.0f);
            break;
        case '2':
            p.startNewSubPath (0.04f, 0.22f);
            p.cubicTo (0.08f, -0.04f, 0.54f, -0.06f, 0.55f, 0.25f);
            p.cubicTo (0.56f, 0.46f, 0.28f, 0.6f, 0.03f, 1.0f);
            p.lineTo (0.57f, 1.0f);
            break;
        case '3':
            p.startNewSubPath (0.05f, 0.13f);
            p.cubicTo (0.2f, -0.05f, 0.55f, -0.02f, 0.54f, 0.24f);
            p.cubicTo (0.53f, 0.42f, 0.38f, 0.47f, 0.22f, 0.47f);
            p.cubicTo (0.42f, 0.47f, 0.58f, 0.56f, 0.57f, 0.74f);
            p.cubicTo (0.56f, 1.04f, 0.16f, 1.06f, 0.02f, 0.86f);
            break;
        case '4':
            p.startNewSubPath (0.44f, 1.0f);
            p.lineTo (0.44f, 0.0f);
            p.lineTo (0.0f, 0.7f);
            p.lineTo (0.58f, 0.7f);
            break;
        case '5':
            p.startNewSubPath (0.53f, 0.0f);
            p.lineTo (0.11f, 0.0f);
            p.lineTo (0.07f, 0.44f);
            p.cubicTo (0.22f, 0.34f, 0.58f, 0.34f, 0.58f, 0.67f);
            p.cubicTo (0.58f, 1.04f, 0.14f, 1.06f, 0.02f, 0.86f);
            break;
        case '6':
            p.startNewSubPath (0.5f, 0.06f);
            p.cubicTo (0.2f, -0.08f, 0.02f, 0.25f, 0.03f, 0.62f);
            p.addEllipse (0.03f, 0.38f, 0.53f, 0.62f);
            break;
        case '7':
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.58f, 0.0f);
            p.lineTo (0.2f, 1.0f);
            break;
        case '8':
            p.addEllipse (0.06f, 0.0f, 0.46f, 0.46f);
            p.addEllipse (0.02f, 0.46f, 0.54f, 0.54f);
            break;
        case '9':
            p.addEllipse (0.02f, 0.0f, 0.53f, 0.62f);
            p.startNewSubPath (0.55f, 0.38f);
            p.cubicTo (0.56f, 0.75f, 0.38f, 1.08f, 0.08f, 0.94f);
            break;
        case '+':
            p.startNewSubPath (0.04f, 0.5f);
            p.lineTo (0.54f, 0.5f);
            p.startNewSubPath (0.29f, 0.25f);
            p.lineTo (0.29f, 0.75f);
            break;
        case '-':
            p.startNewSubPath (0.04f, 0.5f);
            p.lineTo (0.54f, 0.5f);
            break;
        // Unknown characters yield an empty path.
        default: break;
    }

    return p;
}
} // namespace

juce::Path makeScaleText (const juce::String& text, float height, float strokeWidth, juce::Point<float> centre)
{
    juce::Path centreLines;
    float advance = 0.0f;

    for (auto c : text)
    {
        auto glyph = glyphCentreLine (c);

        // Skipped characters take up no space, so "1x2" lays out like "12".
        if (glyph.isEmpty())
            continue;

        centreLines.addPath (glyph, juce::AffineTransform::translation (advance, 0.0f));
        // Example: "12" ends with an advance of 1.48, so lineWidth is 1.32.
        advance += glyphWidth + glyphGap;
    }

    const auto lineWidth = std::max (advance - glyphGap, 0.0f);
    // Shifting by half the width and half the height centres the row on the origin before scaling,
    // so the row lands centred on centre. For "12" the shift is -0.66 across.
    centreLines.applyTransform (
        juce::AffineTransform::translation (-lineWidth * 0.5f, -0.5f).scaled (height).translated (centre));

    juce::Path outline;
    // Rounded caps and joins give the strokes soft ends. An empty text gives an empty outline.
    juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, centreLines);
    return outline;
}
} // namespace artgen
