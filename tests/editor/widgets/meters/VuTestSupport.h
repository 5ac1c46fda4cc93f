#pragma once

#include "editor/widgets/meters/MeterTestSupport.h"
#include "editor/widgets/meters/VuScale.h"

// Where a face's needle must stand, worked out here rather than taken from the code under test:
// the pivot 0.22 face heights below the face's bottom edge, centred, and the length that keeps the
// tip 11 px inside the sides at the stops and 0.21 heights below the top.
inline VuNeedleGeometry expectedNeedle (juce::Rectangle<float> face)
{
    VuNeedleGeometry geometry;
    geometry.pivot = { face.getCentreX(), face.getBottom() + 0.22f * face.getHeight() };
    const auto sideLimited = (0.5f * face.getWidth() - 11.0f) / std::sin (0.9075712f) - 11.0f;
    const auto heightLimited = geometry.pivot.y - face.getY() - 0.21f * face.getHeight();
    geometry.length = std::max (12.0f, std::min (sideLimited, heightLimited));
    return geometry;
}

// How red a pixel is: red over the larger of green and blue. The needle (0xffb03030) scores 128,
// the cream and grey faces and the dark bezel under 40.
inline int rednessOf (juce::Colour c) noexcept
{
    return static_cast<int> (c.getRed()) - static_cast<int> (std::max (c.getGreen(), c.getBlue()));
}

// The share of points along a needle (between the given parts of its length, and inside `within`)
// at which the image, drawn at `scale`, holds a red pixel (the pixel under the point or one of its
// four neighbours, so antialiasing at low scales does not matter).
inline float redShareAlong (const juce::Image& image, float scale, const VuNeedleGeometry& geometry, float angle,
                            juce::Rectangle<float> within, float fromPart = 0.3f, float toPart = 0.8f)
{
    int samples = 0, red = 0;

    for (auto r = fromPart * geometry.length; r <= toPart * geometry.length; r += 1.0f)
    {
        const auto p = geometry.pointAt (angle, r);

        if (! within.reduced (2.0f).contains (p))
            continue;

        const auto px = static_cast<int> (std::floor (p.x * scale)), py = static_cast<int> (std::floor (p.y * scale));
        int best = -255;

        for (const auto& [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } })
            if (image.getBounds().contains (px + dx, py + dy))
                best = std::max (best, rednessOf (image.getPixelAt (px + dx, py + dy)));

        ++samples;
        red += best >= 70 ? 1 : 0;
    }

    return samples == 0 ? 0.0f : static_cast<float> (red) / static_cast<float> (samples);
}
