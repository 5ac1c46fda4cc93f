/*
 * Renders the editor background procedurally, one region at a time. makeGeometry lays out plates,
 * recessed wells, the display pocket and corner screws in design coordinates for the chosen
 * layout. renderPanelRegion then passes shadePanel to shadePixels for each point. shadePanel
 * converts image pixels to design pixels, picks the nearest plate by signed distance, and returns
 * chassis outside every plate and screw shading on a screw head. Everywhere else it shades brushed
 * metal with a rolled edge, recess walls and cast shadows, lit by lightSurface. The geometry is
 * rebuilt on every call, so regions render independently of each other.
 */
#include "PanelArt.h"

#include "ArtNoise.h"
#include "ArtPixels.h"

#include <array>
#include <cmath>
#include <vector>

namespace artgen
{
namespace
{
// Design coordinates of the editor window.
constexpr float designWidth = 1524.0f;
constexpr float plateX = 48.0f, plateWidth = 1428.0f, plateHeight = 276.0f;
constexpr float upperPlateY = 98.0f, lowerPlateY = 374.0f;
// With the plates 276 apart and 276 tall, insetting each by 1 ends the upper plate at 373 and
// starts the lower at 375.
constexpr float plateInset = 1.0f; // leaves a 2 px seam of chassis between the two plates
constexpr float plateCorner = 7.0f;
constexpr float plateBevel = 2.0f;

// Section edges of the control row and the top and height of its wells, relative to the plate.
constexpr std::array<float, 8> sectionEdges { 148.0f, 250.0f, 340.0f, 635.0f, 882.0f, 1077.0f, 1286.0f, 1376.0f };
constexpr float sectionTopInPlate = 12.0f, sectionHeight = 252.0f;
constexpr float wellInset = 3.5f, wellCorner = 6.0f, wellWall = 2.5f;

// The display row in the upper plate, and the pocket it sits in.
constexpr float displayX = 148.0f, displayTopInPlate = 12.0f, displayWidth = 1226.0f, displayHeight = 252.0f;
constexpr float pocketMargin = 5.0f, pocketCorner = 9.0f, pocketWall = 2.0f;

constexpr float screwRadius = 5.5f;

struct RoundedBox
{
    // All in design pixels; corner is the radius of the rounded corners.
    float x, y, w, h, corner;

    // Signed distance (negative inside) and its gradient.
    float distance (float px, float py, float& gradX, float& gradY) const noexcept
    {
        // q measures how far the point lies beyond the inner rectangle left after shrinking the
        // box by the corner radius. Example: box 0,0,100,50 with corner 10 at the centre (50,25)
        // gives qx -40 and qy -15, so the result is -25 with gradient (0, 1).
        const auto cx = x + w * 0.5f, cy = y + h * 0.5f;
        const auto qx = std::abs (px - cx) - (w * 0.5f - corner);
        const auto qy = std::abs (py - cy) - (h * 0.5f - corner);
        const auto sx = px < cx ? -1.0f : 1.0f, sy = py < cy ? -1.0f : 1.0f;

        // Both axes beyond the inner rectangle means the point lies in a corner zone, where the
        // distance and gradient are radial from the corner circle's centre; length is positive
        // here, so the division is defined.
        if (qx > 0.0f && qy > 0.0f)
        {
            const auto length = std::sqrt (qx * qx + qy * qy);
            gradX = sx * qx / length;
            gradY = sy * qy / length;
            return length - corner;
        }

        // Otherwise the axis with the larger q is the nearest side, and the gradient is that
        // axis's outward unit direction.
        if (qx > qy)
        {
            gradX = sx;
            gradY = 0.0f;
            return qx - corner;
        }

        gradX = 0.0f;
        gradY = sy;
        return qy - corner;
    }

    float distance (float px, float py) const noexcept
    {
        float gx, gy;
        return distance (px, py, gx, gy);
    }
};

struct Screw
{
    float x, y, slotAngle;
};

struct PanelGeometry
{
    std::vector<RoundedBox> plates;
    std::vector<RoundedBox> wells;
    std::vector<RoundedBox> pockets;
    std::vector<Screw> screws;
};

RoundedBox insetPlate (float y)
{
    return { plateX + plateInset, y + plateInset, plateWidth - 2 * plateInset, plateHeight - 2 * plateInset,
             plateCorner };
}

void addScrews (PanelGeometry& geometry, float plateY, std::uint32_t seed)
{
    // The four corners of a plate, 15 in from its sides and 16 in from its top and bottom, in
    // design pixels.
    const std::array<juce::Point<float>, 4> places { { { plateX + 15.0f, plateY + 16.0f },
                                                       { plateX + plateWidth - 15.0f, plateY + 16.0f },
                                                       { plateX + 15.0f, plateY + plateHeight - 16.0f },
                                                       { plateX + plateWidth - 15.0f,
                                                         plateY + plateHeight - 16.0f } } };
    int index = 0;

    for (auto place : places)
        geometry.screws.push_back (
            { place.x, place.y, latticeUnit (index++, 0, seed) * juce::MathConstants<float>::pi });
}

void addSectionWells (PanelGeometry& geometry, float plateY)
{
    // The eight edges bound seven sections, giving seven wells. The first is x 151.5, width 95,
    // height 245, inset 3.5 on each side.
    for (size_t i = 0; i + 1 < sectionEdges.size(); ++i)
    {
        const auto x = sectionEdges[i], w = sectionEdges[i + 1] - sectionEdges[i];
        geometry.wells.push_back ({ x + wellInset, plateY + sectionTopInPlate + wellInset, w - 2 * wellInset,
                                    sectionHeight - 2 * wellInset, wellCorner });
    }
}

PanelGeometry makeGeometry (PanelLayout layout)
{
    PanelGeometry geometry;
    geometry.plates.push_back (insetPlate (upperPlateY));
    addScrews (geometry, upperPlateY, 0x5c1u);

    // The full layout puts the pocket in the upper plate and the wells in the lower one. The
    // compact layout has a single plate carrying the wells.
    if (layout == PanelLayout::full)
    {
        geometry.plates.push_back (insetPlate (lowerPlateY));
        addScrews (geometry, lowerPlateY, 0x5c2u);
        geometry.pockets.push_back ({ displayX - pocketMargin, upperPlateY + displayTopInPlate - pocketMargin,
                                      displayWidth + 2 * pocketMargin, displayHeight + 2 * pocketMargin,
                                      pocketCorner });
        addSectionWells (geometry, lowerPlateY);
    }
    else
    {
        addSectionWells (geometry, upperPlateY);
    }

    return geometry;
}

// Light falls from the top left; its direction in the image plane, towards the light.
constexpr float towardLightX = -0.587f, towardLightY = -0.809f;

// plateDistance is the distance to the nearest plate, positive out here. Occlusion is 1 at a
// plate's edge, which halves the colour, and falls to about 0.37 at 3 px, which leaves a factor of
// about 0.82.
LinearColour chassisColour (float x, float y, float plateDistance)
{
    const auto mottle = fractalNoise (x / 60.0, y / 60.0, 4, 0xc4u);
    const auto grain = latticeSigned (static_cast<int> (std::floor (x * 2)), static_cast<int> (std::floor (y * 2)),
                                      0xc5u);
    auto colour = linearFromArgb (0xff1a1918) * (0.9f + 0.2f * mottle + 0.05f * grain);
    const auto occlusion = std::exp (-std::max (plateDistance, 0.0f) / 3.0f);
    return colour * (1.0f - 0.5f * occlusion);
}

// Brushed metal, grain running left to right; x and y in image pixels.
float brushedGrain (float x, float y, std::uint32_t seed)
{
    // The x scale is hundreds of times longer than the y scale, so the fine and medium layers form
    // horizontal streaks. Each term is centred by subtracting 0.5 and then weighted.
    const auto fine = valueNoise (x / 320.0, y / 0.85, seed);
    const auto medium = valueNoise (x / 900.0, y / 7.0, seed + 1u);
    const auto broad = fractalNoise (x / 700.0, y / 500.0, 3, seed + 2u);
    const auto speck = latticeSigned (static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)), seed + 3u);
    return 0.16f * (fine - 0.5f) + 0.1f * (medium - 0.5f) + 0.1f * (broad - 0.5f) + 0.02f * speck;
}

LinearColour lightSurface (LinearColour albedo, Vec3 normal, float gloss)
{
    // Ambient 0.3 plus 0.75 of the diffuse term, and a warm highlight with exponent 30 from the
    // halfway vector between the light and a viewer straight above (0, 0, 1).
    const auto light = keyLightDirection();
    const auto halfway = (light + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
    const auto diffuse = std::max (normal.dot (light), 0.0f);
    const auto sheen = std::pow (std::max (normal.dot (halfway), 0.0f), 30.0f);
    return albedo * (0.3f + 0.75f * diffuse) + LinearColour { 0.6f, 0.58f, 0.55f } * (gloss * sheen);
}

LinearColour shadeScrew (const Screw& screw, float dx, float dy, float radius)
{
    // Domed head with one slot, sitting in a small counterbore.
    const auto t = radius / screwRadius;
    // The slope is 0 at the centre, which keeps the top flat, and about 1.0 at the rim, where t is
    // 1 and the root is sqrt(0.3). The 0.05 floor keeps the root positive for any t.
    const auto dome = 0.55f * t / std::sqrt (std::max (1.0f - 0.7f * t * t, 0.05f));
    auto normal = normalFromSlopes (dome * dx / std::max (radius, 1e-4f), dome * dy / std::max (radius, 1e-4f));
    const auto slotX = std::cos (screw.slotAngle), slotY = std::sin (screw.slotAngle);
    // Perpendicular distance from the slot's centre line through the screw's centre.
    const auto across = std::abs (-dx * slotY + dy * slotX);
    auto colour = lightSurface (linearFromArgb (0xff4a4845), normal, 0.55f);

    // The slot is 1.3 design pixels wide and stops 0.9 short of the rim. The sign of the product
    // picks the lighter tone for the half whose offset from the slot line points the same way as
    // the light.
    if (across < 0.65f && radius < screwRadius - 0.9f)
    {
        const auto lit = (-slotY * towardLightX + slotX * towardLightY) * (-dx * slotY + dy * slotX) > 0.0f;
        colour = linearFromArgb (lit ? 0xff2a2826 : 0xff0e0d0c);
    }

    // Darkens the outermost 0.8 of the head by up to 60%.
    const auto rim = smoothStep (screwRadius - 0.8f, screwRadius, radius);
    return colour * (1.0f - 0.6f * rim);
}

ShadedSample shadePanel (const PanelGeometry& geometry, double imageX, double imageY)
{
    // x and y are design coordinates for geometry; px and py stay in image pixels so the grain is
    // sampled at image resolution.
    const auto x = static_cast<float> (imageX / panelPixelsPerDesignPixel);
    const auto y = static_cast<float> (imageY / panelPixelsPerDesignPixel);
    const auto px = static_cast<float> (imageX), py = static_cast<float> (imageY);

    float plateDistance = 1.0e9f, gradX = 0.0f, gradY = 0.0f;
    size_t plateIndex = 0;

    // The nearest plate wins, and its outward gradient drives the bevel. plateIndex also seeds the
    // grain, so each plate gets its own brushing.
    for (size_t i = 0; i < geometry.plates.size(); ++i)
    {
        float gx, gy;
        const auto d = geometry.plates[i].distance (x, y, gx, gy);

        if (d < plateDistance)
        {
            plateDistance = d;
            gradX = gx;
            gradY = gy;
            plateIndex = i;
        }
    }

    // Positive means the point lies outside every plate, including the seam between the two.
    if (plateDistance > 0.0f)
        return { chassisColour (x, y, plateDistance), 1.0f };

    // Screws are tested before the bevel and the recesses, so a head replaces everything under it.
    for (const auto& screw : geometry.screws)
    {
        const auto dx = x - screw.x, dy = y - screw.y;
        const auto radius = std::sqrt (dx * dx + dy * dy);

        if (radius < screwRadius)
            return { shadeScrew (screw, dx, dy, radius), 1.0f };
    }

    // Rolled edge of the plate.
    const auto edge = smoothStep (-plateBevel, 0.0f, plateDistance);
    // edge rises from 0 at 2 px inside the plate to 1 at its edge. The negative sign makes the
    // surface fall away outwards, at most by a slope of 1.6.
    auto slope = 1.6f * edge * edge;
    float surfaceGradX = -slope * gradX, surfaceGradY = -slope * gradY;
    auto albedo = linearFromArgb (0xff34312d);
    auto gloss = 0.25f;
    auto grain = brushedGrain (px, py, 0x100u + static_cast<std::uint32_t> (plateIndex));
    float shade = 1.0f;

    // Returns false when the point lies outside the box. In that case it only adds the lip, which
    // is nonzero where the outward gradient points away from the light and has a 0.6 px falloff.
    // Inside the box it replaces slope, albedo, gloss and grain and returns true.
    const auto recess = [&] (const RoundedBox& box, float wall, LinearColour floor, float castLength)
    {
        float gx, gy;
        const auto d = box.distance (x, y, gx, gy);

        if (d > 0.0f)
        {
            // A thin bright lip where the cut meets the plate, on the side facing the light.
            const auto lip = std::exp (-d / 0.6f) * std::max (0.0f, -(gx * towardLightX + gy * towardLightY));
            shade *= 1.0f + 0.25f * lip;
            return false;
        }

        const auto inWall = smoothStep (-wall, 0.0f, d);
        // The wall slope peaks at 2 halfway down the wall and falls to 0 at its top and on the
        // floor. The positive sign along the outward gradient makes the floor lie lower than the
        // plate.
        const auto wallSlope = 2.0f * inWall * (1.0f - inWall) * 4.0f;
        surfaceGradX = wallSlope * gx;
        surfaceGradY = wallSlope * gy;
        albedo = floor;
        gloss = 0.12f;
        grain = 0.35f * grain + 0.025f * latticeSigned (static_cast<int> (px), static_cast<int> (py), 0x300u);

        // Shadow that the wall on the light side casts on the floor.
        const auto towardLightDistance = box.distance (x + towardLightX * castLength, y + towardLightY * castLength);
        // The shadow test checks whether the spot castLength towards the light is still in the
        // well. For a well (cast 5), shade is cut by the full 45% once that spot lies 3 px outside
        // the box, and not at all when it is 5 px inside.
        shade *= 1.0f - 0.45f * smoothStep (-castLength, castLength * 0.6f, towardLightDistance);
        return true;
    };

    // The first box containing the point stops the search. Boxes tried before it can still add
    // their lip to shade.
    bool inRecess = false;

    for (const auto& well : geometry.wells)
        if (! inRecess)
            inRecess = recess (well, wellWall, linearFromArgb (0xff262421), 5.0f);

    for (const auto& pocket : geometry.pockets)
        if (! inRecess)
            inRecess = recess (pocket, pocketWall, linearFromArgb (0xff211f1d), 4.0f);

    // Broad fall-off of the light across the whole panel.
    const auto across = (x / designWidth) * 0.6f + (y / 680.0f) * 0.4f;
    // across runs from 0 at the top left to 1 at the bottom right of the full layout, so shade
    // runs from 1.07 to 0.91. The compact layout reaches only about 0.84.
    shade *= 1.07f - 0.16f * across;

    const auto normal = normalFromSlopes (surfaceGradX, surfaceGradY);
    auto colour = lightSurface (albedo * (1.0f + grain), normal, gloss) * shade;

    // Darkens the last 0.6 px inside a plate's edge by up to half, drawing a thin outline.
    const auto outline = smoothStep (-0.6f, 0.0f, plateDistance);
    colour = colour * (1.0f - 0.5f * outline);
    return { colour, 1.0f };
}
} // namespace

juce::Point<int> panelImageSize (PanelLayout layout) noexcept
{
    // 3048 x 1360 image pixels for the full layout and 3048 x 808 for the compact one.
    return { 1524 * panelPixelsPerDesignPixel, (layout == PanelLayout::full ? 680 : 404) * panelPixelsPerDesignPixel };
}

juce::Image renderPanelRegion (PanelLayout layout, juce::Rectangle<int> region)
{
    const auto geometry = makeGeometry (layout);
    // The image is the size of the region and starts cleared. shadePixels fills it from shadePanel
    // evaluated in full-image coordinates.
    juce::Image image (juce::Image::ARGB, region.getWidth(), region.getHeight(), true, juce::SoftwareImageType());
    shadePixels (image, region, 2, [&] (double x, double y) { return shadePanel (geometry, x, y); });
    return image;
}
} // namespace artgen
