#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <atomic>

// The round polarity button: a square recessed button with the polarity symbol (a circle crossed
// by a diagonal), lit in amber when the bool parameter is on. A click toggles it.
class PolarityDot : public juce::Component, public SharedTimer
{
public:
    static constexpr int pollIntervalMs = 83;

    // Without a parameter of that ID the button draws off and ignores clicks.
    PolarityDot (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID);
    ~PolarityDot() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void sharedTimerCallback() override;

    // The state the timer last saw (0 or 1); -1 when the next tick repaints.
    int getLastState() const noexcept { return lastState; }

private:
    int currentState() const noexcept;

    juce::RangedAudioParameter* param = nullptr;
    const std::atomic<float>* value = nullptr;
    int lastState = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolarityDot)
};
