#include <gtest/gtest.h>

#include "EditorAreas.h"
#include "Screenshots.h"
#include "ShotChecks.h"
#include "XScreen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

// The Standalone program as a user starts it, with a home folder of its own so that neither
// settings of an earlier run nor the machine's user settings change what it shows.

namespace
{
using namespace std::chrono_literals;

class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("mirovel-standalone-home", {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

class StandaloneProcess
{
public:
    StandaloneProcess (const juce::File& program, const juce::File& home, const juce::File& log)
    {
        // The caller's environment, with the home and configuration folders replaced; no JACK
        // server is started on the program's behalf.
        std::vector<std::string> variables;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string entry (*variable);
            if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_CONFIG_HOME=", 0) != 0
                && entry.rfind ("JACK_NO_START_SERVER=", 0) != 0)
                variables.push_back (entry);
        }
        variables.push_back ("HOME=" + home.getFullPathName().toStdString());
        variables.push_back ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString());
        variables.push_back ("JACK_NO_START_SERVER=1");

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        auto path = program.getFullPathName().toStdString();
        auto logPath = log.getFullPathName().toStdString();
        std::vector<char*> arguments { path.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, arguments.data(), environment.data()) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~StandaloneProcess() { end(); }

    pid_t id() const noexcept { return pid; }

    bool isRunning()
    {
        if (pid == 0)
            return false;

        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = 0;
            return false;
        }
        return true;
    }

    // Asks the program to stop and waits for it; a program that ignores the request is killed.
    bool end()
    {
        if (pid == 0)
            return true;

        kill (pid, SIGTERM);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (! isRunning())
                return true;
            std::this_thread::sleep_for (50ms);
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
        return false;
    }

private:
    pid_t pid = 0;
};

std::optional<XScreen::WindowId> waitForWindow (const XScreen& screen, StandaloneProcess& program)
{
    std::optional<XScreen::WindowId> window;
    for (int attempt = 0; attempt < 300 && ! window && program.isRunning(); ++attempt)
    {
        std::this_thread::sleep_for (50ms);
        window = screen.findWindow ("Mirovel Channel", program.id());
    }
    return window;
}

// The pixels of `area` that are pure black: where nothing has painted since the window grew.
int countUnpainted (const juce::Image& shot, const juce::RectangleList<int>& area)
{
    int count = 0;
    for (const auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += (shot.getPixelAt (x, y).getARGB() & 0x00ffffffu) == 0 ? 1 : 0;
    return count;
}

// The program's pop-up windows (its menus): every window of its process but the main one.
std::vector<XScreen::WindowId> popupWindows (const XScreen& screen, StandaloneProcess& program,
                                             XScreen::WindowId mainWindow)
{
    auto windows = screen.findWindowsOf (program.id());
    windows.erase (std::remove (windows.begin(), windows.end(), mainWindow), windows.end());
    return windows;
}

// Waits up to `patience` for the program to show `count` pop-up windows (0: for all of them to go),
// watching from the test's own connection only, so the program gets no input meanwhile.
std::optional<std::vector<XScreen::WindowId>> waitForPopups (const XScreen& screen, StandaloneProcess& program,
                                                             XScreen::WindowId mainWindow, size_t count,
                                                             std::chrono::milliseconds patience = 2000ms)
{
    for (int attempt = 0; attempt < patience / 20ms && program.isRunning(); ++attempt)
    {
        if (auto popups = popupWindows (screen, program, mainWindow); popups.size() == count)
            return popups;

        std::this_thread::sleep_for (20ms);
    }
    return std::nullopt;
}

// The pixels of `area` where two pictures of the same place differ by more than a few levels on
// some channel: a partial repaint may round an edge a level apart from a whole one, a stale menu
// differs by far more.
int countDifferences (const juce::Image& first, const juce::Image& second, const juce::RectangleList<int>& area)
{
    constexpr int tolerance = 4;

    const auto apart = [] (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    };

    int count = 0;
    for (const auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += apart (first.getPixelAt (x, y), second.getPixelAt (x, y)) > tolerance ? 1 : 0;
    return count;
}
// The pop-up windows' areas on the screen, for a failure's message.
juce::String describePopups (const XScreen& screen, StandaloneProcess& program, XScreen::WindowId mainWindow)
{
    juce::StringArray areas;
    for (const auto popup : popupWindows (screen, program, mainWindow))
        areas.add (screen.getScreenBounds (popup).toString());
    return "pop-ups: [" + areas.joinIntoString ("; ") + "]";
}
} // namespace

// The program started with a home folder of its own, its window shown, and where the editor sits
// in that window on the screen: at the bottom of the window's content, inside the window's border,
// below a title bar and any notice of the program's.
class StandaloneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";
        ASSERT_TRUE (program.isRunning());

        const auto found = waitForWindow (screen, program);
        ASSERT_TRUE (found.has_value()) << "no window named \"Mirovel Channel\"; the program's output:\n"
                                        << log.loadFileAsString();
        window = *found;

        // The window takes its final place and size, and the page paints, within a second or so.
        std::this_thread::sleep_for (1500ms);
        bounds = screen.getScreenBounds (window);
        ASSERT_GE (bounds.getWidth(), EditorAreas::designWidth);
        ASSERT_GE (bounds.getHeight(), EditorAreas::fullHeight);
        const auto border = (bounds.getWidth() - EditorAreas::designWidth) / 2;
        editorOrigin = { bounds.getX() + border, bounds.getBottom() - border - EditorAreas::fullHeight };
    }

    // A click as a hand makes it: the pointer rests on the spot a moment first, since JUCE's menus
    // follow the pointer on a 20 Hz timer.
    bool pointAndClick (juce::Point<int> at) const
    {
        const auto moved = screen.movePointer (at);
        std::this_thread::sleep_for (200ms);
        return moved && screen.click (at);
    }

    // Clicks a button that opens a menu until the menu shows: without a window manager JUCE now
    // and then takes no notice of a click (about one in ten), and a person clicks again. The
    // menu's windows, or nothing when three clicks opened none.
    std::optional<std::vector<XScreen::WindowId>> clickOpeningAMenu (juce::Point<int> at)
    {
        std::optional<std::vector<XScreen::WindowId>> menu;

        for (int click = 0; click < 3 && ! menu; ++click)
            if (pointAndClick (at))
                menu = waitForPopups (screen, program, window, 1, 700ms);

        return menu;
    }

    XScreen screen;
    TemporaryFolder home;
    const juce::File log = home.folder.getChildFile ("standalone.log");
    StandaloneProcess program { juce::File (MIROVEL_STANDALONE_PROGRAM), home.folder, log };
    XScreen::WindowId window = 0;
    juce::Rectangle<int> bounds;   // the window's area on the screen when it first showed
    juce::Point<int> editorOrigin; // on the screen
};

TEST_F (StandaloneWindow, ShowsTheFullPageInAWindowOfItsOwn)
{
    const auto originInShot = editorOrigin - bounds.getPosition();

    // A busy machine may need longer than the fixture's wait before the header shows.
    juce::Image shot;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        shot = screen.capture (bounds);
        const auto header = EditorAreas::toPixels (EditorAreas::header(), 1.0f, originInShot);
        if (measurePixels (shot, header).distinctColours >= ShotChecks::drawnColours)
            break;
        std::this_thread::sleep_for (250ms);
    }

    ASSERT_TRUE (program.isRunning()) << log.loadFileAsString();
    const auto file = saveScreenshot (shot, "standalone-100-full");
    SCOPED_TRACE (file.getFullPathName().toStdString());
    EXPECT_TRUE (program.end()) << "the program did not stop when asked";

    // Without an audio device the meters report no channels yet: the VU may show one meter or
    // two, and the stereo-only knobs may be hidden.
    auto parts = EditorAreas::drawnParts (false, false);
    for (auto& part : parts)
        if (part.name == "VU window")
            part.bounds = EditorAreas::vuWindow (false, true);

    ShotChecks::expectDrawn (shot, parts, 1.0f, originInShot);
    ShotChecks::expectDisplayRow (shot, false, 1.0f, originInShot);
}

// A scale chosen from the options menu, as a person chooses it (a click on the toolbar's options
// button, then the keyboard through "UI scale" to "150 %"), reaches the editor through the menu's
// own callback and grows the window. Every pixel of the grown window is painted soon after: the
// part beyond the old size, the program's notice bar and title bar included, once stayed black
// for seconds.
TEST_F (StandaloneWindow, AScaleChosenFromTheOptionsMenuPaintsTheWholeGrownWindow)
{
    const auto before = bounds;

    // The options button is the toolbar's last control, at the window's right end.
    ASSERT_TRUE (clickOpeningAMenu (editorOrigin + juce::Point<int> (1505, 34)).has_value())
        << "the options menu did not open; " << describePopups (screen, program, window);
    std::this_thread::sleep_for (300ms);

    // Title and separator are not selectable: Down, Down lands on "UI scale"; Right opens it on
    // "100 %"; two more reach "150 %".
    for (const auto* key : { "Down", "Down", "Right" })
        ASSERT_TRUE (screen.pressKey (key));
    std::this_thread::sleep_for (400ms);
    for (const auto* key : { "Down", "Down", "Return" })
        ASSERT_TRUE (screen.pressKey (key));

    juce::Rectangle<int> after;
    for (int attempt = 0; attempt < 60 && after.getWidth() <= before.getWidth(); ++attempt)
    {
        std::this_thread::sleep_for (50ms);
        after = screen.getScreenBounds (window);
    }
    ASSERT_EQ (after.getWidth() - before.getWidth(), juce::roundToInt (EditorAreas::designWidth * 0.5))
        << "the window did not take the 150 % size";

    // The grown part: everything of the new window outside the old one.
    juce::RectangleList<int> grown (after);
    grown.subtract (before);

    // A second is far more than a repaint takes; the fault left the area black for seconds.
    std::this_thread::sleep_for (1000ms);
    const auto shot = screen.capture (screen.getBounds());
    const auto file = saveScreenshot (shot.getClippedImage (after), "standalone-150-from-menu");
    SCOPED_TRACE (file.getFullPathName().toStdString());
    ASSERT_TRUE (program.isRunning()) << log.loadFileAsString();

    EXPECT_EQ (countUnpainted (shot, grown), 0) << "of " << grown.getBounds().toString();
    EXPECT_TRUE (program.end());
}

// A preset picked from the preset menu with the mouse, as a person picks it, three times over.
// When a menu's windows go, the X server tells the window beneath which part to paint again; JUCE
// 7 on Linux reads that message while it waits for the menu window's destruction and handles it
// only when more bytes reach its connection (input, or a paint of its own), so the part the menu
// covered went on showing the menu (in 31 of 33 picks on a bare X server, 14 of 24 under a window
// manager, for seconds). Half a second after each pick, with no input in between, that part must
// look as it does once the window has repainted the whole of itself.
TEST_F (StandaloneWindow, APresetPickedFromThePresetMenuLeavesNothingOfTheMenuOnTheWindow)
{
    for (int pick = 1; pick <= 3; ++pick)
    {
        SCOPED_TRACE ("pick " + std::to_string (pick));

        // The preset button is the toolbar's wide middle control.
        const auto menu = clickOpeningAMenu (editorOrigin + juce::Point<int> (625, 34));
        ASSERT_TRUE (menu.has_value()) << "the preset menu did not open; " << describePopups (screen, program, window);
        std::this_thread::sleep_for (300ms);

        // The pointer on the second category opens its presets beside it; at 100 % the rows are
        // 22 px high inside a 2 px border.
        const auto mainMenu = screen.getScreenBounds (menu->front());
        ASSERT_TRUE (screen.movePointer ({ mainMenu.getCentreX(), mainMenu.getY() + 2 + 22 + 11 }));
        const auto menus = waitForPopups (screen, program, window, 2);
        ASSERT_TRUE (menus.has_value()) << "the sub-menu did not open; " << describePopups (screen, program, window);
        std::this_thread::sleep_for (300ms);

        juce::RectangleList<int> menuArea;
        juce::Rectangle<int> subMenu;
        for (const auto popup : *menus)
        {
            const auto area = screen.getScreenBounds (popup);
            menuArea.add (area);
            if (popup != menu->front())
                subMenu = area;
        }

        // The first or the second preset, so that every pick changes the preset.
        const auto row = pick % 2;
        ASSERT_TRUE (pointAndClick ({ subMenu.getCentreX(), subMenu.getY() + 2 + 22 * row + 11 }));
        ASSERT_TRUE (waitForPopups (screen, program, window, 0).has_value())
            << "the menu did not close; " << describePopups (screen, program, window);

        // A repaint takes a frame; the fault lasted seconds. Any input now would let the program
        // handle the waiting message and hide the fault, so the window only gets the exposes.
        std::this_thread::sleep_for (500ms);
        const auto afterPick = screen.capture (bounds);
        screen.exposeWhole (window);
        std::this_thread::sleep_for (100ms);
        screen.exposeWhole (window); // a second message, in case the program left the first waiting too
        std::this_thread::sleep_for (400ms);
        const auto repainted = screen.capture (bounds);
        ASSERT_TRUE (program.isRunning()) << log.loadFileAsString();

        menuArea.clipTo (bounds);
        menuArea.offsetAll (-bounds.getX(), -bounds.getY());
        ASSERT_FALSE (menuArea.isEmpty()) << "the menu did not lie over the window";

        const auto stale = countDifferences (afterPick, repainted, menuArea);
        const auto file = saveScreenshot (afterPick, "standalone-preset-pick-" + juce::String (pick));
        EXPECT_EQ (stale, 0) << "of the menu's " << menuArea.getBounds().toString() << "; " << file.getFullPathName();
    }

    EXPECT_TRUE (program.end());
}
