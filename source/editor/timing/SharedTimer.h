#pragma once

#include <juce_events/juce_events.h>

// Periodic work on the message thread, like juce::Timer, except that every SharedTimer of one
// period runs from one juce::Timer, its clock: the message thread wakes once per period for all of
// them together, where a juce::Timer each would wake it at a phase of its own. One that runs alone
// (a control without an editor) ticks all the same: a period's clock runs while any SharedTimer of
// that period is started, and goes when the last one stops. Message thread only.
class SharedTimer
{
public:
    SharedTimer() = default;
    virtual ~SharedTimer();

    // Called on every tick of the clock of this timer's period.
    virtual void sharedTimerCallback() = 0;

    // Joins the clock of this period, at the phase the clock already has; leaves the clock of
    // another period first. A period below 1 ms stops the timer.
    void startSharedTimer (int periodMs);
    void stopSharedTimer();

    bool isSharedTimerRunning() const noexcept { return periodMs > 0; }
    int getSharedTimerInterval() const noexcept { return periodMs; }

    // The juce::Timer that ticks every SharedTimer of a period, or null while none of that period
    // runs.
    static juce::Timer* getClockFor (int periodMs);

private:
    class Clock;

    int periodMs = 0;

    JUCE_DECLARE_NON_COPYABLE (SharedTimer)
};
