/*
 * Converts between 8-bit sRGB and linear light, encodes shaded colours as premultiplied pixels,
 * and supplies the small vector helpers used for surface normals and lighting.
 */
#include "ArtPixels.h"

#include <algorithm>
#include <cstring>

namespace artgen
{
float srgbToLinear (float encoded) noexcept
{
    // The piecewise sRGB decoding curve: linear below the threshold, a 2.4 power above it.
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow ((encoded + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb (float linear) noexcept
{
    // Clamped first, so out-of-range shading results saturate instead of producing invalid bytes.
    linear = clampUnit (linear);
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow (linear, 1.0f / 2.4f) - 0.055f;
}

LinearColour linearFromArgb (juce::uint32 argb) noexcept
{
    const auto channel = [argb] (int shift)
    { return srgbToLinear (static_cast<float> ((argb >> shift) & 0xffu) / 255.0f); };
    return { channel (16), channel (8), channel (0) };
}

LinearColour mixColours (LinearColour a, LinearColour b, float t) noexcept
{
    return a + (b - a) * t;
}

float luminance (LinearColour c) noexcept
{
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

juce::PixelARGB encodePixel (LinearColour colour, float coverage) noexcept
{
    coverage = clampUnit (coverage);
    const auto byte = [] (float value) { return static_cast<juce::uint8> (std::lround (clampUnit (value) * 255.0f)); };
    // Colour is scaled by the quantised alpha, not the raw coverage, so no channel byte exceeds
    // the alpha byte: coverage 0.5 gives alpha 128 and scale 128/255.
    const auto alpha = byte (coverage);
    const auto scale = static_cast<float> (alpha) / 255.0f;
    return juce::PixelARGB (alpha, byte (linearToSrgb (colour.r) * scale), byte (linearToSrgb (colour.g) * scale),
                            byte (linearToSrgb (colour.b) * scale));
}

float smoothStep (float edge0, float edge1, float x) noexcept
{
    const auto t = clampUnit ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float clampUnit (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

void copyPixels (const juce::Image& source, juce::Image& target, juce::Point<int> position)
{
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);

    jassert (source.getFormat() == juce::Image::ARGB && target.getFormat() == juce::Image::ARGB);

    // Copies whole rows with no clipping, so the source placed at position must lie entirely
    // inside the target.
    for (int row = 0; row < source.getHeight(); ++row)
        std::memcpy (to.getPixelPointer (position.x, position.y + row), from.getLinePointer (row),
                     static_cast<size_t> (source.getWidth()) * sizeof (juce::PixelARGB));
}

Vec3 Vec3::normalised() const noexcept
{
    const auto length = std::sqrt (dot (*this));
    // A zero vector yields straight up rather than a division by zero.
    return length > 0.0f ? *this * (1.0f / length) : Vec3 { 0.0f, 0.0f, 1.0f };
}

Vec3 normalFromSlopes (float slopeX, float slopeY) noexcept
{
    // Negating the slopes tilts the normal toward where the height falls.
    return Vec3 { -slopeX, -slopeY, 1.0f }.normalised();
}

Vec3 keyLightDirection() noexcept
{
    return Vec3 { -0.45f, -0.62f, 0.64f }.normalised();
}
} // namespace artgen
