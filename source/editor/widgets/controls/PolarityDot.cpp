/*
 * Shows one bool parameter as a square recessed button marked with a circle crossed by a diagonal,
 * amber when on; the timer polls the raw value and repaints on change, and a click writes the
 * opposite of the polled state as one host gesture.
 */
#include "editor/widgets/controls/PolarityDot.h"

#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ParameterPolling.h"
#include "editor/widgets/controls/RecessedButton.h"

#include <algorithm>

namespace
{
constexpr float symbolThickness = 1.4f;
} // namespace

PolarityDot::PolarityDot (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID)
    : param (tree.getParameter (paramID)),
      value (tree.getRawParameterValue (paramID))
{
    startSharedTimer (pollIntervalMs);
}

PolarityDot::~PolarityDot()
{
    stopSharedTimer();
}

int PolarityDot::currentState() const noexcept
{
    return readSwitchState (value);
}

void PolarityDot::mouseDown (const juce::MouseEvent&)
{
    if (param == nullptr)
        return;

    writeAsGesture (*param, currentState() == 1 ? 0.0f : 1.0f);
    lastState = currentState();
    repaint();
}

void PolarityDot::sharedTimerCallback()
{
    if (const auto state = currentState(); state != lastState)
    {
        lastState = state;
        repaint();
    }
}

void PolarityDot::paint (juce::Graphics& g)
{
    const auto state = currentState();

    if (state != lastState)
        lastState = -1; // painted before the timer saw it: the next tick repaints once more

    const bool on = state == 1;
    // The largest square inside a 2 px margin, centred: a 30 x 24 dot gives a 20 px square.
    const auto side = (float) std::min (std::max (getWidth() - 4, 0), std::max (getHeight() - 4, 0));
    const auto square = juce::Rectangle<float> (side, side).withCentre (getLocalBounds().toFloat().getCentre());
    const auto face = drawRecessedButton (g, square, on, ConsolePalette::amber);

    const auto centre = face.getCentre();
    // The radius is 21% of the face's shorter side, so a 16 px face gives 3.36 px; the diagonal
    // spans the circle's bounding square from lower left to upper right.
    const auto rs = 0.21f * std::min (face.getWidth(), face.getHeight());

    g.setColour (on ? ConsolePalette::amber.brighter (0.2f) : ConsolePalette::textDim);
    g.drawEllipse (centre.x - rs, centre.y - rs, 2.0f * rs, 2.0f * rs, symbolThickness);
    g.drawLine (centre.x - rs, centre.y + rs, centre.x + rs, centre.y - rs, symbolThickness);
}
