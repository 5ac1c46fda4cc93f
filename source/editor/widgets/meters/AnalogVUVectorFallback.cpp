/*
 * Paints the VU meter with vector drawing alone. paintVectorMeter draws the dark body, a highlight
 * line along its top, an edge line along its bottom and the recessed well, then passes a face
 * rectangle inset by 7 px to paintVectorFace. The face is filled, glossed and shaded, then drawn
 * under one clip to its rounded outline: the scale arc, the marks and labels, the - and + signs,
 * the needle and the two texts. The scale, the marks and the needle all take their pivot and
 * radius from VuNeedleGeometry::forFace of that one face rectangle, so they line up.
 */
#include "editor/widgets/meters/AnalogVU.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/GradientFill.h"

#include <algorithm>
#include <array>
#include <cmath>

// The VU drawn without its images: a dark rounded body with a recessed well and a cream face with
// a printed scale from -20 to +3, a red zone above 0, the needle as a line and the face's texts.

namespace
{
const juce::Colour bodyTop { 0xff33363c };
const juce::Colour bodyBottom { 0xff0b0d11 };
const juce::Colour bodyHighlight { 0x994a4e56 };
const juce::Colour bodyEdge { 0x99000000 };
const juce::Colour wellFill { 0xff050608 };
const juce::Colour wellEdge { 0x8c2b2d33 };

const juce::Colour faceTop { 0xfff0e4c0 };
const juce::Colour faceBottom { 0xffe6d6a4 };
const juce::Colour glossTop { 0x0dffffff };
const juce::Colour glossEnd { 0x00ffffff };
const juce::Colour innerShadowTop { 0x38000000 };
const juce::Colour innerShadowLeft { 0x24000000 };
const juce::Colour innerShadowEnd { 0x00000000 };
const juce::Colour scaleArcColour { 0xff7a6b42 };
const juce::Colour printColour { 0xff6b5a32 };
const juce::Colour redZone { 0xffb03030 };

// Corner radius used both to fill the face and to build the clip outline, so the gloss, the
// shadows and the print are cut at the same curve the face is filled with.
constexpr float faceCorner = 5.0f;
// Each mark is labelled by its magnitude, so -3 and +3 both read "3". Only 1, 2 and 3 are above 0,
// so only those are drawn in red.
constexpr std::array<float, 12> scaleMarksDb { -20.0f, -10.0f, -7.0f, -5.0f, -4.0f, -3.0f,
                                               -2.0f,  -1.0f,  0.0f,  1.0f,  2.0f,  3.0f };

// A linear (not radial) gradient running straight down at x, from y1 to y2.
juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, float x, float y1, float y2)
{
    return juce::ColourGradient (top, x, y1, bottom, x, y2, false);
}

juce::Path roundedFaceOutline (juce::Rectangle<float> face)
{
    juce::Path outline;
    outline.addRoundedRectangle (face.getX(), face.getY(), face.getWidth(), face.getHeight(), faceCorner, faceCorner,
                                 true, true, true, true);
    return outline;
}

void strokeArc (juce::Graphics& g, const VuNeedleGeometry& geometry, float from, float to, float thickness)
{
    juce::Path arc;
    // Arc of radius geometry.length around the pivot, from angle `from` to `to`. The final true
    // starts it as a new subpath.
    arc.addCentredArc (geometry.pivot.x, geometry.pivot.y, geometry.length, geometry.length, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness));
}

void paintScaleMarks (juce::Graphics& g, const VuNeedleGeometry& geometry, float faceHeight)
{
    // Font size follows the face height and is held between 6 and 9. A 50 px face gives 6; a 100
    // px face would give 12, which is clamped to 9.
    g.setFont (makeFont (std::clamp (0.12f * faceHeight, 6.0f, 9.0f), true));

    for (const auto mark : scaleMarksDb)
    {
        // Each mark uses the same angle mapping as the scale arc's 0 dB split, so marks and zones
        // agree.
        const auto angle = needleAngleForDb (mark);
        const auto inRedZone = mark > 0.0f;

        g.setColour (inRedZone ? redZone : printColour);
        // The tick runs from the arc radius 5 px outward. Red-zone ticks are thicker, 1.6 px
        // against 1.1 px.
        g.drawLine ({ geometry.pointAt (angle, geometry.length), geometry.pointAt (angle, geometry.length + 5.0f) },
                    inRedZone ? 1.6f : 1.1f);

        // Every mark is a whole number, so the int cast is exact. Only the magnitude is printed,
        // because the side of zero is shown by the - and + texts drawn at the face's edges.
        const auto label = juce::String (std::abs (static_cast<int> (mark)));
        const auto box =
            juce::Rectangle<float> (18.0f, 12.0f).withCentre (geometry.pointAt (angle, geometry.length + 11.0f));
        g.drawText (label, box, juce::Justification::centred, true);
    }
}
} // namespace

void AnalogVU::paintVectorMeter (juce::Graphics& g, juce::Rectangle<float> area, float needleValue,
                                 const juce::String& label) const
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The body gradient runs top to bottom along the body's vertical centre line.
    applyGradientFill (g, verticalGradient (bodyTop, bodyBottom, x + w / 2.0f, y, y + h));
    g.fillRoundedRectangle (area, 6.0f);

    g.setColour (bodyHighlight);
    // Both lines are inset 6 px at each end and sit 0.7 px from the edge, so a 1 px line stays
    // inside the rounded body.
    g.drawLine (x + 6.0f, y + 0.7f, x + w - 6.0f, y + 0.7f, 1.0f);
    g.setColour (bodyEdge);
    g.drawLine (x + 6.0f, y + h - 0.7f, x + w - 6.0f, y + h - 0.7f, 1.0f);

    // The face is 14 px smaller in each direction, leaving a 7 px margin per side. For example, a
    // width of 120 gives a face width of 106. The clamp makes a meter under 14 px yield an empty
    // face instead of a negative size.
    const auto faceWidth = std::max (w - 14.0f, 0.0f), faceHeight = std::max (h - 14.0f, 0.0f);
    // The well is 5 px larger than the face and starts at 4.5, so it shows 2.5 px around the face.
    // With a face width of 106, the well spans 4.5 to 115.5 and the face spans 7 to 113.
    const auto wellWidth = std::max (faceWidth + 5.0f, 0.0f), wellHeight = std::max (faceHeight + 5.0f, 0.0f);

    g.setColour (wellFill);
    g.fillRoundedRectangle (x + 4.5f, y + 4.5f, wellWidth, wellHeight, 4.2f);
    g.setColour (wellEdge);
    // Stroked at 5 with a size 1 px smaller, so the 1 px edge lies half a pixel inside the well's
    // fill.
    g.drawRoundedRectangle (x + 5.0f, y + 5.0f, std::max (wellWidth - 1.0f, 0.0f), std::max (wellHeight - 1.0f, 0.0f),
                            4.2f, 1.0f);

    paintVectorFace (g, { x + 7.0f, y + 7.0f, faceWidth, faceHeight }, needleValue, label);
}

void AnalogVU::paintVectorFace (juce::Graphics& g, juce::Rectangle<float> face, float needleValue,
                                const juce::String& label) const
{
    const auto x = face.getX(), y = face.getY(), w = face.getWidth(), h = face.getHeight();
    // The outline is built once and reused by all three clips below.
    const auto outline = roundedFaceOutline (face);

    applyGradientFill (g, verticalGradient (faceTop, faceBottom, x + w / 2.0f, y, y + h));
    g.fillRoundedRectangle (face, faceCorner);

    {
        // Each ScopedSaveState restores the clip when its block ends, so the next layer starts
        // unclipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        // The gloss fades out over the top 26 % of the face height.
        applyGradientFill (g, verticalGradient (glossTop, glossEnd, x + w / 2.0f, y, y + 0.26f * h));
        g.fillRect (face);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        // The top shadow fades over 9 px inside a 10 px strip. The left shadow fades over 8 px
        // inside a 9 px strip. The clip keeps both strips out of the rounded corners.
        applyGradientFill (g, verticalGradient (innerShadowTop, innerShadowEnd, 0.0f, y, y + 9.0f));
        g.fillRect (juce::Rectangle<float> (x, y, w, 10.0f));
        applyGradientFill (g, juce::ColourGradient (innerShadowLeft, x, 0.0f, innerShadowEnd, x + 8.0f, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (x, y, 9.0f, h));
    }

    const auto geometry = VuNeedleGeometry::forFace (face);

    // Everything printed on the face, and the needle, stays inside its rounded outline.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (outline);

    // The arc is split at the 0 dB angle: a thin printed arc from -vuStopAngle up to 0 dB, and a
    // thicker red arc from 0 dB to vuStopAngle.
    const auto zeroAngle = needleAngleForDb (0.0f);
    g.setColour (scaleArcColour);
    strokeArc (g, geometry, -vuStopAngle, zeroAngle, 1.2f);
    g.setColour (redZone);
    strokeArc (g, geometry, zeroAngle, vuStopAngle, 3.2f);

    paintScaleMarks (g, geometry, h);

    // The 16 px tall sign boxes start 8 px above 0.66 of the face height, so they are centred
    // there. For h = 80, signY is y + 44.8.
    const auto signY = y + 0.5f * h + 0.16f * h - 8.0f;
    // Font size is 18 % of the face height, held between 9 and 13.
    g.setFont (makeFont (std::clamp (0.18f * h, 9.0f, 13.0f), true));
    g.setColour (printColour);
    g.drawText ("-", juce::Rectangle<float> (x + 4.0f, signY, 12.0f, 16.0f), juce::Justification::centred, true);
    g.setColour (redZone);
    g.drawText ("+", juce::Rectangle<float> (x + w - 16.0f, signY, 12.0f, 16.0f), juce::Justification::centred, true);

    g.setColour (redZone);
    // The needle is drawn after the scale so it covers the marks. It runs from the pivot to the
    // arc radius, at angleForValue of the current needle value.
    g.drawLine ({ geometry.pivot, geometry.pointAt (angleForValue (needleValue), geometry.length) }, 2.0f);

    // The texts are inset 6 px on each side.
    const auto textWidth = std::max (w - 12.0f, 0.0f);
    // The font size is capped at 9 but has no lower bound, so a small face gets a small font.
    g.setFont (makeFont (std::min (0.18f * h, 9.0f), true));
    g.setColour (printColour);
    g.drawText (getSourceText(), juce::Rectangle<float> (x + 6.0f, y + 6.0f, textWidth, 12.0f),
                juce::Justification::topLeft, true);
    // The label box's bottom sits 8 % of the face height plus 1 px above the face's bottom edge.
    g.drawText (label, juce::Rectangle<float> (x + 6.0f, y + h - 0.08f * h - 13.0f, textWidth, 12.0f),
                juce::Justification::bottomLeft, true);
}
