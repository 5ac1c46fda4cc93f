#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <atomic>

// A two-position switch for a bool parameter: a recessed button per half with its text, the lit
// half showing the value, and an optional caption underneath. A click sets the value of the half
// clicked (the lit half again writes the same value). With `invert`, the left half stands for on.
class FreqSwitch : public juce::Component, public SharedTimer
{
public:
    static constexpr int pollIntervalMs = 66;

    // Without a parameter of that ID the switch draws off and ignores clicks.
    FreqSwitch (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::String leftText,
                juce::String rightText, juce::String caption);
    ~FreqSwitch() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void sharedTimerCallback() override;

    // The state the timer last saw (0 or 1); -1 when the next tick repaints.
    int getLastState() const noexcept { return lastState; }

    const juce::String leftText, rightText, caption;
    bool invert = false; // set by the owner once after construction, followed by a repaint

private:
    int currentState() const noexcept;

    juce::RangedAudioParameter* param = nullptr;
    const std::atomic<float>* value = nullptr;
    int lastState = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqSwitch)
};
