#include "editor/widgets/controls/LabeledKnob.h"

#include "editor/look/ConsolePalette.h"

#include <algorithm>

namespace
{
constexpr int maxLabelHeight = 15;
} // namespace

LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& paramIDToUse,
                          const juce::String& captionToUse, juce::Colour colour)
    : caption (captionToUse),
      paramID (paramIDToUse)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (colour.getAlpha() != 0)
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);

    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, ConsolePalette::textDim);
    addAndMakeVisible (label);

    if (auto* parameter = tree.getParameter (paramID))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, paramID, slider);
        slider.setFineRange (makeAttachedSliderRange (*parameter));

        // The attachment brings the slider to the parameter's value at once only on the message
        // thread. A VST3 window on Linux is built on the host's thread under the message manager's
        // lock, and there the attachment defers it: arriving after onValueChange is set, it would
        // count as a change and flash the value as the window opens. Take the value now, silently,
        // so that the deferred update finds nothing to change.
        slider.setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
    }

    // A press anywhere on the slider flashes the value too.
    slider.addMouseListener (this, true);
    slider.onValueChange = [this] { showValue(); };
}

LabeledKnob::~LabeledKnob()
{
    endOpenDrag();
    stopTimer();
    slider.onValueChange = nullptr;
    slider.removeMouseListener (this);
    attachment.reset();
}

void LabeledKnob::endOpenDrag()
{
    if (! slider.isDragging())
        return;

    // A knob destroyed mid-drag (editor closed, preset browser rebuilding the page) would leave
    // the host's gesture open: release the mouse on the slider while the attachment still exists.
    const auto now = juce::Time::getCurrentTime();
    const auto position = juce::Point<float> (slider.lastX, slider.lastY);
    const auto downPosition = juce::Point<float> (slider.downX, slider.downY);
    const juce::MouseEvent mouseUp (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                    juce::MouseInputSource::defaultTiltY, &slider, &slider, now, downPosition, now, 1,
                                    false);

    slider.juce::Slider::mouseUp (mouseUp);
    slider.clearFineDrag();
}

void LabeledKnob::showValue()
{
    label.setText (slider.getTextFromValue (slider.getValue()), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, ConsolePalette::text);
    label.setAlpha (1.0f);

    flashAlpha = 1.0f;
    flashTicks = valueTicks;
    flashState = 1;

    if (! isTimerRunning())
        startTimer (flashIntervalMs);
}

void LabeledKnob::mouseDown (const juce::MouseEvent&)
{
    showValue();
}

void LabeledKnob::resized()
{
    const auto labelHeight = std::min (getHeight(), maxLabelHeight);
    label.setBounds (0, getHeight() - labelHeight, getWidth(), labelHeight);
    slider.setBounds (0, 0, getWidth(), getHeight() - labelHeight);
}

void LabeledKnob::timerCallback()
{
    switch (flashState)
    {
        case 1:
            if (--flashTicks <= 0)
                flashState = 2;
            break;

        case 2:
            flashAlpha -= fadeStep;

            if (flashAlpha <= 0.0f)
            {
                flashAlpha = 0.0f;
                label.setText (caption, juce::dontSendNotification);
                label.setColour (juce::Label::textColourId, ConsolePalette::textDim);
                flashState = 3;
            }

            label.setAlpha (std::max (flashAlpha, 0.0f));
            break;

        case 3:
            flashAlpha += fadeStep;

            if (flashAlpha < 1.0f)
            {
                label.setAlpha (flashAlpha);
            }
            else
            {
                flashAlpha = 1.0f;
                label.setAlpha (1.0f);
                flashState = 0;
                stopTimer();
            }
            break;

        default: stopTimer(); break;
    }
}

//==============================================================================
juce::String filmstripNameForColour (juce::Colour colour)
{
    if (colour == ConsolePalette::bronze)
        return "gain";

    if (colour == ConsolePalette::slate)
        return "freq";

    if (colour == ConsolePalette::sage)
        return "other";

    return {};
}

std::unique_ptr<LabeledKnob> createLabeledKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                                                const juce::String& caption, juce::Colour colour)
{
    auto knob = std::make_unique<LabeledKnob> (tree, paramID, caption, colour);

    if (const auto strip = filmstripNameForColour (colour); strip.isNotEmpty())
        knob->slider.getProperties().set ("filmstrip", strip);

    return knob;
}
