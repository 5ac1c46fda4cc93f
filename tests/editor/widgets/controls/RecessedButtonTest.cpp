/*
 * These tests check drawRecessedButton, which paints a dark well with a face set inside it and
 * returns the face rectangle. The face insets follow from the well's size but never shrink below
 * 1.6. When on, the face sinks 1.7 down without changing size. It glows towards its accent colour
 * and is darker at the top than the raised face. The helper draws into a fixed canvas under a
 * scale transform, so wells that are tiny or degenerate can be inspected at magnified sizes.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/RecessedButton.h"

using namespace ControlTestTools;

namespace
{
// The canvas is always a transparent 80 x 50 image, whatever the bounds. The face is handed back
// only when an out-pointer is given.
juce::Image paintButton (juce::Rectangle<float> bounds, bool on, juce::Colour accent, float scale = 1.0f,
                         juce::Rectangle<float>* face = nullptr)
{
    juce::Image image (juce::Image::ARGB, 80, 50, true);
    juce::Graphics g (image);
    // The scale is applied before drawing. At scale 10, a 2 x 3.2 well covers 20 x 32 pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto result = drawRecessedButton (g, bounds, on, accent);

    if (face != nullptr)
        *face = result;

    return image;
}
} // namespace

TEST (RecessedButton, FaceSitsInsideTheWellAndSinksWhenOn)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        // The inset is 2.2 on a 40 x 20 well, and 3.3 on the 60 x 30 well used below.
        juce::Rectangle<float> face; // when off; on, it sits 1.7 lower
    };

    const Case cases[] = {
        { { 0.0f, 0.0f, 40.0f, 20.0f }, { 2.2f, 2.2f, 35.6f, 15.6f } },
        { { 10.0f, 5.0f, 30.0f, 10.0f }, { 11.6f, 6.6f, 26.8f, 6.8f } }, // inset never below 1.6
        { { 0.0f, 0.0f, 3.3f, 3.3f }, { 1.6f, 1.6f, 0.1f, 0.1f } },
        { { 0.0f, 0.0f, 2.0f, 3.2f }, { 1.6f, 1.6f, 0.0f, 0.0f } }, // too small: an empty face
        { { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.6f, 1.6f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());

        for (const bool on : { false, true })
        {
            juce::Rectangle<float> face;
            paintButton (c.bounds, on, ConsolePalette::accent, 1.0f, &face);
            // Only y changes when on. The width and height must match the off face.
            const auto expected = c.face.translated (0.0f, on ? 1.7f : 0.0f);

            EXPECT_NEAR (face.getX(), expected.getX(), 1.0e-4f);
            EXPECT_NEAR (face.getY(), expected.getY(), 1.0e-4f);
            EXPECT_NEAR (face.getWidth(), expected.getWidth(), 1.0e-4f);
            EXPECT_NEAR (face.getHeight(), expected.getHeight(), 1.0e-4f);
        }
    }
}

TEST (RecessedButton, AWellTooSmallForAFaceIsStillPainted)
{
    // 2 x 3.2 px seen on a 10x device: the well fills it, opaque and dark.
    for (const bool on : { false, true })
    {
        const auto image = paintButton ({ 0.0f, 0.0f, 2.0f, 3.2f }, on, ConsolePalette::accent, 10.0f);
        // Pixel (10, 16) at scale 10 is design point (1.0, 1.6), the middle of the well.
        const auto middle = image.getPixelAt (10, 16);

        EXPECT_EQ (middle.getAlpha(), 255);
        EXPECT_LT (middle.getPerceivedBrightness(), 0.1f);
        // Pixel (30, 16) is design x 3.0, past the well's 2.0 width.
        EXPECT_EQ (image.getPixelAt (30, 16).getAlpha(), 0); // nothing outside it
    }
}

TEST (RecessedButton, WellIsTheDarkRecessAroundTheFace)
{
    const auto image = paintButton ({ 0.0f, 0.0f, 60.0f, 30.0f }, false, ConsolePalette::accent);

    // Between the well's edge and the face (inset 3.3), away from the corner and the edge lines.
    EXPECT_EQ (image.getPixelAt (1, 15), juce::Colour (0xff090a0c));
}

TEST (RecessedButton, OnFaceGlowsInItsAccent)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 60.0f, 30.0f };
    // The face spans about 3.3 to 56.7 by 3.3 to 26.7, and sinks 1.7 when on. This box stays
    // inside the face in both positions.
    const juce::Rectangle<int> faceMiddle { 10, 10, 40, 12 };

    struct Case
    {
        juce::Colour accent;
        int towards, awayFrom; // channels: 0 red, 1 green, 2 blue
    };

    // Each palette colour is paired with the channel it should raise and a channel it should not.
    const Case cases[] = { { ConsolePalette::accent, 1, 0 },
                           { ConsolePalette::red, 0, 1 },
                           { ConsolePalette::blue, 2, 0 },
                           { ConsolePalette::amber, 0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.accent.toDisplayString (true));
        const auto off = meanLean (paintButton (bounds, false, c.accent), faceMiddle, c.towards, c.awayFrom);
        const auto on = meanLean (paintButton (bounds, true, c.accent), faceMiddle, c.towards, c.awayFrom);

        EXPECT_LT (std::abs (off), 15.0f); // the raised face is a near-neutral grey
        // When on, the lean must exceed the off lean by more than 25.
        EXPECT_GT (on, off + 25.0f);
    }
}

TEST (RecessedButton, RaisedFaceIsLighterAtTheTopThanThePressedOne)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 60.0f, 30.0f };

    // Use a black accent so that the glow adds no light of its own.
    const auto off = meanBrightness (paintButton (bounds, false, juce::Colours::black), { 10, 6, 40, 4 });
    const auto on = meanBrightness (paintButton (bounds, true, juce::Colours::black), { 10, 6, 40, 4 });

    // The raised face must be brighter than the pressed one by more than 0.05.
    EXPECT_GT (off, on + 0.05f);
}

TEST (RecessedButton, DegenerateBoundsPaintWithoutFault)
{
    // The list covers a zero size, a face too small to fit, a 0.1 face, zero width, zero height
    // and a sub-pixel well.
    const juce::Rectangle<float> boundsList[] = { { 0.0f, 0.0f, 0.0f, 0.0f },  { 0.0f, 0.0f, 2.0f, 3.2f },
                                                  { 0.0f, 0.0f, 3.3f, 3.3f },  { 5.0f, 5.0f, 0.0f, 20.0f },
                                                  { 5.0f, 5.0f, 20.0f, 0.0f }, { 0.5f, 0.5f, 0.3f, 0.3f } };

    for (const auto& bounds : boundsList)
        for (const bool on : { false, true })
            for (const float scale : { 1.0f, 0.1f, 2.0f })
                paintButton (bounds, on, ConsolePalette::accent, scale);
}
