#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <atomic>

// The on/off switch beside a section title, for a bool parameter. Its look follows the style
// flags, the last one first: `slideStyle` gives a slide switch whose thumb moves right and whose
// track glows in the accent when on; `ledStyle` gives a recessed button with an LED and the label;
// with neither, a recessed button with the label centred. A click toggles it.
class SectionToggle : public juce::Component, public SharedTimer
{
public:
    static constexpr int pollIntervalMs = 83;

    // Without a parameter of that ID the toggle draws off and ignores clicks.
    SectionToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::Colour accent,
                   juce::String label, bool buttonStyle, bool ledStyle, bool slideStyle);
    ~SectionToggle() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void sharedTimerCallback() override;

    // The state the timer last saw (0 or 1); -1 when the next tick repaints.
    int getLastState() const noexcept { return lastState; }

    const juce::Colour accent;
    const juce::String label;
    const bool buttonStyle, ledStyle, slideStyle;

private:
    int currentState() const noexcept;
    void paintSlide (juce::Graphics& g, bool on) const;
    void paintLed (juce::Graphics& g, bool on) const;
    void paintButton (juce::Graphics& g, bool on) const;

    juce::RangedAudioParameter* param = nullptr;
    const std::atomic<float>* value = nullptr;
    int lastState = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionToggle)
};
