#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// Xlib's default error handler ends the process; a window that goes away between two requests
// is normal while programs open and close windows, so errors only mark the request as failed.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// A text property as JUCE and most toolkits write it: UTF8_STRING, or Latin-1 STRING.
juce::String readTextProperty (Display* display, Window window, Atom property)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &actualType, &format, &count,
                            &remaining, &data)
            != Success
        || data == nullptr)
        return {};

    juce::String text;
    const auto* characters = reinterpret_cast<const char*> (data);
    if (format == 8 && actualType == XInternAtom (display, "UTF8_STRING", False))
        text = juce::String::fromUTF8 (characters, static_cast<int> (count));
    else if (format == 8 && actualType == XA_STRING)
        text = juce::String (characters, count);

    XFree (data);
    return text;
}

std::optional<unsigned long> readCardinal (Display* display, Window window, Atom property)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count,
                            &remaining, &data)
            != Success
        || data == nullptr)
        return std::nullopt;

    std::optional<unsigned long> value;
    if (actualType == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*> (data); // Xlib hands 32-bit items over as longs

    XFree (data);
    return value;
}

juce::String windowTitle (Display* display, Window window)
{
    const auto netName = readTextProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False));
    return netName.isNotEmpty() ? netName : readTextProperty (display, window, XA_WM_NAME);
}

std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;

    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }
    return result;
}

// The root's children and theirs: a program's own windows, and those a window manager has put into
// frames of its own.
std::vector<Window> topLevelWindows (Display* display)
{
    std::vector<Window> result;
    for (auto child : childrenOf (display, DefaultRootWindow (display)))
    {
        result.push_back (child);
        for (auto framed : childrenOf (display, child))
            result.push_back (framed);
    }
    return result;
}

// The top-level windows that are mapped and viewable.
std::vector<Window> viewableTopLevelWindows (Display* display)
{
    const auto isHidden = [display] (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable;
    };

    auto windows = topLevelWindows (display);
    windows.erase (std::remove_if (windows.begin(), windows.end(), isHidden), windows.end());
    return windows;
}

int countBelow (Display* display, Window window)
{
    int count = 0;
    for (auto child : childrenOf (display, window))
        count += 1 + countBelow (display, child);
    return count;
}

// How far a channel's mask is shifted and how wide it is, to turn any TrueColor pixel into 8 bits.
struct ChannelMask
{
    explicit ChannelMask (unsigned long mask)
    {
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1) != 0)
        {
            mask >>= 1;
            ++bits;
        }
    }

    juce::uint8 extract (unsigned long pixel) const noexcept
    {
        if (bits == 0)
            return 0;
        const auto value = (pixel >> shift) & ((1ul << bits) - 1);
        return static_cast<juce::uint8> (bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
    }

    int shift = 0, bits = 0;
};
// 24-bit screens hand their pixels over as 32-bit words in the client's byte order; reading those
// directly is many times faster than a call per pixel, which stays for every other format.
unsigned long readPixel (XImage& image, int x, int y)
{
    if (image.bits_per_pixel == 32 && image.byte_order == (juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst))
    {
        juce::uint32 word = 0;
        std::memcpy (&word, image.data + y * image.bytes_per_line + x * 4, sizeof (word));
        return word;
    }

    return XGetPixel (&image, x, y);
}
} // namespace

struct XScreen::Connection
{
    Display* display = nullptr;
};

XScreen::XScreen() : connection (std::make_unique<Connection>())
{
    XSetErrorHandler (ignoreXError);

    // A virtual server resets itself when its last client leaves, as it does between two tests
    // whose programs have ended; it takes connections again a moment later.
    for (int attempt = 0; attempt < 40 && connection->display == nullptr; ++attempt)
    {
        connection->display = XOpenDisplay (nullptr);

        if (connection->display == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

XScreen::~XScreen()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XScreen::isOpen() const noexcept
{
    return connection->display != nullptr;
}

juce::Rectangle<int> XScreen::getBounds() const
{
    if (! isOpen())
        return {};

    auto* display = connection->display;
    const auto screen = DefaultScreen (display);
    return { DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

juce::Image XScreen::capture (juce::Rectangle<int> area) const
{
    area = area.getIntersection (getBounds());
    if (area.isEmpty())
        return {};

    auto* display = connection->display;
    XSync (display, False);
    auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                               static_cast<unsigned int> (area.getWidth()),
                               static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
    if (grabbed == nullptr)
        return {};

    const ChannelMask red (grabbed->red_mask), green (grabbed->green_mask), blue (grabbed->blue_mask);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = readPixel (*grabbed, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour (red.extract (pixel), green.extract (pixel), blue.extract (pixel)));
            }
    }

    XDestroyImage (grabbed);
    return image;
}

std::optional<XScreen::WindowId> XScreen::findWindow (const juce::String& title, pid_t pid) const
{
    if (! isOpen())
        return std::nullopt;

    auto* display = connection->display;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);

    for (auto window : viewableTopLevelWindows (display))
    {
        if (windowTitle (display, window) != title)
            continue;

        if (pid != 0)
            if (const auto owner = readCardinal (display, window, pidAtom);
                owner && *owner != static_cast<unsigned long> (pid))
                continue;

        return window;
    }

    return std::nullopt;
}

std::vector<XScreen::WindowId> XScreen::findWindowsOf (pid_t pid) const
{
    std::vector<WindowId> found;
    if (! isOpen())
        return found;

    auto* display = connection->display;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);

    for (auto window : viewableTopLevelWindows (display))
    {
        if (const auto owner = readCardinal (display, window, pidAtom);
            owner && *owner == static_cast<unsigned long> (pid))
            found.push_back (window);
    }

    return found;
}

juce::Rectangle<int> XScreen::getScreenBounds (WindowId window) const
{
    if (! isOpen())
        return {};

    auto* display = connection->display;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void XScreen::exposeWhole (WindowId window) const
{
    if (! isOpen())
        return;

    // A zero width and height clear to the window's edges; True sends the Expose events.
    XClearArea (connection->display, window, 0, 0, 0, 0, True);
    XFlush (connection->display);
}

int XScreen::countWindows() const
{
    return isOpen() ? countBelow (connection->display, DefaultRootWindow (connection->display)) : 0;
}

bool XScreen::movePointer (juce::Point<int> to) const
{
    if (! isOpen())
        return false;

    XTestFakeMotionEvent (connection->display, DefaultScreen (connection->display), to.x, to.y, CurrentTime);
    XFlush (connection->display);
    return true;
}

bool XScreen::click (juce::Point<int> at) const
{
    if (! isOpen())
        return false;

    auto* display = connection->display;
    XTestFakeMotionEvent (display, DefaultScreen (display), at.x, at.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);

    // A hand holds the button down a moment. JUCE's menus look at the button on a timer as well
    // as in their mouse callbacks, and may miss a press and release that come together.
    std::this_thread::sleep_for (std::chrono::milliseconds (80));
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    return true;
}

bool XScreen::pressKey (const char* keySymbolName) const
{
    if (! isOpen())
        return false;

    auto* display = connection->display;
    const auto code = XKeysymToKeycode (display, XStringToKeysym (keySymbolName));

    if (code == 0)
        return false;

    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XFlush (display);
    return true;
}
