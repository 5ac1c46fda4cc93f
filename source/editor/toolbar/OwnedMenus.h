#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The pop-up menus one window opened, so that the window can close them again when it goes
// without touching anybody else's: JUCE's PopupMenu::dismissAllActiveMenus closes every menu in
// the process, menus of other plug-in instances' windows included. Message thread only.
class OwnedMenus
{
public:
    OwnedMenus() = default;
    ~OwnedMenus(); // closes the menus still open

    // Shows the menu asynchronously, as PopupMenu::showMenuAsync does, and remembers its window.
    // Once the menu has closed, the window its target sits in is repainted, then `callback` runs.
    void showAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback);

    // Closes the menus shown through this object that are still open, with their sub-menus, as
    // Escape closes them: each callback is called later with 0.
    void dismissAll();

private:
    static bool isOpen (const juce::Component* window);
    static std::function<void (int)> repaintingBeneathFirst (const juce::PopupMenu::Options& options,
                                                             std::function<void (int)> callback);

    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE (OwnedMenus)
};
