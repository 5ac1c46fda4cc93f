#include <gtest/gtest.h>

#include "editor/look/ConsolePalette.h"
#include "editor/toolbar/ToolbarIconButtons.h"

namespace
{
constexpr int width = 22;
constexpr int height = 52;

juce::Image render (juce::Button& button, juce::Button::ButtonState state)
{
    button.setSize (width, height);
    button.setState (state);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    button.paintEntireComponent (g, false);
    return image;
}

bool isIconPixel (juce::Colour c)
{
    return c.getAlpha() > 128 && c.getBrightness() > 0.6f;
}

// Mean row of the icon's pixels in one column, or -1 when the column has none.
float meanIconRow (const juce::Image& image, int x)
{
    float sum = 0.0f;
    float weight = 0.0f;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        if (isIconPixel (c))
        {
            sum += static_cast<float> (y) * c.getFloatAlpha();
            weight += c.getFloatAlpha();
        }
    }

    return weight > 0.0f ? sum / weight : -1.0f;
}
} // namespace

TEST (ToolbarIconButtons, HoverAndPressFillTheButtonWithTheAccentAtTheirAlphas)
{
    MenuButton menu;
    AdvancedButton advanced;

    struct Case
    {
        juce::Button::ButtonState state;
        juce::uint8 alpha;
    };

    for (auto* button : { static_cast<juce::Button*> (&menu), static_cast<juce::Button*> (&advanced) })
    {
        for (const auto& c : { Case { juce::Button::buttonNormal, 0x00 }, Case { juce::Button::buttonOver, 0x2e },
                               Case { juce::Button::buttonDown, 0x4c } })
        {
            const auto image = render (*button, c.state);

            // Inside the rounded fill and away from the icon.
            const auto inside = image.getPixelAt (width / 2, 4);
            EXPECT_EQ (inside.getAlpha(), c.alpha) << static_cast<int> (c.state);

            if (c.alpha != 0)
            {
                EXPECT_NEAR (inside.getRed(), ConsolePalette::accent.getRed(), 4);
                EXPECT_NEAR (inside.getGreen(), ConsolePalette::accent.getGreen(), 4);
                EXPECT_NEAR (inside.getBlue(), ConsolePalette::accent.getBlue(), 4);
            }

            // The outer pixel ring stays clear.
            EXPECT_EQ (image.getPixelAt (0, height / 2).getAlpha(), 0);
        }
    }
}

TEST (ToolbarIconButtons, MenuButtonAlwaysDrawsThreeStackedDots)
{
    MenuButton button;

    for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        const auto image = render (button, state);
        const int cx = width / 2;
        const int cy = height / 2;

        // Dot centres 5.5 px apart; between the dots (2.75 px from each centre) lies a gap.
        for (const int y : { cy - 6, cy, cy + 5 })
            EXPECT_TRUE (isIconPixel (image.getPixelAt (cx, y))) << y;

        for (const int y : { cy - 12, cy + 11 })
            EXPECT_FALSE (isIconPixel (image.getPixelAt (cx, y))) << y;

        // Dots of 5.2 px: nothing of them 4 px to the side.
        EXPECT_FALSE (isIconPixel (image.getPixelAt (cx + 4, cy)));
    }
}

TEST (ToolbarIconButtons, AdvancedChevronsPointDownWhileActiveAndUpOtherwise)
{
    for (const bool active : { true, false })
    {
        AdvancedButton button;
        button.active = active;
        const auto image = render (button, juce::Button::buttonNormal);

        const auto centre = meanIconRow (image, width / 2);
        const auto left = meanIconRow (image, width / 2 - 4);
        const auto right = meanIconRow (image, width / 2 + 3);
        ASSERT_GT (centre, 0.0f);
        ASSERT_GT (left, 0.0f);
        ASSERT_GT (right, 0.0f);

        // The arms rise 3.4 px over 5: the pixel columns 3.5 px either side of the apex lie about
        // 2 px above (down) or below (up) the apex column.
        if (active)
        {
            EXPECT_GT (centre - left, 1.5f);
            EXPECT_GT (centre - right, 1.5f);
        }
        else
        {
            EXPECT_GT (left - centre, 1.5f);
            EXPECT_GT (right - centre, 1.5f);
        }

        // Both chevrons lie within a few pixels of the middle.
        EXPECT_NEAR (centre, height / 2.0f, 3.0f);
    }
}
