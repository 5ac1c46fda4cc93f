#include "editor/widgets/meters/VuScale.h"

#include <algorithm>
#include <cmath>

namespace
{
// The amplitude span of the scale from -20 to +3 dB. Kept at 1.312538 rather than the exact
// 10^0.15 - 0.1, so +3 dB lands a hair (6e-7 rad) short of the right stop.
constexpr float amplitudeSpan = 1.312538f;
constexpr float amplitudeAtLowest = 0.1f; // -20 dB
constexpr float swing = 2.0f * vuStopAngle;

constexpr float pivotDrop = 0.22f;    // pivot below the face, as a share of its height
constexpr float tipClearance = 0.21f; // the tip stays this share of the height below the top
constexpr float sideMargin = 11.0f;   // at the stops the tip stays this far inside the sides
} // namespace

float needleAngleForDb (float db) noexcept
{
    const auto clamped = std::clamp (db, vuLowestDb, vuHighestDb);
    const auto amplitude = std::pow (10.0f, 0.05f * clamped);
    return (amplitude - amplitudeAtLowest) / amplitudeSpan * swing - vuStopAngle;
}

VuNeedleGeometry VuNeedleGeometry::forFace (juce::Rectangle<float> face) noexcept
{
    VuNeedleGeometry geometry;
    const auto x = face.getX(), y = face.getY(), w = face.getWidth(), h = face.getHeight();
    geometry.pivot = { x + 0.5f * w, y + h + pivotDrop * h };

    const auto sideLimited = (0.5f * w - sideMargin) / std::sin (vuStopAngle) - sideMargin;
    const auto heightLimited = geometry.pivot.y - y - tipClearance * h;
    geometry.length = std::max (12.0f, std::min (sideLimited, heightLimited));
    return geometry;
}

juce::Point<float> VuNeedleGeometry::pointAt (float angle, float radius) const noexcept
{
    return { pivot.x + radius * std::sin (angle), pivot.y - radius * std::cos (angle) };
}
