#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "support/HostXErrorHandler.h"
#include "support/MessageQueue.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <thread>

// The toolbar's tooltip window exists only while the mouse is over the plug-in's window: it polls
// the pointer several times a second, a round trip to the X server each. A real window on the X
// screen (CTest runs this under xvfb-run), the pointer moved by the X server.
namespace
{
class EditorTooltipOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no X screen: CTest runs these under xvfb-run";

        installHostXErrorHandler();
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        movePointerTo ({ 1900, 1070 }); // the far corner of the 1920 x 1080 screen
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);

        deliverPendingMessages();
    }

    void movePointerTo (juce::Point<int> screenPosition)
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
        XFlush (display);
    }

    Display* display = nullptr;
};

juce::Button* findButtonWithTip (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip().isNotEmpty())
            return button;

        if (auto* found = findButtonWithTip (*child))
            return found;
    }

    return nullptr;
}
} // namespace

TEST_F (EditorTooltipOnScreen, TheTipWindowComesWithThePointerShowsTipsAndGoesWithIt)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // JUCE shows tips only while a window of the process is active, as a host's window is when a
    // person works in it.
    editor.toFront (true);
    ASSERT_TRUE (dispatchUntil ([] { return juce::Process::isForegroundProcess(); }));
    auto* button = findButtonWithTip (editor.getToolbar());
    ASSERT_NE (button, nullptr);

    // Opened away from the pointer: no tooltip window, nothing polls the pointer.
    dispatchUntil ([] { return false; }, std::chrono::milliseconds (300));
    EXPECT_FALSE (editor.hasTooltipWindow());

    movePointerTo (button->localPointToGlobal (button->getLocalBounds().getCentre()));
    ASSERT_TRUE (dispatchUntil ([&] { return editor.hasTooltipWindow(); }));

    // Resting on the button shows its tip, as before.
    ASSERT_TRUE (dispatchUntil ([&] { return editor.hasTooltipWindow() && editor.getTooltipWindow().isVisible(); }));

    movePointerTo ({ 1900, 1070 });
    EXPECT_TRUE (dispatchUntil ([&] { return ! editor.hasTooltipWindow(); }));
}
