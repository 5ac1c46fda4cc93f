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
    // runs. While the clocks are paced, their juce::Timers stand still.
    static juce::Timer* getClockFor (int periodMs);

    // Lets every clock tick from a window's vertical blanks instead of its own juce::Timer. JUCE
    // wakes the message thread for each window's vertical blank anyway (on Linux a 100 Hz timer
    // when the display names no rate) to flush its repaints: a clock tick on the first vertical
    // blank at or after it is due costs no wake-up of its own, and what it repaints goes out in
    // the same wake-up. The periods stay: a clock keeps its own schedule and only waits for the
    // next vertical blank, at most a frame. A window keeps a pacer while it is open; when any
    // pacer goes, the timers take over until the next vertical blank of a window still open.
    class Pacer
    {
    public:
        Pacer();
        ~Pacer();

        // Called on each vertical blank of the window, with the time from
        // juce::Time::getMillisecondCounterHiRes().
        void vblank (double nowMs);

        JUCE_DECLARE_NON_COPYABLE (Pacer)
    };

    // Whether the clocks tick from vertical blanks now.
    static bool isPaced() noexcept;

    // Returns the clocks to their own timers when no vertical blank has come for 300 ms (a window
    // taken off the screen has none). A watchdog timer calls it twice a second while paced.
    static void checkPacing (double nowMs);

private:
    class Clock;

    // Stops the pacing, if any: every clock runs from its own timer again, its next tick when it
    // was due.
    static void returnClocksToTimers (double nowMs);

    int periodMs = 0;

    JUCE_DECLARE_NON_COPYABLE (SharedTimer)
};
