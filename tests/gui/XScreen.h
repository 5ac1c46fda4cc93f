#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

// A connection of the test's own to the X server, for what a person would see on the screen:
// pixels grabbed from the root window (so foreign, embedded windows are in the picture too) and
// the top-level windows that programs put there. Xlib's types stay inside the .cpp.
class XScreen
{
public:
    using WindowId = unsigned long;

    XScreen();
    ~XScreen();

    bool isOpen() const noexcept;
    juce::Rectangle<int> getBounds() const;

    // The screen's pixels in an area given in screen coordinates, as an RGB image.
    juce::Image capture (juce::Rectangle<int> area) const;

    // A mapped top-level window (in a window manager's frame or not) whose title is `title`; when
    // `pid` is not zero, one whose _NET_WM_PID names that process (windows without the property
    // are taken as well).
    std::optional<WindowId> findWindow (const juce::String& title, pid_t pid) const;

    // Every mapped top-level window (framed or not) whose _NET_WM_PID names `pid`: a program's
    // main window and the pop-up windows (menus, tooltips) it has open.
    std::vector<WindowId> findWindowsOf (pid_t pid) const;

    // A window's area on the screen, without any frame.
    juce::Rectangle<int> getScreenBounds (WindowId window) const;

    // Has the server tell the window that all of it was exposed, as it does when a window on top
    // goes away: the program answers by repainting the whole window. The window's background is
    // left as it is (JUCE's windows have none), so only the program's own paint changes pixels.
    void exposeWhole (WindowId window) const;

    // Every window the server knows under the root, mapped or not.
    int countWindows() const;

    // A person's input, through the XTest extension: the pointer moved to a point of the screen, a
    // left click there, and a key pressed and released, named as X names key symbols ("Down",
    // "Right", "Return").
    bool movePointer (juce::Point<int> to) const;
    bool click (juce::Point<int> at) const;
    bool pressKey (const char* keySymbolName) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
