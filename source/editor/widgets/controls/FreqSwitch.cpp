/*
 * Drives a two-half switch for one parameter: the constructor finds the parameter and its raw
 * value and starts the poll timer, each tick repaints when the polled state changes, a click
 * writes 0 or 1 as one host gesture, and paint puts the caption at the bottom with the two halves
 * above it.
 */
#include "editor/widgets/controls/FreqSwitch.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ParameterPolling.h"
#include "editor/widgets/controls/RecessedButton.h"

#include <algorithm>

namespace
{
constexpr float captionFontHeight = 11.0f;
constexpr float maxCaptionHeight = 13.0f;
constexpr float captionGap = 5.0f;
constexpr float halvesGap = 3.0f;

// The font is half the face height held to 9..12 px and fitted to 80% of the face width, so a 30
// px face gets 12 px and a 20 px face 10 px.
void drawHalf (juce::Graphics& g, juce::Rectangle<float> half, const juce::String& text, bool lit)
{
    const auto face = drawRecessedButton (g, half, lit, ConsolePalette::accent);
    const auto fontHeight = juce::jlimit (9.0f, 12.0f, face.getHeight() * 0.5f);

    g.setColour (lit ? ConsolePalette::text : ConsolePalette::textDim);
    g.setFont (makeFittedFont (text, face.getWidth() * 0.8f, fontHeight, lit));
    g.drawText (text, face, juce::Justification::centred, true);
}
} // namespace

FreqSwitch::FreqSwitch (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                        juce::String leftTextToUse, juce::String rightTextToUse, juce::String captionToUse)
    : leftText (std::move (leftTextToUse)),
      rightText (std::move (rightTextToUse)),
      caption (std::move (captionToUse)),
      param (tree.getParameter (paramID)),
      value (tree.getRawParameterValue (paramID))
{
    startSharedTimer (pollIntervalMs);
}

FreqSwitch::~FreqSwitch()
{
    stopSharedTimer();
}

int FreqSwitch::currentState() const noexcept
{
    return readSwitchState (value);
}

void FreqSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (param == nullptr)
        return;

    const auto middle = 0.5f * (float) getWidth();
    // A click exactly on the middle counts as left: with width 100, x = 50 writes 0, or 1 when
    // inverted.
    const bool right = invert ? e.position.x <= middle : e.position.x > middle;

    writeAsGesture (*param, right ? 1.0f : 0.0f);
    // Recording the state read now keeps the next tick from repainting for the same value.
    lastState = currentState();
    repaint();
}

void FreqSwitch::sharedTimerCallback()
{
    if (const auto state = currentState(); state != lastState)
    {
        lastState = state;
        repaint();
    }
}

void FreqSwitch::paint (juce::Graphics& g)
{
    const auto state = currentState();

    if (state != lastState)
        lastState = -1; // painted before the timer saw it: the next tick repaints once more

    const bool on = state == 1;
    const auto aw = (float) std::max (getWidth() - 2, 0);
    auto ah = (float) std::max (getHeight() - 2, 0);

    if (caption.isNotEmpty())
    {
        // The caption takes the bottom min(ah, 13) px and the gap takes at most what is left, so
        // ah stays non-negative: 38 leaves 25, then 20.
        const auto captionHeight = std::min (ah, maxCaptionHeight);
        g.setColour (ConsolePalette::textDim);
        g.setFont (makeFont (captionFontHeight, false));
        g.drawText (caption, juce::Rectangle<float> (1.0f, ah + 1.0f - captionHeight, aw, captionHeight),
                    juce::Justification::centred, true);
        ah -= captionHeight;
        ah -= std::min (ah, captionGap);
    }

    // Each half gets half the width less a 3 px gap: aw 58 gives 27.5, the right half starting at
    // 31.5.
    const auto halfWidth = std::max ((aw - halvesGap) * 0.5f, 0.0f);
    drawHalf (g, { 1.0f, 1.0f, halfWidth, ah }, leftText, invert ? on : ! on);
    drawHalf (g, { aw + 1.0f - halfWidth, 1.0f, halfWidth, ah }, rightText, invert ? ! on : on);
}
