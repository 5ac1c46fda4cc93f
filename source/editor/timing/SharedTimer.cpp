#include "editor/timing/SharedTimer.h"

#include <algorithm>
#include <memory>
#include <vector>

// The juce::Timer of one period and the SharedTimers it ticks. A member that stops during a tick
// leaves an empty slot, cleared once the tick is over; one that starts during a tick first ticks
// on the next.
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

        if (! isTimerRunning())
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

    void timerCallback() override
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
