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

    menu.showMenuAsync (options, std::move (callback));

    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w) { return ! isOpen (w); }),
                   windows.end());

    if (modal.getNumModalComponents() > openBefore)
        windows.emplace_back (modal.getModalComponent (0));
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
