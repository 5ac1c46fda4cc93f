#pragma once

#include "editor/widgets/controls/FineSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A filmstrip knob bound to one parameter, with its caption underneath. After every change of
// value, and on every press, the caption gives way to the parameter's value text for a moment,
// then fades back to the caption.
class LabeledKnob : public juce::Component, public juce::Timer
{
public:
    // Flash timeline, in ticks of the 33 ms timer.
    static constexpr int flashIntervalMs = 33;
    static constexpr int valueTicks = 54;
    static constexpr float fadeStep = 0.1f;

    // Without a parameter of that ID the knob still turns, flashes and steps, but changes nothing.
    LabeledKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, const juce::String& caption,
                 juce::Colour colour);

    // Ends an open drag first, so that the host's gesture is closed before the attachment goes.
    ~LabeledKnob() override;

    // Shows the value text and restarts the flash.
    void showValue();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void timerCallback() override;

    bool isAttached() const noexcept { return attachment != nullptr; }

    FineSlider slider;
    juce::String caption; // the editor may replace it; the flash returns to the caption of that moment
    juce::String paramID;
    juce::Label label;
    int flashState = 0; // 0 idle, 1 showing the value, 2 fading out, 3 fading in

private:
    void endOpenDrag();

    int flashTicks = 0;
    float flashAlpha = 1.0f;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};

// The strip name a knob colour selects through the slider's "filmstrip" property: "gain",
// "freq" or "other" for the three knob colours, empty for any other colour.
juce::String filmstripNameForColour (juce::Colour colour);

// Makes a knob and sets its slider's "filmstrip" property from the colour; any other colour sets
// nothing and leaves the look-and-feel's default strip. The caller adds the knob to itself.
std::unique_ptr<LabeledKnob> createLabeledKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                                                const juce::String& caption, juce::Colour colour);
