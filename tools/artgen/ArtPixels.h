#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Colour arithmetic and the per-pixel shading loop shared by the artwork painters. Shading runs
// in linear light; pixels are encoded to 8-bit sRGB with premultiplied alpha, as juce::Image
// stores them.
namespace artgen
{
struct LinearColour
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    LinearColour operator+ (LinearColour o) const noexcept { return { r + o.r, g + o.g, b + o.b }; }
    LinearColour operator- (LinearColour o) const noexcept { return { r - o.r, g - o.g, b - o.b }; }
    LinearColour operator* (float k) const noexcept { return { r * k, g * k, b * k }; }
    LinearColour operator* (LinearColour o) const noexcept { return { r * o.r, g * o.g, b * o.b }; }
};

// A shaded sample: colour in linear light and its coverage (straight, not premultiplied).
struct ShadedSample
{
    LinearColour colour;
    float coverage = 1.0f;
};

float srgbToLinear (float encoded) noexcept;
float linearToSrgb (float linear) noexcept;

// An 8-bit sRGB colour (0xAARRGGBB, alpha ignored) in linear light.
LinearColour linearFromArgb (juce::uint32 argb) noexcept;

LinearColour mixColours (LinearColour a, LinearColour b, float t) noexcept;
float luminance (LinearColour c) noexcept;

// Encodes a linear colour with coverage into a premultiplied 8-bit pixel.
juce::PixelARGB encodePixel (LinearColour colour, float coverage) noexcept;

float smoothStep (float edge0, float edge1, float x) noexcept;
float clampUnit (float x) noexcept;

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3 operator+ (Vec3 o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator* (float k) const noexcept { return { x * k, y * k, z * k }; }
    float dot (Vec3 o) const noexcept { return x * o.x + y * o.y + z * o.z; }
    Vec3 normalised() const noexcept;
};

// The surface normal of a height field with the given slopes (dh/dx, dh/dy), y pointing down.
Vec3 normalFromSlopes (float slopeX, float slopeY) noexcept;

// One light for all artwork: from the top left, fairly high, so that every drop shadow drawn at
// run time (right and down) agrees with the highlights painted here.
Vec3 keyLightDirection() noexcept;

// Copies every pixel of source into target with its top-left corner at `position`, unblended.
void copyPixels (const juce::Image& source, juce::Image& target, juce::Point<int> position);

// Fills an image that shows `region` of a larger picture: each pixel of the image is the average
// of samplesPerAxis x samplesPerAxis samples of shader (x, y), taken at the picture's absolute
// coordinates, so a region renders exactly as the same pixels of the whole picture.
template <typename Shader>
void shadePixels (juce::Image& image, juce::Rectangle<int> region, int samplesPerAxis, Shader&& shader)
{
    jassert (image.getWidth() == region.getWidth() && image.getHeight() == region.getHeight());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto step = 1.0 / samplesPerAxis;
    const auto weight = 1.0f / static_cast<float> (samplesPerAxis * samplesPerAxis);

    for (int row = 0; row < region.getHeight(); ++row)
    {
        for (int column = 0; column < region.getWidth(); ++column)
        {
            LinearColour premultiplied;
            float coverage = 0.0f;

            for (int sy = 0; sy < samplesPerAxis; ++sy)
            {
                for (int sx = 0; sx < samplesPerAxis; ++sx)
                {
                    const auto x = region.getX() + column + (sx + 0.5) * step;
                    const auto y = region.getY() + row + (sy + 0.5) * step;
                    const ShadedSample sample = shader (x, y);
                    premultiplied = premultiplied + sample.colour * sample.coverage;
                    coverage += sample.coverage;
                }
            }

            coverage *= weight;
            const auto colour = coverage > 0.0f ? premultiplied * (weight / coverage) : LinearColour {};
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (column, row));
            *pixel = encodePixel (colour, coverage);
        }
    }
}
} // namespace artgen
