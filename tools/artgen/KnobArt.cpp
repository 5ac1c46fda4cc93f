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

// Radii in frame pixels, from the rim inwards.
constexpr float bodyRadius = 43.0f;   // top face of the fluted body, at the bottom of a flute
constexpr float fluteDepth = 1.6f;    // how far each flute cuts into the body's rim
constexpr int fluteCount = 24;
constexpr float bevelWidth = 4.0f;    // rounded edge of the body's top face
constexpr float capRadius = 31.5f;    // coloured insert
constexpr float grooveWidth = 1.3f;   // dark seam around the insert
constexpr float pointerInner = 9.0f;
constexpr float pointerOuter = 40.0f;
constexpr float pointerHalfWidth = 2.4f;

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
        return KnobColours { colour * 0.62f, mixColours (colour, { 1.0f, 1.0f, 1.0f }, 0.35f), 0.55f };
    };

    switch (finish)
    {
        case KnobFinish::gain: return tinted (0xffb98a4e);
        case KnobFinish::freq: return tinted (0xff5b7e9c);
        case KnobFinish::other: return tinted (0xff5fa07a);
        case KnobFinish::main: break;
    }

    return { linearFromArgb (0xff4a4b4e), linearFromArgb (0xffc8cacd), 0.5f };
}

struct Polar
{
    float radius;
    float angle;      // 0 up, clockwise
    float radialX, radialY;
};

Polar toPolar (double x, double y)
{
    const auto dx = static_cast<float> (x - centre);
    const auto dy = static_cast<float> (y - centre);
    const auto radius = std::sqrt (dx * dx + dy * dy);
    const auto inverse = radius > 1.0e-4f ? 1.0f / radius : 0.0f;
    return { radius, std::atan2 (dx, -dy), dx * inverse, dy * inverse };
}

float wrapAngle (double angle)
{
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
    const auto halfway = (light + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
    const auto diffuse = std::max (normal.dot (light), 0.0f);
    const auto blinn = std::pow (std::max (normal.dot (halfway), 0.0f), 24.0f);
    const auto fill = std::max (normal.dot (Vec3 { 0.5f, 0.6f, 0.62f }.normalised()), 0.0f);

    auto colour = surface.albedo * (0.28f + 0.8f * diffuse + 0.12f * fill)
                  + surface.sheen * (surface.gloss * blinn);

    if (surface.spunSheen > 0.0f)
    {
        const auto along = tangentX * halfway.x + tangentY * halfway.y;
        const auto across = std::sqrt (std::max (1.0f - along * along, 0.0f));
        colour = colour + surface.sheen * (surface.spunSheen * std::pow (across, 90.0f) * diffuse);
    }

    return colour;
}

ShadedSample shadeKnob (const KnobColours& colours, double pointerAngle, double x, double y)
{
    const auto p = toPolar (x, y);

    if (p.radius > knobBodyRadius)
        return { {}, 0.0f };

    const auto local = wrapAngle (p.angle - pointerAngle);
    const auto tangentX = -p.radialY, tangentY = p.radialX;

    // Scalloped rim of the body: each flute is a shallow round cut.
    const auto phase = static_cast<float> (fluteCount) * local;
    const auto scallop = 0.5f + 0.5f * std::cos (phase);
    const auto rimRadius = bodyRadius + fluteDepth * (1.0f - scallop * scallop);
    const auto rimSlope = fluteDepth * 2.0f * scallop * 0.5f * static_cast<float> (fluteCount) * std::sin (phase);

    if (p.radius > rimRadius)
    {
        // Skirt: a turned flange whose outer edge rolls off; the body shades it on the side away
        // from the light.
        const auto roll = smoothStep (46.0f, knobBodyRadius, p.radius);
        const auto slope = -(0.15f + 2.4f * roll * roll);
        const auto normal = normalFromSlopes (slope * p.radialX, slope * p.radialY);
        const auto turning = 0.94f + 0.12f * valueNoise (p.radius * 4.0, 0.5, 0x51u);
        const MetalSurface skirt { linearFromArgb (0xff3a3836) * turning, linearFromArgb (0xff9a9894), 0.35f, 0.0f };
        auto colour = lightMetal (skirt, normal, tangentX, tangentY);

        const auto away = std::max (0.0f, p.radialX * 0.587f + p.radialY * 0.809f);
        const auto contact = std::exp (-(p.radius - rimRadius) / 2.2f);
        colour = colour * (1.0f - 0.8f * contact * (0.35f + 0.65f * away));

        const auto outline = smoothStep (48.8f, knobBodyRadius, p.radius);
        colour = colour * (1.0f - 0.55f * outline);

        const auto markAlong = p.radius * std::cos (local);
        const auto markAcross = std::abs (p.radius * std::sin (local));
        if (markAlong > 45.0f && markAcross < 1.3f)
            colour = mixColours (colour, linearFromArgb (0xffd9d1bb) * (0.45f + 0.5f * normal.dot (keyLightDirection())), 0.9f);

        return { colour, 1.0f };
    }

    const auto insetFromRim = rimRadius - p.radius;
    const auto pointerAlong = p.radius * std::cos (local);
    const auto pointerAcross = p.radius * std::sin (local);
    const auto clampedAlong = std::clamp (pointerAlong, pointerInner, pointerOuter);
    const auto pointerDistance = std::hypot (pointerAlong - clampedAlong, pointerAcross);

    if (pointerDistance < pointerHalfWidth)
    {
        // Engraved pointer filled with ivory paint: matte, a touch darker near its edges.
        const auto edge = smoothStep (pointerHalfWidth - 0.9f, pointerHalfWidth, pointerDistance);
        const auto paint = linearFromArgb (0xfff0e9d6);
        return { paint * (0.92f - 0.3f * edge), 1.0f };
    }

    if (insetFromRim < bevelWidth)
    {
        // Rounded edge of the body's top face, following the scalloped outline.
        const auto t = 1.0f - insetFromRim / bevelWidth;
        const auto steepness = 2.2f * t * t;
        auto edgeX = p.radialX - rimSlope / std::max (p.radius, 1.0f) * tangentX;
        auto edgeY = p.radialY - rimSlope / std::max (p.radius, 1.0f) * tangentY;
        const auto length = std::max (std::hypot (edgeX, edgeY), 1.0e-4f);
        edgeX /= length;
        edgeY /= length;
        const auto normal = normalFromSlopes (-steepness * edgeX, -steepness * edgeY);
        const MetalSurface bevel { linearFromArgb (0xff33322f), linearFromArgb (0xffd8d6d0), 0.9f, 0.0f };
        return { lightMetal (bevel, normal, tangentX, tangentY), 1.0f };
    }

    const auto turning = 0.9f + 0.2f * valueNoise (p.radius * 6.0, 3.5, 0x7au);

    if (p.radius > capRadius + grooveWidth)
    {
        // Top face of the body: dark anodised metal, spun.
        const MetalSurface face { linearFromArgb (0xff2e2d2b) * turning, linearFromArgb (0xff8c8a86), 0.2f, 0.35f };
        return { lightMetal (face, { 0.0f, 0.0f, 1.0f }, tangentX, tangentY), 1.0f };
    }

    if (p.radius > capRadius)
    {
        const auto depth = std::sin (static_cast<float> (pi) * (p.radius - capRadius) / grooveWidth);
        return { linearFromArgb (0xff141312) * (1.0f - 0.4f * depth), 1.0f };
    }

    // Coloured insert, spun, very slightly domed.
    const auto dome = -0.06f * p.radius / capRadius;
    const auto normal = normalFromSlopes (dome * p.radialX, dome * p.radialY);
    const MetalSurface cap { colours.capAlbedo * turning, colours.capSheen, 0.25f, colours.capSheenStrength };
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
    const auto firstFrame = std::max (region.getY() / knobFrameSize, 0);
    const auto lastFrame = std::min ((region.getBottom() - 1) / knobFrameSize, knobFrameCount - 1);

    for (int frame = firstFrame; frame <= lastFrame; ++frame)
    {
        const juce::Rectangle<int> frameArea (0, frame * knobFrameSize, knobFrameSize, knobFrameSize);
        const auto overlap = frameArea.getIntersection (region);

        if (overlap.isEmpty())
            continue;

        juce::Image part (juce::Image::ARGB, overlap.getWidth(), overlap.getHeight(), true, juce::SoftwareImageType());
        renderFrameInto (part, finish, frame, overlap.translated (0, -frame * knobFrameSize));
        copyPixels (part, image, overlap.getPosition() - region.getPosition());
    }

    return image;
}
} // namespace artgen
