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
