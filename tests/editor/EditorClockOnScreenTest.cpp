#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "support/HostXErrorHandler.h"
#include "support/MessageQueue.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

// A window on the X screen (CTest runs this under xvfb-run) ticks its meters from its vertical
// blanks, and from timers again once it leaves the screen.
TEST (EditorClockOnScreen, AWindowOnScreenTicksFromItsVerticalBlanksAndFromTimersOffIt)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X screen: CTest runs these under xvfb-run";

    installHostXErrorHandler();

    EditorRig rig;
    rig.harness.setNeutral();
    auto& editor = *rig.editor;
    auto& vu = *rig.page().vuMeter;
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0);
    editor.setVisible (true);

    ASSERT_TRUE (dispatchUntil ([] { return SharedTimer::isPaced(); }));
    EXPECT_FALSE (SharedTimer::getClockFor (MirovelChannelEditor::timerIntervalMs)->isTimerRunning());

    // The needle follows a sine on vertical blanks alone.
    rig.playSine (0.5f, 1, 24000);
    EXPECT_TRUE (dispatchUntil ([&] { return vu.getTargetDb (0) > -12.0f && vu.getNeedleDb (0) > -12.5f; }));

    // Off the screen the vertical blanks stop: timers take over and the needle falls with silence.
    editor.removeFromDesktop();
    ASSERT_TRUE (dispatchUntil ([] { return ! SharedTimer::isPaced(); }));
    EXPECT_TRUE (SharedTimer::getClockFor (MirovelChannelEditor::timerIntervalMs)->isTimerRunning());

    rig.playSine (0.0f, 1, 24000);
    EXPECT_TRUE (dispatchUntil ([&] { return vu.getNeedleDb (0) < -40.0f; }));
}

namespace
{
// Counts the ticks of the clock of one period and when the first came after `since`.
struct TickProbe final : SharedTimer
{
    explicit TickProbe (int period) { startSharedTimer (period); }
    ~TickProbe() override { stopSharedTimer(); }

    void sharedTimerCallback() override
    {
        if (firstTickMs < 0.0)
            firstTickMs = juce::Time::getMillisecondCounterHiRes();
    }

    double firstTickMs = -1.0;
};
} // namespace

// Two editors open, one on the screen giving the vertical blanks, the other not (yet) on it: when
// the one on the screen closes, the other's meters go on ticking on their schedule. Once they
// waited until the clocks noticed that no vertical blank came any more, 300 to 800 ms.
TEST (EditorClockOnScreen, ClosingTheWindowThatPacesTheClocksDelaysNoOtherWindowsTicks)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X screen: CTest runs these under xvfb-run";

    installHostXErrorHandler();

    EditorRig pacing, other;
    pacing.editor->setTopLeftPosition (0, 0);
    pacing.editor->addToDesktop (0);
    pacing.editor->setVisible (true);
    ASSERT_TRUE (dispatchUntil ([] { return SharedTimer::isPaced(); }));

    constexpr auto period = MirovelChannelEditor::timerIntervalMs;
    TickProbe probe (period); // ticks with the editors' clock
    ASSERT_TRUE (dispatchUntil ([&probe] { return probe.firstTickMs > 0.0; }));

    const auto closedMs = juce::Time::getMillisecondCounterHiRes();
    probe.firstTickMs = -1.0;
    pacing.editor.reset();

    // The clock is on its own timer at once, due within a period.
    EXPECT_FALSE (SharedTimer::isPaced());
    const auto* clock = SharedTimer::getClockFor (period);
    ASSERT_NE (clock, nullptr);
    EXPECT_TRUE (clock->isTimerRunning());
    EXPECT_LE (clock->getTimerInterval(), period);

    ASSERT_TRUE (dispatchUntil ([&probe] { return probe.firstTickMs > 0.0; }));
    EXPECT_LT (probe.firstTickMs - closedMs, 250.0) << "the next tick waited for the clocks' stall check";
}
