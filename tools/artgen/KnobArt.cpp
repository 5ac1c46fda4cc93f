/*
 * Paints the rotary knob as a film strip in which each frame shows the knob at one pointer angle,
 * shaded per pixel from concentric zones: skirt, fluted chamfer, spun top face, groove, and
 * coloured insert with pointer. Angles are measured relative to the pointer, so every angular
 * feature turns with it. renderKnobStripRegion renders each frame a region overlaps through
 * shadePixels and copies it into place, so any region matches the same pixels of a full strip.
 */
#include "KnobArt.h"

#include "ArtNoise.h"
#include "ArtPixels.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr float centre = knobFrameSize * 0.5f;

// Radii in frame pixels, from the centre out.
constexpr float capRadius = 31.5f;  // coloured insert
constexpr float capBevel = 1.8f;    // its rounded edge
constexpr float grooveWidth = 1.3f; // dark seam around the insert
constexpr float fluteStart = 37.0f; // the body's top face turns into the fluted chamfer here
constexpr float bodyRadius = 44.0f; // outer edge of the body; the skirt lies beyond
constexpr int fluteCount = 36;
constexpr float pointerInner = 8.0f;
constexpr float pointerOuter = 29.0f;
constexpr float pointerHalfWidth = 2.4f;
constexpr float markInner = 45.3f; // the pointer's continuation on the skirt
constexpr float markHalfWidth = 1.4f;

struct KnobColours
{
    LinearColour capAlbedo;
    LinearColour capSheen;
    float capSheenStrength;
};

KnobColours coloursFor (KnobFinish finish)
{
    const auto tinted = [] (juce::uint32 tint)
    {
        const auto colour = linearFromArgb (tint);
        // Tinted finishes brighten the tint by 1.2 for the insert and mix it 40% toward white for
        // its sheen; main uses fixed greys instead.
        return KnobColours { colour * 1.2f, mixColours (colour, { 1.0f, 1.0f, 1.0f }, 0.4f), 0.5f };
    };

    switch (finish)
    {
        case KnobFinish::gain: return tinted (0xffb98a4e);
        case KnobFinish::freq: return tinted (0xff5b7e9c);
        case KnobFinish::other: return tinted (0xff5fa07a);
        case KnobFinish::main: break;
    }

    return { linearFromArgb (0xff6a6b6f), linearFromArgb (0xffd0d2d5), 0.5f };
}

struct Polar
{
    float radius;
    float angle; // 0 up, clockwise
    float radialX, radialY;
};

Polar toPolar (double x, double y)
{
    const auto dx = static_cast<float> (x - centre);
    const auto dy = static_cast<float> (y - centre);
    const auto radius = std::sqrt (dx * dx + dy * dy);
    const auto inverse = radius > 1.0e-4f ? 1.0f / radius : 0.0f;
    // atan2(dx, -dy) with y pointing down puts 0 straight up and grows clockwise: a point directly
    // right of the centre gives pi/2; at the exact centre the radial direction stays zero.
    return { radius, std::atan2 (dx, -dy), dx * inverse, dy * inverse };
}

float wrapAngle (double angle)
{
    // remainder maps into [-pi, pi], so a pixel on the pointer's axis has local angle 0 whatever
    // the turn.
    return static_cast<float> (std::remainder (angle, 2.0 * pi));
}

// Metal lighting: ambient plus diffuse from the key light, a broad Blinn lobe and, for spun
// surfaces, an anisotropic lobe across the circular machining marks.
struct MetalSurface
{
    LinearColour albedo;
    LinearColour sheen;
    float gloss = 0.3f;
    float spunSheen = 0.0f;
};

LinearColour lightMetal (const MetalSurface& surface, Vec3 normal, float tangentX, float tangentY)
{
    const auto light = keyLightDirection();
    // Halfway vector between the light and a viewer looking straight down the z axis, used by both
    // specular lobes.
    const auto halfway = (light + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
    const auto diffuse = std::max (normal.dot (light), 0.0f);
    const auto blinn = std::pow (std::max (normal.dot (halfway), 0.0f), 24.0f);
    const auto fill = std::max (normal.dot (Vec3 { 0.5f, 0.6f, 0.62f }.normalised()), 0.0f);

    auto colour = surface.albedo * (0.28f + 0.8f * diffuse + 0.12f * fill) + surface.sheen * (surface.gloss * blinn);

    if (surface.spunSheen > 0.0f)
    {
        // along is how far the halfway vector's xy projection follows the machining tangent;
        // across peaks where they are perpendicular, and the power of 90 narrows that into a thin
        // streak.
        const auto along = tangentX * halfway.x + tangentY * halfway.y;
        const auto across = std::sqrt (std::max (1.0f - along * along, 0.0f));
        colour = colour + surface.sheen * (surface.spunSheen * std::pow (across, 90.0f) * diffuse);
    }

    return colour;
}

LinearColour shadeSkirt (const Polar& p, float local, float tangentX, float tangentY)
{
    // A turned flange whose outer edge rolls off; the body above it shades it on the side away
    // from the light.
    const auto roll = smoothStep (46.5f, knobBodyRadius, p.radius);
    const auto slope = -(0.12f + 2.4f * roll * roll);
    const auto normal = normalFromSlopes (slope * p.radialX, slope * p.radialY);
    const auto turning = 0.94f + 0.12f * valueNoise (p.radius * 4.0, 0.5, 0x51u);
    const MetalSurface skirt { linearFromArgb (0xff393735) * turning, linearFromArgb (0xff9a9894), 0.35f, 0.0f };
    auto colour = lightMetal (skirt, normal, tangentX, tangentY);

    // The weights are the key light's horizontal direction reversed, so away is 1 on the side
    // facing away from the light and 0 on the lit side.
    const auto away = std::max (0.0f, p.radialX * 0.587f + p.radialY * 0.809f);
    // Falls from 1 at the body edge to about 0.37 at 1.8 pixels out, darkening by up to 75% away
    // from the light but only 22.5% toward it.
    const auto contact = std::exp (-(p.radius - bodyRadius) / 1.8f);
    colour = colour * (1.0f - 0.75f * contact * (0.3f + 0.7f * away));

    const auto markAlong = p.radius * std::cos (local);
    const auto markAcross = std::abs (p.radius * std::sin (local));
    // Only points on the pointer's side (cosine positive) beyond markInner and within the half
    // width get the mark, so it extends the pointer outward.
    if (markAlong > markInner && markAcross < markHalfWidth)
        colour = linearFromArgb (0xffe6dec8) * (0.5f + 0.45f * std::max (normal.dot (keyLightDirection()), 0.0f));

    const auto outline = smoothStep (48.9f, knobBodyRadius, p.radius);
    return colour * (1.0f - 0.6f * outline);
}

LinearColour shadeFlutes (const Polar& p, float local, float tangentX, float tangentY)
{
    // Chamfer round the top of the body, cut by flutes: each flute turns one flank to the light
    // and one away, so the grip shows as alternating facets that turn with the knob.
    const auto t = (p.radius - fluteStart) / (bodyRadius - fluteStart);
    const auto radialSlope = -(0.35f + 1.5f * t * t);
    const auto phase = static_cast<float> (fluteCount) * local;
    // phase completes one sine period per flute, so within each flute the tangential slope changes
    // sign and the two flanks face opposite ways.
    const auto tangentialSlope = (0.2f + 0.35f * t) * std::sin (phase);
    const auto normal = normalFromSlopes (radialSlope * p.radialX + tangentialSlope * tangentX,
                                          radialSlope * p.radialY + tangentialSlope * tangentY);
    // Darkens by up to 30% at each valley, where phase is a multiple of 2 pi: local = 0 gives 0.7.
    const auto valley = 1.0f - 0.3f * std::pow (0.5f + 0.5f * std::cos (phase), 3.0f);
    const MetalSurface flutes { linearFromArgb (0xff34322f) * valley, linearFromArgb (0xffb5b3ae), 0.4f, 0.0f };
    return lightMetal (flutes, normal, tangentX, tangentY);
}

ShadedSample shadeKnob (const KnobColours& colours, double pointerAngle, double x, double y)
{
    const auto p = toPolar (x, y);

    if (p.radius > knobBodyRadius)
        return { {}, 0.0f };

    const auto local = wrapAngle (p.angle - pointerAngle);
    const auto tangentX = -p.radialY, tangentY = p.radialX;

    if (p.radius > bodyRadius)
        return { shadeSkirt (p, local, tangentX, tangentY), 1.0f };

    if (p.radius > fluteStart)
        return { shadeFlutes (p, local, tangentX, tangentY), 1.0f };

    const auto turning = 0.9f + 0.2f * valueNoise (p.radius * 6.0, 3.5, 0x7au);

    if (p.radius > capRadius + grooveWidth)
    {
        // Top face of the body: dark anodised metal, spun.
        const MetalSurface face { linearFromArgb (0xff2f2d2b) * turning, linearFromArgb (0xff8c8a86), 0.2f, 0.4f };
        // With a flat normal, only the turning noise and the spun streak vary across the face.
        return { lightMetal (face, { 0.0f, 0.0f, 1.0f }, tangentX, tangentY), 1.0f };
    }

    if (p.radius > capRadius)
    {
        // The sine is 0 at both edges of the groove and 1 at its middle, so the seam is darkest,
        // at factor 0.6, in its centre.
        const auto depth = std::sin (static_cast<float> (pi) * (p.radius - capRadius) / grooveWidth);
        return { linearFromArgb (0xff131211) * (1.0f - 0.4f * depth), 1.0f };
    }

    const auto pointerAlong = p.radius * std::cos (local);
    const auto pointerAcross = p.radius * std::sin (local);
    const auto clampedAlong = std::clamp (pointerAlong, pointerInner, pointerOuter);
    // Distance to the segment from pointerInner to pointerOuter on the pointer axis, giving the
    // line rounded ends: a point at radius 20 on the axis has distance 0.
    const auto pointerDistance = std::hypot (pointerAlong - clampedAlong, pointerAcross);

    if (pointerDistance < pointerHalfWidth)
    {
        // Engraved line filled with ivory paint: matte, a touch darker along its edges.
        const auto edge = smoothStep (pointerHalfWidth - 0.9f, pointerHalfWidth, pointerDistance);
        return { linearFromArgb (0xfff2ebd8) * (0.92f - 0.3f * edge), 1.0f };
    }

    // Coloured insert: spun, very slightly domed, its edge rounded over.
    const auto edge = smoothStep (capRadius - capBevel, capRadius, p.radius);
    // A slight dome reaching -0.06 at the rim plus a bevel term down to -1.6 over the last
    // capBevel pixels; gloss rises with the bevel so the edge catches highlights.
    const auto slope = -0.06f * p.radius / capRadius - 1.6f * edge * edge;
    const auto normal = normalFromSlopes (slope * p.radialX, slope * p.radialY);
    const MetalSurface cap { colours.capAlbedo * turning, colours.capSheen, 0.25f + 0.5f * edge,
                             colours.capSheenStrength };
    return { lightMetal (cap, normal, tangentX, tangentY), 1.0f };
}

void renderFrameInto (juce::Image& target, KnobFinish finish, int frame, juce::Rectangle<int> frameRegion)
{
    const auto colours = coloursFor (finish);
    const auto angle = knobPointerAngle (frame);
    shadePixels (target, frameRegion, 4, [&] (double x, double y) { return shadeKnob (colours, angle, x, y); });
}
} // namespace

double knobPointerAngle (int frame) noexcept
{
    // Frame 0 sits 135 degrees anticlockwise from up, the last frame 135 degrees clockwise, with
    // the frames evenly spaced over 270 degrees.
    return (-135.0 + 270.0 * frame / (knobFrameCount - 1)) * pi / 180.0;
}

juce::Image renderKnobFrame (KnobFinish finish, int frame)
{
    juce::Image image (juce::Image::ARGB, knobFrameSize, knobFrameSize, true, juce::SoftwareImageType());
    renderFrameInto (image, finish, frame, { 0, 0, knobFrameSize, knobFrameSize });
    return image;
}

juce::Image renderKnobStripRegion (KnobFinish finish, juce::Rectangle<int> region)
{
    juce::Image image (juce::Image::ARGB, region.getWidth(), region.getHeight(), true, juce::SoftwareImageType());
    // Frames are stacked down the strip, so dividing the region's top and bottom rows by the frame
    // size gives the first and last frame it touches, clamped to the strip.
    const auto firstFrame = std::max (region.getY() / knobFrameSize, 0);
    const auto lastFrame = std::min ((region.getBottom() - 1) / knobFrameSize, knobFrameCount - 1);

    for (int frame = firstFrame; frame <= lastFrame; ++frame)
    {
        const juce::Rectangle<int> frameArea (0, frame * knobFrameSize, knobFrameSize, knobFrameSize);
        const auto overlap = frameArea.getIntersection (region);

        if (overlap.isEmpty())
            continue;

        juce::Image part (juce::Image::ARGB, overlap.getWidth(), overlap.getHeight(), true, juce::SoftwareImageType());
        // Translating the overlap into frame-local coordinates lets the shader see every frame
        // centred at the same point, so each part matches renderKnobFrame for that frame.
        renderFrameInto (part, finish, frame, overlap.translated (0, -frame * knobFrameSize));
        copyPixels (part, image, overlap.getPosition() - region.getPosition());
    }

    return image;
}
} // namespace artgen
