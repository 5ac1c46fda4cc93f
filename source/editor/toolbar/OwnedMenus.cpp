#include "editor/toolbar/OwnedMenus.h"

#include <algorithm>
#include <utility>

OwnedMenus::~OwnedMenus()
{
    dismissAll();
}

void OwnedMenus::showAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                            std::function<void (int)> callback)
{
    // JUCE gives no handle to a menu's window, but makes the window modal before showMenuAsync
    // returns: the topmost modal component is then the new menu (an empty menu opens nothing).
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto openBefore = modal.getNumModalComponents();

    menu.showMenuAsync (options, repaintingBeneathFirst (options, std::move (callback)));

    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w) { return ! isOpen (w); }),
                   windows.end());

    if (modal.getNumModalComponents() > openBefore)
        windows.emplace_back (modal.getModalComponent (0));
}

// Closing a menu destroys its windows, and JUCE 7 on Linux waits for the X server to do so (XSync).
// The expose event that tells the window beneath to paint what the menu covered arrives during
// that wait, so Xlib moves it into its own queue; JUCE's event loop reads that queue only when
// poll() finds new bytes on the connection. The menu stayed painted over the window for seconds,
// until the next input or a paint of the program's own. By the time the callback runs, JUCE has
// destroyed the menu's windows, sub-menus included, and the repaint asked for here is painted
// later still, onto a window nothing covers any more. All of the window: the menu may have covered
// any part of it, the Standalone's notice and title bars too.
std::function<void (int)> OwnedMenus::repaintingBeneathFirst (const juce::PopupMenu::Options& options,
                                                              std::function<void (int)> callback)
{
    auto* target = options.getTargetComponent();
    juce::Component::SafePointer<juce::Component> beneath (target != nullptr ? target->getTopLevelComponent()
                                                                             : nullptr);

    return [beneath, callback = std::move (callback)] (int result)
    {
        if (auto* window = beneath.getComponent())
            window->repaint();

        if (callback)
            callback (result);
        };
}

void OwnedMenus::dismissAll()
{
    // The list is emptied first, so that nothing closing a menu sets off can change it under the
    // loop.
    const auto toClose = std::exchange (windows, {});

    for (const auto& window : toClose)
    {
        if (! isOpen (window))
            continue;

        // The look-and-feel the menu draws with is the closing window's. The menu window itself
        // is deleted later, by JUCE's modal callbacks.
        window->setLookAndFeel (nullptr);
        window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

bool OwnedMenus::isOpen (const juce::Component* window)
{
    return window != nullptr && window->isCurrentlyModal (false);
}
