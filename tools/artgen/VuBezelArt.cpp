/*
 * Shades the VU bezel frame per point through shadePixels. Points in the window, and outside the
 * rounded outer box, come back fully transparent. The rest is lit metal whose slope is set by
 * signed distances to the outer edge and to the window. A rolled outer rim wins over the chamfer
 * into the window, and screw heads override both. All distances are taken with y divided by
 * vuBezelSquash, so shapes round in those units look round once the image is squeezed for display.
 */
#include "VuBezelArt.h"

#include "ArtNoise.h"
#include "ArtPixels.h"

#include <array>
#include <cmath>

namespace artgen
{
namespace
{
// Lengths below are in display-true units: x as in the image, y divided by vuBezelSquash.
constexpr float outerCorner = 26.0f;
constexpr float outerRoll = 9.0f;
constexpr float innerChamfer = 13.0f;
constexpr float screwRadius = 8.5f;

// Signed distance to a rounded box, negative inside. The inside term max(qx, qy) gives the depth
// to the nearest side.
float boxDistance (float x, float y, float left, float top, float right, float bottom, float corner)
{
    const auto cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const auto qx = std::abs (x - cx) - ((right - left) * 0.5f - corner);
    const auto qy = std::abs (y - cy) - ((bottom - top) * 0.5f - corner);
    const auto outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - corner;
}

LinearColour lightBezel (LinearColour albedo, Vec3 normal, float gloss)
{
    const auto light = keyLightDirection();
    const auto halfway = (light + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
    const auto diffuse = std::max (normal.dot (light), 0.0f);
    const auto sheen = std::pow (std::max (normal.dot (halfway), 0.0f), 28.0f);
    return albedo * (0.3f + 0.8f * diffuse) + LinearColour { 0.55f, 0.54f, 0.52f } * (gloss * sheen);
}

ShadedSample shadeBezel (double imageX, double imageY)
{
    const auto window = vuBezelWindow();

    // The window test uses raw image coordinates, since vuBezelWindow is given in image pixels.
    if (window.contains (static_cast<float> (imageX), static_cast<float> (imageY)))
        return { {}, 0.0f };

    const auto x = static_cast<float> (imageX);
    const auto y = static_cast<float> (imageY) / vuBezelSquash;
    const auto height = vuBezelHeight / vuBezelSquash;
    const auto outer = boxDistance (x, y, 0.0f, 0.0f, vuBezelWidth, height, outerCorner);

    if (outer > 0.0f)
        return { {}, 0.0f };

    const auto top = window.getY() / vuBezelSquash, bottom = window.getBottom() / vuBezelSquash;
    // The window has no corner radius. toWindow is positive everywhere past the first test,
    // because those points lie outside the window.
    const auto toWindow = boxDistance (x, y, window.getX(), top, window.getRight(), bottom, 0.0f);

    // Gradient of the distances by central differences (cheap enough at this size).
    const auto gradient = [] (auto&& field, float px, float py)
    {
        // Steps of 0.25 units either side; each call to gradient costs four distance evaluations.
        const auto e = 0.25f;
        return juce::Point<float> ((field (px + e, py) - field (px - e, py)) / (2 * e),
                                   (field (px, py + e) - field (px, py - e)) / (2 * e));
    };
    const auto outerField = [height] (float px, float py)
    { return boxDistance (px, py, 0.0f, 0.0f, vuBezelWidth, height, outerCorner); };
    const auto windowField = [&] (float px, float py)
    { return boxDistance (px, py, window.getX(), top, window.getRight(), bottom, 0.0f); };

    float slopeX = 0.0f, slopeY = 0.0f;
    auto albedo = linearFromArgb (0xff2b2a28);
    auto gloss = 0.35f;

    // Within 9 units of the outer edge, t runs from 0 to 1 at the edge and the slope grows as 2.4
    // t squared. The negative sign makes the rim fall away outwards.
    if (-outer < outerRoll)
    {
        // Rounded outer edge: falls away outwards.
        const auto t = 1.0f - (-outer) / outerRoll;
        const auto slope = 2.4f * t * t;
        const auto g = gradient (outerField, x, y);
        slopeX = -slope * g.x;
        slopeY = -slope * g.y;
        gloss = 0.6f;
    }
    else if (toWindow < innerChamfer)
    {
        // Chamfer down into the window: the side under the light catches it.
        const auto t = toWindow / innerChamfer;
        const auto slope = 0.9f * (1.0f - t * t);
        const auto g = gradient (windowField, x, y);
        slopeX = slope * g.x;
        slopeY = slope * g.y;
        albedo = linearFromArgb (0xff242321);
        gloss = 0.5f;
    }

    // Screw centres sit 29 in from the sides and 23 in from the top and bottom, in squashed units.
    // With radius 8.5 they cannot overlap.
    const std::array<juce::Point<float>, 4> screws { { { 29.0f, 23.0f },
                                                       { vuBezelWidth - 29.0f, 23.0f },
                                                       { 29.0f, height - 23.0f },
                                                       { vuBezelWidth - 29.0f, height - 23.0f } } };

    for (auto screw : screws)
    {
        const auto dx = x - screw.x, dy = y - screw.y;
        const auto radius = std::hypot (dx, dy);

        if (radius < screwRadius)
        {
            const auto t = radius / screwRadius;
            const auto dome = 0.8f * t;
            slopeX = dome * dx / std::max (radius, 1.0e-4f);
            slopeY = dome * dy / std::max (radius, 1.0e-4f);
            // The slot runs along the diagonal where dx equals dy, 1.6 units either side of it. It
            // stops at 85% of the radius and darkens the albedo to a quarter.
            albedo = linearFromArgb (0xff4a4845) * (std::abs (dx - dy) < 1.6f && t < 0.85f ? 0.25f : 1.0f);
            gloss = 0.7f;
        }
    }

    const auto grain = 0.05f * (valueNoise (x / 160.0, y / 0.9, 0xb1u) - 0.5f)
                       + 0.02f * latticeSigned (static_cast<int> (imageX), static_cast<int> (imageY), 0xb2u);
    auto colour = lightBezel (albedo * (1.0f + grain), normalFromSlopes (slopeX, slopeY), gloss);

    // Dark seam where the chamfer meets the face.
    colour = colour * (1.0f - 0.7f * std::exp (-toWindow / 1.2f));
    return { colour, 1.0f };
}
} // namespace

juce::Rectangle<float> vuBezelWindow() noexcept
{
    // 633 x 383, at 58.5 from each side of the 750 x 500 image.
    return juce::Rectangle<float> (vuBezelWindowInset, vuBezelWindowInset, vuBezelWidth - 2 * vuBezelWindowInset,
                                   vuBezelHeight - 2 * vuBezelWindowInset);
}

juce::Image renderVuBezelRegion (juce::Rectangle<int> region)
{
    juce::Image image (juce::Image::ARGB, region.getWidth(), region.getHeight(), true, juce::SoftwareImageType());
    shadePixels (image, region, 3, shadeBezel);
    return image;
}
} // namespace artgen
