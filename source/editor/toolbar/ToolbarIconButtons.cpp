/*
 * Paints the toolbar's two icon buttons. A shared helper fills a rounded accent background only
 * while a button is hovered or pressed. Each button then draws its icon around its own centre in
 * the palette's text colour: three dots for the menu button, and two chevrons for the advanced
 * button. The chevrons' direction is read from the button's active flag each time it paints.
 */
#include "editor/toolbar/ToolbarIconButtons.h"

#include "editor/look/ConsolePalette.h"

namespace
{
// The hover and press feedback shared by both icon buttons; nothing is filled at rest.
void paintIconButtonBackground (juce::Graphics& g, const juce::Component& button, bool highlighted, bool down)
{
    if (! (highlighted || down))
        return;

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    // A press shows stronger (0.30) than a hover (0.18). The 1-pixel inset and jmax keep the width
    // and height non-negative on buttons narrower than 2 pixels.
    g.setColour (ConsolePalette::accent.withAlpha (down ? 0.30f : 0.18f));
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 3.0f);
}

juce::Point<float> centreOf (const juce::Component& button)
{
    return { static_cast<float> (button.getWidth()) / 2.0f, static_cast<float> (button.getHeight()) / 2.0f };
}
} // namespace

void MenuButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    paintIconButtonBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setColour (ConsolePalette::text);

    constexpr float diameter = 5.2f;
    constexpr float spacing = 5.5f;
    const auto centre = centreOf (*this);

    // i runs -1, 0, 1, putting the dots at centre.y -5.5, 0 and +5.5; with a 5.2 diameter that
    // leaves 0.3-pixel gaps.
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (centre.x - diameter / 2.0f, centre.y + spacing * static_cast<float> (i) - diameter / 2.0f,
                       diameter, diameter);
}

void AdvancedButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    paintIconButtonBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setColour (ConsolePalette::text);

    constexpr float halfWidth = 5.0f;
    constexpr float spacing = 4.2f;
    const auto centre = centreOf (*this);

    // Positive: the apex lies below the arms, so the chevron points down.
    const float half = 1.7f * (active ? 1.0f : -1.0f);
    // The curved joint and rounded caps soften the apex and the arm ends of the thin stroke.
    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (int k = 0; k < 2; ++k)
    {
        // k = 0 and 1 give offsets of -2.1 and +2.1, so the pair is centred vertically.
        const auto y = centre.y + (static_cast<float> (k) - 0.5f) * spacing;

        juce::Path chevron;
        chevron.startNewSubPath (centre.x - halfWidth, y - half);
        chevron.lineTo (centre.x, y + half);
        chevron.lineTo (centre.x + halfWidth, y - half);
        g.strokePath (chevron, stroke);
    }
}
