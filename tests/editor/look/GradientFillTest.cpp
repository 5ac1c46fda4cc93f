/*
 * Tests how a gradient fill chooses between a real gradient and a flat colour.
 * isDegenerateGradient multiplies the gradient's logical length by the device scale and treats it
 * as degenerate below half a device pixel, when either number is NaN, when the scale is zero, or
 * when it has a single colour stop. applyGradientFill is checked by painting through a scaled
 * Graphics and comparing the resulting pixels.
 */
#include <gtest/gtest.h>

#include "editor/look/GradientFill.h"

#include <limits>

namespace
{
const juce::Colour top { 0xffff0000 };
const juce::Colour bottom { 0xff0000ff };

juce::Image paintGradient (const juce::ColourGradient& gradient, float scale)
{
    // The image is 40 by 40 device pixels, and the fill rectangle is 40/scale logical units, so it
    // covers the whole image at any scale.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    applyGradientFill (g, gradient);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 40.0f / scale, 40.0f / scale));
    return image;
}

bool isSolid (const juce::Image& image, juce::Colour expected)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != expected)
                return false;

    return true;
}
} // namespace

TEST (GradientFill, ShortOrBrokenGradientsCountAsDegenerateAtTheDeviceScale)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float length, scale;
        bool degenerate;
    };

    // For example, 0.3 px at scale 1.5 is 0.45 device pixels, under half a pixel, so degenerate;
    // at scale 2 it is 0.6 and drawn. 0.49 px fails and 0.5 px passes at scale 1.
    const Case cases[] = { { 0.0f, 1.0f, true }, { 0.49f, 1.0f, true },  { 0.5f, 1.0f, false },  { 0.3f, 2.0f, false },
                           { 0.3f, 1.5f, true }, { 10.0f, 0.04f, true }, { 10.0f, 1.0f, false }, { nan, 1.0f, true },
                           { 10.0f, nan, true }, { 10.0f, 0.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " px at scale " + juce::String (c.scale));
        const juce::ColourGradient gradient (top, 5.0f, 5.0f, bottom, 5.0f, 5.0f + c.length, false);
        EXPECT_EQ (isDegenerateGradient (gradient, c.scale), c.degenerate);
    }

    // A gradient with one colour stop has nothing to blend, so it counts as degenerate at any
    // scale.
    juce::ColourGradient oneColour;
    oneColour.addColour (0.0, top);
    EXPECT_TRUE (isDegenerateGradient (oneColour, 1.0f));
}

TEST (GradientFill, ZeroLengthLinearGradientPaintsItsMiddleColour)
{
    const juce::ColourGradient flat (top, 0.0f, 10.0f, bottom, 0.0f, 10.0f, false);
    // A zero-length linear gradient paints the halfway blend of its two colours over the whole
    // area.
    EXPECT_TRUE (isSolid (paintGradient (flat, 1.0f), top.interpolatedWith (bottom, 0.5f)));
}

TEST (GradientFill, TinyRadialGradientPaintsItsOuterColour)
{
    const juce::ColourGradient dot (top, 20.0f, 20.0f, bottom, 20.0f, 20.2f, true);
    // A radial gradient of radius 0.2 px paints its outer colour everywhere.
    EXPECT_TRUE (isSolid (paintGradient (dot, 1.0f), bottom));
}

TEST (GradientFill, GradientLongEnoughOnTheDeviceIsPaintedAsAGradient)
{
    // 0.4 logical px is 1.6 device px at scale 4: drawn as a gradient, so both ends show.
    const juce::ColourGradient ramp (top, 0.0f, 5.0f, bottom, 0.0f, 5.4f, false);
    const auto image = paintGradient (ramp, 4.0f);

    // The ramp covers device rows 20 to 21.6 (logical 5 to 5.4 times 4), so rows 0 and 39 show
    // each end colour undiluted.
    EXPECT_EQ (image.getPixelAt (5, 0), top);
    EXPECT_EQ (image.getPixelAt (5, 39), bottom);
}
