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
namespace
{
bool dispatchUntil (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

void playSine (EditorRig& rig, float amplitude)
{
    std::vector<float> sine (24000);

    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f);

    rig.harness.runSame (sine, 1, 512);
}
} // namespace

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
    playSine (rig, 0.5f);
    EXPECT_TRUE (dispatchUntil ([&] { return vu.getTargetDb (0) > -12.0f && vu.getNeedleDb (0) > -12.5f; }));

    // Off the screen the vertical blanks stop: timers take over and the needle falls with silence.
    editor.removeFromDesktop();
    ASSERT_TRUE (dispatchUntil ([] { return ! SharedTimer::isPaced(); }));
    EXPECT_TRUE (SharedTimer::getClockFor (MirovelChannelEditor::timerIntervalMs)->isTimerRunning());

    playSine (rig, 0.0f);
    EXPECT_TRUE (dispatchUntil ([&] { return vu.getNeedleDb (0) < -40.0f; }));
}
