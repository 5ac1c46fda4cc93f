#include "editor/timing/SharedTimer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pacingStallMs = 300.0;
constexpr int watchdogIntervalMs = 500;

// A clock is due from a millisecond before its time: vertical blanks and its schedule are both
// counted in whole milliseconds by JUCE's timers.
constexpr double dueSlackMs = 1.0;

// Whether the clocks tick from vertical blanks, and since when no vertical blank has come.
struct Pacing
{
    bool paced = false;
    double lastVBlankMs = 0.0;
    std::unique_ptr<juce::Timer> watchdog;
};

Pacing& pacing()
{
    static Pacing state;
    return state;
}

struct PacingWatchdog final : juce::Timer
{
    void timerCallback() override { SharedTimer::checkPacing (juce::Time::getMillisecondCounterHiRes()); }
};
} // namespace

// The juce::Timer of one period and the SharedTimers it ticks. A member that stops during a tick
// leaves an empty slot, cleared once the tick is over; one that starts during a tick first ticks
// on the next. While paced, the juce::Timer stands still and vertical blanks tick the clock on
// its own schedule.
class SharedTimer::Clock final : public juce::Timer
{
public:
    explicit Clock (int periodToUse) : period (periodToUse) {}
    ~Clock() override { stopTimer(); }

    int getPeriod() const noexcept { return period; }
    bool isEmpty() const noexcept { return members.empty(); }

    void add (SharedTimer& member)
    {
        members.push_back (&member);

        if (members.size() > 1)
            return;

        nextDueMs = juce::Time::getMillisecondCounterHiRes() + period;

        if (! pacing().paced)
            startTimer (period);
    }

    void remove (SharedTimer& member)
    {
        const auto found = std::find (members.begin(), members.end(), &member);

        if (found == members.end())
            return;

        if (ticking)
            *found = nullptr;
        else
            members.erase (found);
    }

    // The clock's own juce::Timer. One resumed part-way through a period first runs for the rest of
    // it, then at the period again.
    void timerCallback() override
    {
        if (! pacing().paced && getTimerInterval() != period)
            startTimer (period);

        nextDueMs = juce::Time::getMillisecondCounterHiRes() + period;
        tickMembers(); // may delete the clock: nothing after this
    }

    void tickMembers()
    {
        ticking = true;
        const auto count = members.size();

        for (size_t i = 0; i < count; ++i)
            if (auto* member = members[i])
                member->sharedTimerCallback();

        ticking = false;
        members.erase (std::remove (members.begin(), members.end(), nullptr), members.end());

        if (members.empty())
            release (*this);
    }

    // From the clock's own timer to vertical blanks and back, keeping the schedule either way: a
    // hand-over never makes a tick later than it was due (by more than the frame it waits for).
    // A schedule that lies more than a period away (a clock that stood still) starts afresh.
    void pace (double nowMs)
    {
        stopTimer();

        if (std::abs (nextDueMs - nowMs) > period)
            nextDueMs = nowMs + period;
    }

    void unpace (double nowMs)
    {
        if (members.empty())
            return;

        const auto untilDue = juce::jlimit (1, period, static_cast<int> (std::ceil (nextDueMs - nowMs)));
        startTimer (untilDue);
    }

    bool isDue (double nowMs) const noexcept { return nowMs >= nextDueMs - dueSlackMs; }

    // Ticks on a vertical blank. The schedule moves on by whole periods, so the ticks keep their
    // rate whatever the frame rate; one that fell more than a period behind starts afresh.
    void tickPaced (double nowMs)
    {
        nextDueMs += period;

        if (nowMs - nextDueMs > period)
            nextDueMs = nowMs + period;

        tickMembers(); // may delete the clock: nothing after this
    }

    static Clock& forPeriod (int period)
    {
        auto& clocks = registry();

        for (auto& clock : clocks)
            if (clock->getPeriod() == period)
                return *clock;

        clocks.push_back (std::make_unique<Clock> (period));
        return *clocks.back();
    }

    static Clock* find (int period)
    {
        for (auto& clock : registry())
            if (clock->getPeriod() == period)
                return clock.get();

        return nullptr;
    }

    // Deletes a clock that has no members left, unless it is inside its own tick: the tick then
    // releases it when it ends.
    static void release (Clock& clock)
    {
        if (clock.ticking || ! clock.isEmpty())
            return;

        auto& clocks = registry();
        clocks.erase (std::remove_if (clocks.begin(), clocks.end(), [&clock] (auto& c) { return c.get() == &clock; }),
                      clocks.end());
    }

    template <typename Function>
    static void forEach (Function&& function)
    {
        for (auto& clock : registry())
            function (*clock);
    }

    // Ticks every clock that is due. A tick may start or stop clocks, so the due ones are listed
    // first (in storage kept from call to call: nothing is allocated per vertical blank) and each
    // is looked up again before it ticks.
    static void tickDueClocks (double nowMs)
    {
        static std::vector<int> duePeriods;
        duePeriods.clear();

        for (auto& clock : registry())
            if (clock->isDue (nowMs))
                duePeriods.push_back (clock->getPeriod());

        for (const auto period : duePeriods)
            if (auto* clock = find (period); clock != nullptr && clock->isDue (nowMs))
                clock->tickPaced (nowMs);
    }

private:
    // Every clock with members; empty again once the last SharedTimer has stopped, long before
    // the program's statics go.
    static std::vector<std::unique_ptr<Clock>>& registry()
    {
        static std::vector<std::unique_ptr<Clock>> clocks;
        return clocks;
    }

    const int period;
    std::vector<SharedTimer*> members;
    bool ticking = false;
    double nextDueMs = 0.0;
};

SharedTimer::~SharedTimer()
{
    stopSharedTimer();
}

void SharedTimer::startSharedTimer (int newPeriodMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (newPeriodMs == periodMs)
        return;

    stopSharedTimer();

    if (newPeriodMs < 1)
        return;

    periodMs = newPeriodMs;
    Clock::forPeriod (periodMs).add (*this);
}

void SharedTimer::stopSharedTimer()
{
    if (periodMs <= 0)
        return;

    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* clock = Clock::find (periodMs))
    {
        clock->remove (*this);
        Clock::release (*clock);
    }

    periodMs = 0;
}

juce::Timer* SharedTimer::getClockFor (int periodMs)
{
    return Clock::find (periodMs);
}

//==============================================================================
void SharedTimer::returnClocksToTimers (double nowMs)
{
    auto& state = pacing();

    if (! state.paced)
        return;

    state.paced = false;
    state.watchdog.reset();
    Clock::forEach ([nowMs] (Clock& clock) { clock.unpace (nowMs); });
}

bool SharedTimer::isPaced() noexcept
{
    return pacing().paced;
}

void SharedTimer::checkPacing (double nowMs)
{
    if (pacing().paced && nowMs - pacing().lastVBlankMs > pacingStallMs)
        returnClocksToTimers (nowMs);
}

SharedTimer::Pacer::Pacer() { JUCE_ASSERT_MESSAGE_THREAD }

SharedTimer::Pacer::~Pacer()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The window going may have been the one whose vertical blanks ticked the clocks, and another
    // window may have none to give (not on the screen yet, or gone from it): the timers take over
    // at once, on the clocks' schedule, and the next vertical blank of a window still open paces
    // them again.
    returnClocksToTimers (juce::Time::getMillisecondCounterHiRes());
}

void SharedTimer::Pacer::vblank (double nowMs)
{
    auto& state = pacing();
    state.lastVBlankMs = nowMs;

    if (! state.paced)
    {
        state.paced = true;
        Clock::forEach ([nowMs] (Clock& clock) { clock.pace (nowMs); });
        state.watchdog = std::make_unique<PacingWatchdog>();
        state.watchdog->startTimer (watchdogIntervalMs);
    }

    Clock::tickDueClocks (nowMs);
}
