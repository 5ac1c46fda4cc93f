#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "editor/toolbar/ToolbarTestSupport.h"
#include "support/HostXErrorHandler.h"
#include "support/MessageQueue.h"

// Pop-up menus are windows of their own that JUCE places on a display, so these tests need an X
// screen: CTest runs them under xvfb-run (the entry "gui.EditorMenusOnScreen"); without a screen
// they are skipped. Two plug-in instances live in one process, as in a host: closing one
// instance's window must close its own menus and leave the other's alone.
namespace
{
using SafeComponent = juce::Component::SafePointer<juce::Component>;

class EditorMenusOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no X screen: CTest runs these under xvfb-run";

        installHostXErrorHandler();

        openBefore = modal().getNumModalComponents();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
    }

    static juce::ModalComponentManager& modal() { return *juce::ModalComponentManager::getInstance(); }

    // A menu window is modal from the moment it opens: the one opened last is the topmost.
    static SafeComponent lastOpened() { return SafeComponent (modal().getModalComponent (0)); }

    static bool isOpen (const SafeComponent& menu)
    {
        return menu != nullptr && menu->isCurrentlyModal (false) && menu->isVisible();
    }

    int openMenus() const { return modal().getNumModalComponents() - openBefore; }

    int openBefore = 0;
};

TEST_F (EditorMenusOnScreen, ClosingAWindowClosesItsOwnMenusAndNoOthers)
{
    EditorRig staying, closing;
    staying.editor->getToolbar().showOptionsMenu();
    const auto stayingMenu = lastOpened();
    closing.editor->getToolbar().showOptionsMenu();
    const auto closingMenu = lastOpened();

    // The closing window's menu with a sub-menu open ("VU calibration", its first entry).
    using Key = juce::KeyPress;
    closingMenu->keyPressed (Key (Key::downKey));
    closingMenu->keyPressed (Key (Key::rightKey));
    const auto closingSubMenu = lastOpened();

    ASSERT_EQ (openMenus(), 3);
    ASSERT_TRUE (isOpen (stayingMenu) && isOpen (closingMenu) && isOpen (closingSubMenu));

    const auto closingState = closing.harness.processor.apvts.copyState().toXmlString();
    closing.editor.reset();
    deliverPendingMessages();

    EXPECT_EQ (closingMenu.getComponent(), nullptr);
    EXPECT_EQ (closingSubMenu.getComponent(), nullptr);
    EXPECT_EQ (openMenus(), 1);
    ASSERT_TRUE (isOpen (stayingMenu));

    // The other window's menu still chooses: "UI scale" (its second entry), then 125 %.
    stayingMenu->keyPressed (Key (Key::downKey));
    stayingMenu->keyPressed (Key (Key::downKey));
    stayingMenu->keyPressed (Key (Key::rightKey));
    const auto scaleMenu = lastOpened();
    ASSERT_NE (scaleMenu, stayingMenu);
    scaleMenu->keyPressed (Key (Key::downKey));
    scaleMenu->keyPressed (Key (Key::returnKey));
    deliverPendingMessages();

    EXPECT_EQ (staying.editor->getScalePercent(), 125);
    EXPECT_EQ (openMenus(), 0);

    // Nothing reached the closed window's processor.
    EXPECT_EQ (closing.harness.processor.apvts.copyState().toXmlString(), closingState);
    EXPECT_EQ (closing.harness.processor.uiScalePct.load(), 100);
}

TEST_F (EditorMenusOnScreen, AToolbarThatGoesClosesItsPresetAndOptionsMenus)
{
    ToolbarRig staying, closing;
    staying.toolbar->presetButton.onClick();
    const auto stayingMenu = lastOpened();
    closing.toolbar->presetButton.onClick();
    const auto closingPresets = lastOpened();
    closing.toolbar->optionsButton.onClick();
    const auto closingOptions = lastOpened();

    ASSERT_EQ (openMenus(), 3);
    ASSERT_TRUE (isOpen (stayingMenu) && isOpen (closingPresets) && isOpen (closingOptions));

    closing.toolbar.reset();
    deliverPendingMessages();

    EXPECT_EQ (closingPresets.getComponent(), nullptr);
    EXPECT_EQ (closingOptions.getComponent(), nullptr);
    EXPECT_EQ (openMenus(), 1);
    ASSERT_TRUE (isOpen (stayingMenu));

    // Its own toolbar closes it the same way, with nothing chosen.
    const auto parameters = staying.harness.processor.apvts.copyState().toXmlString();
    staying.toolbar->dismissMenus();
    deliverPendingMessages();

    EXPECT_EQ (stayingMenu.getComponent(), nullptr);
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (staying.harness.processor.apvts.copyState().toXmlString(), parameters);
}
} // namespace
