#pragma once

#include <juce_graphics/juce_graphics.h>

// The VU's scale and needle geometry, shared by the image faces' window layers and the vector
// faces. Angles are in radians, 0 pointing straight up and positive to the right.

// The scale's stops: -20 dB on the left, +3 dB on the right.
inline constexpr float vuStopAngle = 0.9075712f; // 52 degrees
inline constexpr float vuLowestDb = -20.0f;
inline constexpr float vuHighestDb = 3.0f;

// The needle angle for a reading in dB on the scale (0 dB marks the reference level), clamped to
// the stops. The deflection is linear in amplitude, as on a real VU movement.
float needleAngleForDb (float db) noexcept;

// Where a needle of a face stands: its pivot lies below the face, so only the upper part of its
// swing shows, and its length keeps the tip inside the face at both stops.
struct VuNeedleGeometry
{
    juce::Point<float> pivot;
    float length = 0.0f;

    static VuNeedleGeometry forFace (juce::Rectangle<float> face) noexcept;

    // The point at the given radius from the pivot along the angle.
    juce::Point<float> pointAt (float angle, float radius) const noexcept;
};
