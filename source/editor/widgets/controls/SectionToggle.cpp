/*
 * Shows a bool parameter as one of three switch looks and toggles it on a click. paint reads the
 * raw value and picks paintSlide, paintLed or paintButton: the slide flag is tested first, then
 * the LED flag. The shared timer polls every 83 ms and repaints only when the state differs from
 * lastState, which mouseDown and paint also maintain. All three looks draw into the component
 * inset by 1 px on each side. The LED and button looks draw their body with drawRecessedButton and
 * place their text on the face rectangle it returns.
 */
#include "editor/widgets/controls/SectionToggle.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/look/GradientFill.h"
#include "editor/widgets/controls/ParameterPolling.h"
#include "editor/widgets/controls/RecessedButton.h"

#include <algorithm>

namespace
{
const juce::Colour trackColour { 0xff0a0b0d };
const juce::Colour trackOutlineOff { 0xff202329 };
const juce::Colour thumbTop { 0xff52565e };
const juce::Colour thumbMiddle { 0xff353a41 };
const juce::Colour thumbBottom { 0xff191c21 };
const juce::Colour ledSocket { 0xff090a0c };
const juce::Colour lensOffTop { 0xff2b2e35 };
const juce::Colour lensOffBottom { 0xff15171b };

juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

// Returns the bounding square of a circle, for the ellipse fills and strokes below.
juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

// Draws the track: a soft shadow 1.2 px lower, the dark body, and a dark line near its top edge.
// When on, it adds an accent-tinted inner strip with a radial glow over it.
void drawSlideTrack (juce::Graphics& g, juce::Rectangle<float> track, float corner, bool on, juce::Colour accent)
{
    g.setColour (black (97));
    g.fillRoundedRectangle (track.translated (0.0f, 1.2f), corner);
    g.setColour (trackColour);
    g.fillRoundedRectangle (track, corner);
    g.setColour (black (153));
    // The line's y is absolute (1.8 px). This works because paintSlide always places the track at
    // y = 1.
    g.drawLine (track.getX() + corner, 1.8f, track.getRight() - corner, 1.8f, 1.2f);

    if (! on)
        return;

    const auto ah = track.getHeight();
    // The inner strip is inset by 22% of the track height on every side, and its position also
    // assumes the track starts at (1, 1). Example: a 20 px high track gives an inset of 4.4 px and
    // a strip 11.2 px high starting at y = 5.4.
    const auto inner = juce::Rectangle<float> (1.0f + 0.22f * ah, 1.0f + 0.22f * ah,
                                               std::max (track.getWidth() - 0.44f * ah, 0.0f),
                                               std::max (0.56f * ah, 0.0f));
    const auto innerCorner = std::min (0.32f * inner.getHeight(), 2.2f);

    g.setColour (accent.withAlpha ((juce::uint8) 76));
    g.fillRoundedRectangle (inner, innerCorner);

    // The glow radius is half the strip's width plus its height, which exceeds half its width. So
    // the glow has not yet faded to nothing at the strip's ends.
    const auto radius = 0.5f * (inner.getWidth() + inner.getHeight());
    applyGradientFill (g, juce::ColourGradient (accent.withAlpha ((juce::uint8) 140), inner.getCentre(),
                                                accent.withAlpha ((juce::uint8) 0),
                                                inner.getCentre().translated (radius, 0.0f), true));
    g.fillRoundedRectangle (inner, innerCorner);
}

// Draws the thumb: an offset shadow, a top-to-bottom gradient, a gloss clipped to its outline,
// three vertical grip lines and a dark outline.
void drawSlideThumb (juce::Graphics& g, juce::Rectangle<float> thumb)
{
    const auto tw = thumb.getWidth(), th = thumb.getHeight();
    const auto corner = std::min (0.2f * th, 2.4f);

    g.setColour (black (140));
    g.fillRoundedRectangle (thumb.translated (0.6f, 1.3f), corner);

    juce::ColourGradient faceFill (thumbTop, thumb.getCentreX(), thumb.getY(), thumbBottom, thumb.getCentreX(),
                                   thumb.getBottom(), false);
    faceFill.addColour (0.5, thumbMiddle);
    applyGradientFill (g, faceFill);
    g.fillRoundedRectangle (thumb, corner);

    {
        // The enclosing braces end this saved state, so the clip to the thumb's outline does not
        // reach the grip lines or the outline drawn after them.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (thumb, corner);
        g.reduceClipRegion (outline);

        const auto glossHeight = std::max (0.5f * th, 0.0f);
        applyGradientFill (g, juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 51),
                                                    thumb.getCentreX(), thumb.getY(), juce::Colours::transparentWhite,
                                                    thumb.getCentreX(), thumb.getY() + glossHeight, false));
        g.fillRoundedRectangle (thumb.getX() + 0.4f * corner, thumb.getY(), std::max (tw - 0.8f * corner, 0.0f),
                                glossHeight, 0.6f * corner);
    }

    g.setColour (black (76));

    // There are three grip lines: one at the centre and one 16% of the thumb's width to either
    // side. Each spans the middle 40% of the thumb's height.
    for (int i = -1; i <= 1; ++i)
    {
        const auto x = thumb.getCentreX() + (float) i * 0.16f * tw;
        g.drawLine (x, thumb.getY() + 0.3f * th, x, thumb.getBottom() - 0.3f * th, 1.0f);
    }

    g.setColour (black (140));
    g.drawRoundedRectangle (thumb, corner, 0.8f);
}
} // namespace

SectionToggle::SectionToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                              juce::Colour accentToUse, juce::String labelToUse, bool buttonStyleFlag,
                              bool ledStyleFlag, bool slideStyleFlag)
    : accent (accentToUse),
      label (std::move (labelToUse)),
      buttonStyle (buttonStyleFlag),
      ledStyle (ledStyleFlag),
      slideStyle (slideStyleFlag),
      param (tree.getParameter (paramID)),
      value (tree.getRawParameterValue (paramID))
{
    startSharedTimer (pollIntervalMs);
}

SectionToggle::~SectionToggle()
{
    stopSharedTimer();
}

int SectionToggle::currentState() const noexcept
{
    return readSwitchState (value);
}

// Writes the opposite of the current reading: 0 when the state is 1, and 1 for any other state.
void SectionToggle::mouseDown (const juce::MouseEvent&)
{
    if (param == nullptr)
        return;

    writeAsGesture (*param, currentState() == 1 ? 0.0f : 1.0f);
    // The state is read back after the write, so lastState holds what currentState reports and the
    // timer does not repaint a second time.
    lastState = currentState();
    repaint();
}

void SectionToggle::sharedTimerCallback()
{
    if (const auto state = currentState(); state != lastState)
    {
        lastState = state;
        repaint();
    }
}

void SectionToggle::paint (juce::Graphics& g)
{
    const auto state = currentState();

    if (state != lastState)
        lastState = -1; // painted before the timer saw it: the next tick repaints once more

    // Only state 1 draws as on; every other reading draws as off.
    const bool on = state == 1;

    if (slideStyle)
        paintSlide (g, on);
    else if (ledStyle)
        paintLed (g, on);
    else
        paintButton (g, on);
}

void SectionToggle::paintSlide (juce::Graphics& g, bool on) const
{
    // The usable area is the component less 1 px on each side. A component 2 px wide or high or
    // smaller gives an area of zero in that direction.
    const auto aw = (float) std::max (getWidth() - 2, 0);
    const auto ah = (float) std::max (getHeight() - 2, 0);
    const auto track = juce::Rectangle<float> (1.0f, 1.0f, aw, ah);
    const auto corner = std::min (0.2f * ah, 3.2f);

    drawSlideTrack (g, track, corner, on, accent);

    // The thumb is 2 px shorter than the track; a track under 2 px high gets a thumb of no height.
    const auto tw = 0.55f * aw;
    const auto th = std::max (ah - 2.0f, 0.0f);
    // The thumb takes 55% of the track width. When off, its left edge sits at 2.5, 1.5 px inside
    // the track. When on, its right edge sits 1.5 px inside the track's right edge at aw + 1.
    // Example: aw = 40 gives tw = 22, and on gives x = 40 + 1 − 22 − 1.5 = 17.5.
    const auto x = on ? aw + 1.0f - tw - 1.5f : 2.5f;
    // Starting at y = 2 centres the thumb vertically, 1 px clear of the track at the top and at
    // the bottom.
    drawSlideThumb (g, { x, 2.0f, tw, th });

    g.setColour (on ? accent.withAlpha ((juce::uint8) 140) : trackOutlineOff);
    g.drawRoundedRectangle (track, corner, 1.0f);
}

void SectionToggle::paintLed (juce::Graphics& g, bool on) const
{
    const auto aw = (float) std::max (getWidth() - 2, 0);
    const auto ah = (float) std::max (getHeight() - 2, 0);
    const auto face = drawRecessedButton (g, { 1.0f, 1.0f, aw, ah }, on, accent);

    // The LED radius is 16% of the face height, held within 2.2 to 4.0 px. Its centre sits 0.55
    // face heights in from the face's left edge, inside the square column that the text leaves
    // free. Example: a 20 px face gives lr = 3.2 and a centre 11 px in.
    const auto lr = juce::jlimit (2.2f, 4.0f, 0.16f * face.getHeight());
    const auto centre = juce::Point<float> (face.getX() + 0.55f * face.getHeight(), face.getCentreY());

    g.setColour (ledSocket);
    // The dark socket is 1.55 times the lens radius, so it shows as a ring around the lens.
    g.fillEllipse (circle (centre, 1.55f * lr));
    g.setColour (black (166));
    g.drawEllipse (circle (centre, 1.55f * lr), 0.9f);

    if (on)
    {
        // When on, a radial accent halo reaches 2.8 times the LED radius. It is drawn before the
        // lens so the lens sits on top of it.
        applyGradientFill (g, juce::ColourGradient (accent.withAlpha ((juce::uint8) 166), centre,
                                                    accent.withAlpha ((juce::uint8) 0),
                                                    centre.translated (2.8f * lr, 0.0f), true));
        g.fillEllipse (circle (centre, 2.8f * lr));
    }

    // The lens gradient runs from half a radius above the centre to one radius below it. When on,
    // it goes from a brightened to a darkened accent; when off, from two greys.
    applyGradientFill (g, juce::ColourGradient (on ? accent.brighter (0.55f) : lensOffTop, centre.x,
                                                centre.y - 0.5f * lr, on ? accent.darker (0.35f) : lensOffBottom,
                                                centre.x, centre.y + lr, false));
    g.fillEllipse (circle (centre, lr));

    if (on)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 217));
        // A white spot 0.66 lr across, above and left of centre, as a reflection on the lit lens.
        g.fillEllipse (centre.x - 0.36f * lr, centre.y - 0.58f * lr, 0.66f * lr, 0.66f * lr);
    }

    g.setColour (black (140));
    g.drawEllipse (circle (centre, lr), 0.8f);

    // The text takes the face to the right of a square as wide as the face is high (the LED's
    // column), less 4 px. Example: an 80 × 20 face gives a text area 56 px wide starting 20 px in.
    const auto textWidth = std::max (std::max (face.getWidth() - face.getHeight(), 0.0f) - 4.0f, 0.0f);
    // The label height is 52% of the face height, kept between 10 and 12 px. The plain button look
    // allows down to 9 px.
    const auto fontHeight = juce::jlimit (10.0f, 12.0f, 0.52f * face.getHeight());
    g.setColour (on ? ConsolePalette::text : ConsolePalette::textDim);
    g.setFont (makeFittedFont (label, 0.92f * textWidth, fontHeight, on));
    g.drawText (label,
                juce::Rectangle<float> (face.getX() + face.getHeight(), face.getY(), textWidth, face.getHeight()),
                juce::Justification::centred, true);
}

void SectionToggle::paintButton (juce::Graphics& g, bool on) const
{
    const auto aw = (float) std::max (getWidth() - 2, 0);
    const auto ah = (float) std::max (getHeight() - 2, 0);
    const auto face = drawRecessedButton (g, { 1.0f, 1.0f, aw, ah }, on, accent);
    const auto fontHeight = juce::jlimit (9.0f, 12.0f, 0.52f * face.getHeight());

    g.setColour (on ? ConsolePalette::text : ConsolePalette::textDim);
    g.setFont (makeFittedFont (label, 0.8f * face.getWidth(), fontHeight, on));
    g.drawText (label, face, juce::Justification::centred, true);
}
