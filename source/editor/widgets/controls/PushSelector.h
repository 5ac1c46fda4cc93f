#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <atomic>

// A row of push buttons for a choice parameter, one per label, 3 px apart; the selected one is
// pressed and glows in its segment colour (or the accent). A click selects the segment whose
// equal division of the whole width (gaps included) holds it.
class PushSelector : public juce::Component, public SharedTimer
{
public:
    static constexpr int pollIntervalMs = 83;

    // Bound only to a juce::AudioParameterChoice: without one of that ID the selector shows its
    // first segment and ignores clicks.
    PushSelector (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::StringArray labels,
                  juce::Colour accent, float maxFontHeight, juce::Array<juce::Colour> segmentColours);
    ~PushSelector() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void sharedTimerCallback() override;

    // The index the timer last saw; -1 when the next tick repaints.
    int getLastIndex() const noexcept { return lastIndex; }

    // The segment a click at x falls in: by equal divisions of the width, 0 .. N - 1.
    int segmentAt (float x) const noexcept;

    const juce::StringArray labels;
    const juce::Colour accent;
    const float maxFontHeight;
    const juce::Array<juce::Colour> segmentColours; // per segment; the accent where missing

private:
    int currentIndex() const noexcept;

    juce::AudioParameterChoice* param = nullptr;
    const std::atomic<float>* value = nullptr;
    int lastIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PushSelector)
};
