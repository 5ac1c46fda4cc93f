/*
 * Shows a choice parameter as a row of recessed push buttons and writes the clicked segment's
 * index back to the parameter. The shared timer polls the raw value every 83 ms and repaints only
 * when the index differs from lastIndex. mouseDown and paint also update lastIndex, so the timer,
 * the click and the paint agree on what was last drawn.
 */
#include "editor/widgets/controls/PushSelector.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ParameterPolling.h"
#include "editor/widgets/controls/RecessedButton.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float segmentGap = 3.0f;
// The floor for the label height. It is applied last, so it wins even when the caller passes a
// smaller maxFontHeight.
constexpr float minFontHeight = 9.0f;
} // namespace

PushSelector::PushSelector (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                            juce::StringArray labelsToUse, juce::Colour accentToUse, float maxFontHeightToUse,
                            juce::Array<juce::Colour> segmentColoursToUse)
    : labels (std::move (labelsToUse)),
      accent (accentToUse),
      maxFontHeight (maxFontHeightToUse),
      segmentColours (std::move (segmentColoursToUse)),
      param (dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (paramID)))
{
    // A parameter of another type is not ours to read either: the selector keeps its default.
    if (param != nullptr)
        value = tree.getRawParameterValue (paramID);

    startSharedTimer (pollIntervalMs);
}

PushSelector::~PushSelector()
{
    stopSharedTimer();
}

int PushSelector::currentIndex() const noexcept
{
    return readChoiceIndex (value);
}

int PushSelector::segmentAt (float x) const noexcept
{
    const auto count = labels.size();

    if (count <= 0)
        return 0;

    // Example: width 300 with 3 labels gives 100 px per division, so x = 250 gives position 2.5,
    // which floors to segment 2. A zero width makes the division infinite or NaN, and the isfinite
    // test sends that to segment 0.
    const auto position = x / ((float) getWidth() / (float) count);

    if (! std::isfinite (position))
        return 0;

    // A click left of the component (negative x) clamps to segment 0, and a click past its right
    // edge clamps to count − 1.
    return (int) juce::jlimit (0.0f, (float) (count - 1), std::floor (position));
}

void PushSelector::mouseDown (const juce::MouseEvent& e)
{
    if (param == nullptr || labels.isEmpty())
        return;

    // The segment index is used as the choice's plain value. It is snapped to the range's legal
    // values and normalised before it is written.
    const auto& range = param->getNormalisableRange();
    writeAsGesture (*param, range.convertTo0to1 (range.snapToLegalValue ((float) segmentAt (e.position.x))));
    // The value is read back rather than taken from the clicked index, so lastIndex matches what
    // currentIndex reports and the next tick does not repaint again.
    lastIndex = currentIndex();
    repaint();
}

void PushSelector::sharedTimerCallback()
{
    if (const auto index = currentIndex(); index != lastIndex)
    {
        lastIndex = index;
        repaint();
    }
}

void PushSelector::paint (juce::Graphics& g)
{
    const auto selected = currentIndex();

    if (selected != lastIndex)
        lastIndex = -1; // painted before the timer saw it: the next tick repaints once more

    const auto count = std::max (labels.size(), 1);
    // Example: width 100 with 3 labels leaves (100 − 6) / 3 ≈ 31.3 px per segment. With no labels,
    // count is 1 and a single blank segment fills the width.
    const auto segmentWidth = std::max (((float) getWidth() - segmentGap * (float) (count - 1)) / (float) count, 0.0f);

    for (int i = 0; i < count; ++i)
    {
        // When selected is outside 0 .. count − 1, no segment is lit.
        const bool lit = i == selected;
        const auto segment = juce::Rectangle<float> ((float) i * (segmentWidth + segmentGap), 0.0f, segmentWidth,
                                                     (float) getHeight());
        const auto colour = i < segmentColours.size() ? segmentColours.getReference (i) : accent;
        const auto face = drawRecessedButton (g, segment, lit, colour);
        // The label height is 52% of the face height, kept between minFontHeight and
        // maxFontHeight.
        const auto fontHeight = std::max (minFontHeight, std::min (maxFontHeight, 0.52f * face.getHeight()));

        g.setColour (lit ? ConsolePalette::text : ConsolePalette::textDim);
        // The font is fitted to 80% of the face width, which leaves a margin on both sides of the
        // label.
        g.setFont (makeFittedFont (labels[i], 0.8f * face.getWidth(), fontHeight, lit));
        g.drawText (labels[i], face, juce::Justification::centred, true);
    }
}
