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

#include <chrono>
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
} // namespace

TEST (StandaloneWindow, ShowsTheFullPageInAWindowOfItsOwn)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";

    TemporaryFolder home;
    const auto log = home.folder.getChildFile ("standalone.log");
    StandaloneProcess program (juce::File (MIROVEL_STANDALONE_PROGRAM), home.folder, log);
    ASSERT_TRUE (program.isRunning());

    const auto window = waitForWindow (screen, program);
    ASSERT_TRUE (window.has_value()) << "no window named \"Mirovel Channel\"; the program's output:\n"
                                     << log.loadFileAsString();

    // The editor fills the window's content at the bottom, inside the window's border; a title
    // bar (and any notice of the program's) sits above it.
    const auto bounds = screen.getScreenBounds (*window);
    ASSERT_GE (bounds.getWidth(), EditorAreas::designWidth);
    ASSERT_GE (bounds.getHeight(), EditorAreas::fullHeight);
    const auto border = (bounds.getWidth() - EditorAreas::designWidth) / 2;
    const juce::Point<int> editorOrigin { border, bounds.getHeight() - border - EditorAreas::fullHeight };

    // A second for the page to paint and its timers to run a few times; a busy machine may need
    // longer before the header shows.
    std::this_thread::sleep_for (1000ms);
    juce::Image shot;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        shot = screen.capture (bounds);
        const auto header = EditorAreas::toPixels (EditorAreas::header(), 1.0f, editorOrigin);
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

    ShotChecks::expectDrawn (shot, parts, 1.0f, editorOrigin);
    ShotChecks::expectDisplayRow (shot, false, 1.0f, editorOrigin);
}

// A scale chosen from the options menu, as a person chooses it (a click on the toolbar's options
// button, then the keyboard through "UI scale" to "150 %"), reaches the editor through the menu's
// own callback and grows the window. Every pixel of the grown window is painted soon after: the
// part beyond the old size, the program's notice bar and title bar included, once stayed black
// for seconds.
TEST (StandaloneWindow, AScaleChosenFromTheOptionsMenuPaintsTheWholeGrownWindow)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";

    TemporaryFolder home;
    const auto log = home.folder.getChildFile ("standalone.log");
    StandaloneProcess program (juce::File (MIROVEL_STANDALONE_PROGRAM), home.folder, log);
    ASSERT_TRUE (program.isRunning());

    const auto window = waitForWindow (screen, program);
    ASSERT_TRUE (window.has_value()) << log.loadFileAsString();
    std::this_thread::sleep_for (1500ms);

    const auto before = screen.getScreenBounds (*window);
    ASSERT_GE (before.getWidth(), EditorAreas::designWidth);
    const auto border = (before.getWidth() - EditorAreas::designWidth) / 2;
    const juce::Point<int> editorOrigin { before.getX() + border,
                                          before.getBottom() - border - EditorAreas::fullHeight };

    // The options button is the toolbar's last control, at the window's right end.
    ASSERT_TRUE (screen.click (editorOrigin + juce::Point<int> (1505, 34)));
    std::this_thread::sleep_for (600ms);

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
        after = screen.getScreenBounds (*window);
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
