#include <gtest/gtest.h>

#include "editor/timing/SharedTimer.h"
#include "support/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A SharedTimer that writes its name into a shared log on each tick and then runs `onTick`.
struct LoggingTimer : SharedTimer
{
    LoggingTimer (std::string nameToLog, std::vector<std::string>& logToWrite)
        : name (std::move (nameToLog)),
          log (logToWrite)
    {
    }

    ~LoggingTimer() override { stopSharedTimer(); }

    void sharedTimerCallback() override
    {
        log.push_back (name);

        if (onTick)
            onTick();
    }

    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onTick;
};

size_t count (const std::vector<std::string>& log, const std::string& name)
{
    return static_cast<size_t> (std::count (log.begin(), log.end(), name));
}
} // namespace

TEST (SharedTimer, TimersOfOnePeriodShareOneClockAndOtherPeriodsHaveTheirOwn)
{
    std::vector<std::string> log;
    LoggingTimer a ("a", log), b ("b", log), c ("c", log);
    a.startSharedTimer (66);
    b.startSharedTimer (66);
    c.startSharedTimer (83);

    auto* clock = SharedTimer::getClockFor (66);
    ASSERT_NE (clock, nullptr);
    EXPECT_TRUE (clock->isTimerRunning());
    EXPECT_EQ (clock->getTimerInterval(), 66);
    ASSERT_NE (SharedTimer::getClockFor (83), nullptr);
    EXPECT_NE (SharedTimer::getClockFor (83), clock);

    clock->timerCallback();
    EXPECT_EQ (log, (std::vector<std::string> { "a", "b" }));

    // Moving to another period leaves the old clock; the last one out takes the clock with it.
    b.startSharedTimer (83);
    log.clear();
    SharedTimer::getClockFor (83)->timerCallback();
    EXPECT_EQ (log, (std::vector<std::string> { "c", "b" }));

    a.stopSharedTimer();
    EXPECT_EQ (SharedTimer::getClockFor (66), nullptr);
    EXPECT_FALSE (a.isSharedTimerRunning());
    b.stopSharedTimer();
    c.stopSharedTimer();
    EXPECT_EQ (SharedTimer::getClockFor (83), nullptr);
}

TEST (SharedTimer, MembersMayStopThemselvesOrOthersOrGoDuringATick)
{
    std::vector<std::string> log;
    LoggingTimer first ("first", log), third ("third", log);
    auto second = std::make_unique<LoggingTimer> ("second", log);

    for (auto* timer : { &first, second.get(), &third })
        timer->startSharedTimer (50);

    // The first deletes the second before its turn and stops the third; a new member joins.
    LoggingTimer late ("late", log);
    first.onTick = [&]
    {
        second.reset();
        third.stopSharedTimer();
        late.startSharedTimer (50);
    };

    auto* clock = SharedTimer::getClockFor (50);
    ASSERT_NE (clock, nullptr);
    clock->timerCallback();
    EXPECT_EQ (log, (std::vector<std::string> { "first" }));

    // The newcomer ticks from the next tick on; the last member to stop in its own tick ends the clock.
    first.onTick = {};
    late.onTick = [&]
    {
        first.stopSharedTimer();
        late.stopSharedTimer();
    };
    log.clear();
    clock->timerCallback();
    EXPECT_EQ (log, (std::vector<std::string> { "first", "late" }));
    EXPECT_EQ (SharedTimer::getClockFor (50), nullptr);
}

// On the real message loop: a timer started 20 ms after another of the same period ticks in the
// same wake-up, with nothing dispatched in between (an asynchronous message posted by the first
// arrives after the second). Timers of their own would tick 20 ms apart, the message between them.
TEST (SharedTimer, TimersStartedApartTickInOneWakeUp)
{
    std::vector<std::string> log;
    LoggingTimer first ("first", log), second ("second", log);
    first.onTick = [&log] { juce::MessageManager::callAsync ([&log] { log.push_back ("posted"); }); };

    first.startSharedTimer (40);
    dispatchUntil ([] { return false; }, std::chrono::milliseconds (20));
    second.startSharedTimer (40);
    log.clear();

    ASSERT_TRUE (dispatchUntil ([&log] { return count (log, "posted") >= 4; }));
    first.stopSharedTimer();
    second.stopSharedTimer();
    deliverPendingMessages();

    // Every tick of the first is followed at once by the second's, then by the posted message.
    for (size_t i = 0; i + 1 < log.size(); ++i)
    {
        if (log[i] == "first")
        {
            EXPECT_EQ (log[i + 1], "second") << "at " << i;
        }
    }

    EXPECT_GE (count (log, "second"), 4u);
}

TEST (SharedTimer, ATimerAloneTicksOnTheRealMessageLoop)
{
    std::vector<std::string> log;
    LoggingTimer alone ("alone", log);
    alone.startSharedTimer (30);

    EXPECT_TRUE (dispatchUntil ([&log] { return log.size() >= 3; }));
}

// Vertical blanks every 10 ms (JUCE's rate on Linux when the display names none) for a second:
// the clocks tick only on vertical blanks, at their own rates, their own timers standing still;
// when the pacer goes or the vertical blanks stop, the timers take over again.
TEST (SharedTimer, PacedClocksTickOnVerticalBlanksAtTheirOwnRate)
{
    std::vector<std::string> log;
    LoggingTimer fast ("33", log), slow ("83", log);
    fast.startSharedTimer (33);
    slow.startSharedTimer (83);

    auto pacer = std::make_unique<SharedTimer::Pacer>();
    EXPECT_FALSE (SharedTimer::isPaced());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    pacer->vblank (start);
    ASSERT_TRUE (SharedTimer::isPaced());
    EXPECT_FALSE (SharedTimer::getClockFor (33)->isTimerRunning());
    EXPECT_FALSE (SharedTimer::getClockFor (83)->isTimerRunning());

    // A timer started while paced waits for the vertical blanks too.
    LoggingTimer late ("66", log);
    late.startSharedTimer (66);
    EXPECT_FALSE (SharedTimer::getClockFor (66)->isTimerRunning());

    std::vector<double> fastTicks;
    double now = start;
    fast.onTick = [&fastTicks, &now, start] { fastTicks.push_back (now - start); };

    for (int frame = 1; frame <= 100; ++frame)
    {
        now = start + 10.0 * frame;
        pacer->vblank (now);
    }

    EXPECT_EQ (count (log, "33"), 30u);
    EXPECT_EQ (count (log, "66"), 15u);
    EXPECT_EQ (count (log, "83"), 12u);

    // 33 ms on vertical blanks 10 ms apart: 30 or 40 ms between ticks, never two in one frame.
    for (size_t i = 1; i < fastTicks.size(); ++i)
    {
        const auto gap = std::round (fastTicks[i] - fastTicks[i - 1]);
        EXPECT_TRUE (gap == 30.0 || gap == 40.0) << fastTicks[i - 1] << " to " << fastTicks[i];
    }

    // No vertical blank for 300 ms (a window taken off the screen): the timers run again.
    SharedTimer::checkPacing (start + 1000.0 + 250.0);
    EXPECT_TRUE (SharedTimer::isPaced());
    SharedTimer::checkPacing (start + 1000.0 + 301.0);
    EXPECT_FALSE (SharedTimer::isPaced());
    EXPECT_TRUE (SharedTimer::getClockFor (33)->isTimerRunning());
    EXPECT_TRUE (SharedTimer::getClockFor (66)->isTimerRunning());

    // Paced again by the next vertical blank; the last pacer going hands back to the timers.
    pacer->vblank (start + 1400.0);
    EXPECT_TRUE (SharedTimer::isPaced());
    pacer.reset();
    EXPECT_FALSE (SharedTimer::isPaced());
    EXPECT_TRUE (SharedTimer::getClockFor (33)->isTimerRunning());
    EXPECT_TRUE (SharedTimer::getClockFor (83)->isTimerRunning());
}

// Two windows, each with a pacer; the one whose vertical blanks tick the clocks goes. The other
// may have no vertical blanks to give, so the timers take over at once, due when the clock's next
// tick was due; the next vertical blank of the window still open paces the clocks again, keeping
// their schedule.
TEST (SharedTimer, APacerGoingHandsTheClocksToTheirTimersOnTheirSchedule)
{
    std::vector<std::string> log;
    LoggingTimer meters ("33", log);
    meters.startSharedTimer (33);

    SharedTimer::Pacer staying;
    auto going = std::make_unique<SharedTimer::Pacer>();

    // Vertical blanks of the last 60 ms: a tick on the one at 40 ms, the next due at 66 ms, 6 ms
    // from now, when the window goes.
    const auto start = juce::Time::getMillisecondCounterHiRes() - 60.0;

    for (int frame = 0; frame <= 4; ++frame)
        going->vblank (start + 10.0 * frame);
    ASSERT_TRUE (SharedTimer::isPaced());
    ASSERT_EQ (count (log, "33"), 1u);
    auto* clock = SharedTimer::getClockFor (33);

    const auto goneMs = juce::Time::getMillisecondCounterHiRes();
    going.reset();
    EXPECT_FALSE (SharedTimer::isPaced());
    ASSERT_TRUE (clock->isTimerRunning());
    EXPECT_LE (clock->getTimerInterval(), std::max (1, static_cast<int> (std::ceil (start + 66.0 - goneMs))));

    // The resumed timer ticks once for the rest of the period, then runs at the period again.
    clock->timerCallback();
    EXPECT_EQ (count (log, "33"), 2u);
    EXPECT_EQ (clock->getTimerInterval(), 33);

    // The staying window's next vertical blank paces the clocks again, on the timer's schedule:
    // nothing is due 10 ms after a tick.
    const auto tickedMs = juce::Time::getMillisecondCounterHiRes();
    staying.vblank (tickedMs + 10.0);
    EXPECT_TRUE (SharedTimer::isPaced());
    EXPECT_FALSE (clock->isTimerRunning());
    EXPECT_EQ (count (log, "33"), 2u);
    staying.vblank (tickedMs + 40.0);
    EXPECT_EQ (count (log, "33"), 3u);
}
