/*
 * Renders the VU meter face as an image. First shadePaper fills a back-lit cream card per pixel.
 * Then the main scale is drawn: makeVuScalePrint turns dB marks into filled outlines for lines,
 * numerals and signs, using vuAngleForDb for angles about a pivot below the face. A lighter
 * percent scale is stroked inside it. For the unlit version, switchLampOff dims the finished
 * image, so it must run after all printing. makeVuScalePrint is also public, so the same outlines
 * are available without rendering the card.
 */
#include "VuFaceArt.h"

#include "ArtNoise.h"
#include "ArtPixels.h"
#include "ScaleGlyphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace artgen
{
namespace
{
const juce::Colour ink (0xff2e271b);
const juce::Colour redInk (0xffbd3428);

constexpr float arcThickness = 3.0f;
constexpr float redBandWidth = 15.0f;
constexpr float majorTick = 22.0f, minorTick = 12.0f;
constexpr float numeralHeight = 24.0f;
constexpr float numeralStroke = 3.4f;
constexpr float numeralClearance = 3.0f;                      // least gap between a numeral and any line
constexpr float printOuterRadius = vuScaleRadius + majorTick; // every line ends within this radius
constexpr std::array<float, 8> minorMarksDb { -15.0f, -9.0f, -8.0f, -6.0f, -0.5f, 0.5f, 1.5f, 2.5f };

// The lower scale: modulation in percent of the level that reads 0, lighter and smaller.
const juce::Colour percentInk (0xff6b5e42);
constexpr float percentRadius = vuScaleRadius - 36.0f;
constexpr float percentTick = 9.0f;

// Angle 0 points straight up and grows clockwise, matching y down and JUCE's arc angles.
juce::Point<float> pointAt (juce::Point<float> pivot, float angle, float radius)
{
    return pivot + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

// Cream card lit from behind: brightest low in the middle, with the shade of the bezel's lip
// along the edges.
ShadedSample shadePaper (juce::Point<int> size, double x, double y)
{
    const auto w = static_cast<float> (size.x), h = static_cast<float> (size.y);
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    // The glow centres horizontally and sits just below the bottom edge at 1.05 times the height.
    // Brightness therefore rises from 0.66 towards 1.0 low in the middle.
    const auto gx = (fx - w * 0.5f) / (w * 0.62f);
    const auto gy = (fy - h * 1.05f) / (h * 1.15f);
    const auto glow = std::exp (-(gx * gx + gy * gy) * 1.1f);
    auto brightness = 0.66f + 0.34f * glow;

    // The edge shading is deepest along the top, which loses up to 60% at y 0, then the left, and
    // lighter on the right and bottom.
    brightness *= 1.0f - 0.42f * std::exp (-fy / 6.0f) - 0.18f * std::exp (-fy / 28.0f);
    brightness *= 1.0f - 0.3f * std::exp (-fx / 5.0f) - 0.1f * std::exp (-fx / 24.0f);
    brightness *= 1.0f - 0.16f * std::exp (-(w - fx) / 6.0f);
    brightness *= 1.0f - 0.14f * std::exp (-(h - fy) / 6.0f);

    const auto fibre = fractalNoise (x / 9.0, y / 9.0, 3, 0xf1u) - 0.5f;
    const auto speck = latticeSigned (static_cast<int> (x), static_cast<int> (y), 0xf2u);
    // The lamp is warm: away from its centre the light turns amber.
    const auto lamp = mixColours ({ 1.0f, 0.86f, 0.62f }, { 1.0f, 1.0f, 1.0f }, glow);
    const auto paper = linearFromArgb (0xfff6eaca) * lamp * (brightness * (1.0f + 0.035f * fibre + 0.012f * speck));
    return { paper, 1.0f };
}

juce::Path strokeOutline (const juce::Path& centreLine, float thickness)
{
    juce::Path outline;
    // Butt caps make ticks begin exactly on vuScaleRadius instead of overshooting it.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath (outline, centreLine);
    return outline;
}

juce::Path arcOutline (juce::Point<float> pivot, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, from, to, true);
    return strokeOutline (arc, thickness);
}

juce::Path tickOutline (juce::Point<float> pivot, float angle, float length, float thickness)
{
    juce::Path tick;
    tick.startNewSubPath (pointAt (pivot, angle, vuScaleRadius));
    tick.lineTo (pointAt (pivot, angle, vuScaleRadius + length));
    return strokeOutline (tick, thickness);
}

// The least distance from a point to any edge of an outline.
float distanceToOutline (const juce::Path& outline, juce::Point<float> point)
{
    // An empty outline returns float max. The 0.05 tolerance bounds the error of flattening
    // curves.
    auto nearest = std::numeric_limits<float>::max();

    for (juce::PathFlatteningIterator edge (outline, {}, 0.05f); edge.next();)
    {
        const juce::Line<float> segment (edge.x1, edge.y1, edge.x2, edge.y2);
        juce::Point<float> closest;
        nearest = std::min (nearest, segment.getDistanceFromPoint (point, closest));
    }

    return nearest;
}

// A mark's numeral on the mark's angle, moved out from the lines until its ink keeps
// numeralClearance beyond the longest tick: upright numerals beside the slanted ends of the scale
// need to stand further out than those at its top.
juce::Path placeNumeral (juce::Point<float> pivot, float angle, const juce::String& text)
{
    const auto atOrigin = makeScaleText (text, numeralHeight, numeralStroke, {});
    auto radius = printOuterRadius;

    // pivot minus the placement point is where the pivot falls relative to text drawn at the
    // origin. The loop therefore measures the numeral's nearest ink from the pivot, stepping out
    // 0.25 at a time until the gap reaches printOuterRadius plus 3.
    while (distanceToOutline (atOrigin, pivot - pointAt (pivot, angle, radius)) < printOuterRadius + numeralClearance)
        radius += 0.25f;

    auto placed = atOrigin;
    placed.applyTransform (juce::AffineTransform::translation (pointAt (pivot, angle, radius)));
    return placed;
}

void fillShapes (juce::Graphics& g, const std::vector<VuPrintedShape>& shapes)
{
    for (const auto& shape : shapes)
    {
        g.setColour (shape.ink);
        g.fillPath (shape.outline);
    }
}

void printScale (juce::Graphics& g, VuFaceLayout layout)
{
    // Drawing order: lines first, then numerals, then signs.
    const auto print = makeVuScalePrint (layout);
    fillShapes (g, print.lines);
    fillShapes (g, print.numerals);
    fillShapes (g, print.signs);
}

float percentAngle (float percent)
{
    // Percent of the 0 level maps to dB by 20 log10. 10% gives -20 dB, the left end of the scale;
    // 50% gives about -6 dB; 100% gives 0 dB.
    return vuAngleForDb (20.0f * std::log10 (percent / 100.0f));
}

void printPercentScale (juce::Graphics& g, juce::Point<float> pivot)
{
    g.setColour (percentInk);
    // The arc sits 1 inside percentRadius, and its ticks point inwards from percentRadius, away
    // from the main scale.
    g.fillPath (arcOutline (pivot, percentRadius - 1.0f, percentAngle (10.0f), percentAngle (100.0f), 2.0f));

    for (int percent = 10; percent <= 100; percent += 10)
    {
        const auto angle = percentAngle (static_cast<float> (percent));
        // Every 20% gets the long tick and a label 17 further in than the tick's end; the others
        // get 60% length.
        const auto major = percent % 20 == 0;
        juce::Path tick;
        tick.startNewSubPath (pointAt (pivot, angle, percentRadius));
        tick.lineTo (pointAt (pivot, angle, percentRadius - (major ? percentTick : percentTick * 0.6f)));
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

        if (major)
            g.fillPath (makeScaleText (juce::String (percent), 16.0f, 2.4f,
                                       pointAt (pivot, angle, percentRadius - percentTick - 17.0f)));
    }
}

void switchLampOff (juce::Image& image)
{
    // Every pixel is decoded from sRGB to linear and desaturated 25% towards its luminance. It is
    // then cut to 30% and written back opaque.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const LinearColour colour { srgbToLinear (pixel->getRed() / 255.0f),
                                        srgbToLinear (pixel->getGreen() / 255.0f),
                                        srgbToLinear (pixel->getBlue() / 255.0f) };
            const auto grey = luminance (colour);
            const auto dimmed = mixColours (colour, { grey, grey, grey }, 0.25f) * 0.3f;
            *pixel = encodePixel (dimmed, 1.0f);
        }
    }
}
} // namespace

juce::Point<int> vuFaceSize (VuFaceLayout layout) noexcept
{
    // The mono face is 6 px taller than the other layout.
    return { vuFaceWidth, layout == VuFaceLayout::mono ? 301 : 295 };
}

juce::Point<float> vuPivot (VuFaceLayout layout) noexcept
{
    const auto size = vuFaceSize (layout);
    // The pivot lies below the face, at 1.22 times its height, so only the top of each arc shows.
    return { static_cast<float> (size.x) * 0.5f, 1.22f * static_cast<float> (size.y) };
}

VuScalePrint makeVuScalePrint (VuFaceLayout layout)
{
    const auto pivot = vuPivot (layout);
    const auto left = vuAngleForDb (-20.0f), zero = vuAngleForDb (0.0f), right = vuAngleForDb (3.0f);
    const auto inkFor = [] (float db) { return db > 0.0f ? redInk : ink; };
    VuScalePrint print;

    // Band and arc are centred half their thickness outside vuScaleRadius, so each inner edge lies
    // on it, where the ticks start. The red band covers 0 to +3 dB.
    print.lines.push_back (
        { arcOutline (pivot, vuScaleRadius + redBandWidth * 0.5f, zero, right, redBandWidth), redInk });
    print.lines.push_back ({ arcOutline (pivot, vuScaleRadius + arcThickness * 0.5f, left, zero, arcThickness), ink });

    for (auto db : minorMarksDb)
        print.lines.push_back ({ tickOutline (pivot, vuAngleForDb (db), minorTick, 2.2f), inkFor (db) });

    for (auto db : vuMarksDb)
    {
        const auto angle = vuAngleForDb (db);
        // The 0 dB tick is drawn thicker. Marks above 0 dB use red ink.
        print.lines.push_back ({ tickOutline (pivot, angle, majorTick, db == 0.0f ? 4.2f : 3.2f), inkFor (db) });
        print.numerals.push_back (
            { placeNumeral (pivot, angle, juce::String (std::abs (juce::roundToInt (db)))), inkFor (db) });
    }

    // Signs just beyond both ends of the scale.
    const auto signAngle = juce::degreesToRadians (58.0f);
    print.signs.push_back (
        { makeScaleText ("-", 24.0f, 4.0f, pointAt (pivot, -signAngle, vuScaleRadius + 4.0f)), ink });
    print.signs.push_back (
        { makeScaleText ("+", 24.0f, 4.0f, pointAt (pivot, signAngle, vuScaleRadius + 4.0f)), redInk });
    return print;
}

float vuAngleForDb (float db) noexcept
{
    // The clamped dB value becomes a linear amplitude from 0.1 to about 1.4125, which is mapped
    // linearly onto plus or minus 0.9075712 radians. Example: -20 dB gives -0.9076, +3 dB gives
    // +0.9076, and 0 dB gives about 0.337.
    const auto amplitude = std::pow (10.0f, 0.05f * std::clamp (db, -20.0f, 3.0f));
    return (amplitude - 0.1f) / 1.312538f * 1.8151424f - 0.9075712f;
}

juce::Image renderVuFace (VuFaceLayout layout, bool lit)
{
    const auto size = vuFaceSize (layout);
    juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    shadePixels (image, { 0, 0, size.x, size.y }, 1, [size] (double x, double y) { return shadePaper (size, x, y); });

    {
        juce::Graphics g (image);
        printScale (g, layout);
        printPercentScale (g, vuPivot (layout));
    }

    if (! lit)
        switchLampOff (image);

    return image;
}
} // namespace artgen
