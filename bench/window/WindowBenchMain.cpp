// Message-thread CPU of the open plug-in window. Opens the real editor of the real processor on
// the X display ($DISPLAY, e.g. under xvfb-run) at each scale and layout, with a sine played in
// real time on a second thread and with silence, and prints the main thread's CPU time
// (CLOCK_THREAD_CPUTIME_ID) per case as a share of one core, with JUCE's generic editor for the
// same processor as the reference rows of the same run, and how often the thread woke up (its
// voluntary context switches), which is most of what an idle window costs.
//
//   mirovel_window_bench [--rounds N] [--settle S] [--seconds S] [--filter TEXT]
//
// --rounds: how often each case is measured, the rounds interleaved (default 3); the table shows
// the median and the lowest of them, as one run on a shared machine is easily disturbed;
// --settle: seconds each window is open before it is measured (meters settle; default 2);
// --seconds: the measuring time per case and round (default 3); --filter: only cases whose name
// contains the text. The message thread's id goes to stderr at the start, for a profiler
// attached to that thread alone (perf record -t ID).

#include "WindowBenchDriver.h"

#include <X11/Xlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace
{
struct Options
{
    int rounds = 3;
    double settleSeconds = 2.0;
    double measureSeconds = 3.0;
    juce::String filter;
};

// JUCE installs an X error handler only inside a JUCE application; without one, Xlib ends the
// program on the first error, such as the window-decoration atoms a bare X server lacks.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// The X server starts with the pointer in the middle of the screen, inside the larger windows: a
// window under the pointer gets mouse events and its tooltip window, which the others do not. The
// pointer goes to the screen's far corner, away from every window the benchmark opens.
void movePointerAway()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto screen = DefaultScreen (display);
        XWarpPointer (display, None, RootWindow (display, screen), 0, 0, 0, 0, DisplayWidth (display, screen) - 1,
                      DisplayHeight (display, screen) - 1);
        XFlush (display);
        XCloseDisplay (display);
    }
}

Options parse (int argc, char* argv[])
{
    Options options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);

        if (key == "--rounds")
            options.rounds = juce::jlimit (1, 100, value.getIntValue());
        else if (key == "--settle")
            options.settleSeconds = juce::jmax (0.05, value.getDoubleValue());
        else if (key == "--seconds")
            options.measureSeconds = juce::jmax (0.05, value.getDoubleValue());
        else if (key == "--filter")
            options.filter = value;
    }

    return options;
}

// The generic editor's median with the same signal: JUCE's own cost for a window on this machine.
const WindowBenchDriver::Result* genericRowFor (const std::vector<WindowBenchDriver::Result>& results,
                                                const WindowBenchCase& c)
{
    for (const auto& r : results)
        if (r.benchCase.generic && r.benchCase.sine == c.sine)
            return &r;

    return nullptr;
}

void printTable (const std::vector<WindowBenchDriver::Result>& results, const Options& options)
{
    std::printf ("Message-thread CPU per window: %d round(s) of %.1f s each, measured after %.1f s open\n\n",
                 options.rounds, options.measureSeconds, options.settleSeconds);
    std::printf ("| window | median, %% of one core | lowest | above the generic editor | wake-ups per second |\n"
                 "|---|---:|---:|---:|---:|\n");

    for (const auto& r : results)
    {
        const auto* generic = genericRowFor (results, r.benchCase);
        const auto above = generic != nullptr && ! r.benchCase.generic
                               ? juce::String (r.medianCpu() - generic->medianCpu(), 2)
                               : juce::String ("-");
        std::printf ("| %s | %.2f | %.2f | %s | %.0f |\n", r.benchCase.name().toRawUTF8(), r.medianCpu(),
                     r.minimumCpu(), above.toRawUTF8(), r.medianWakeUps());
    }

    std::fflush (stdout);
}
} // namespace

int main (int argc, char* argv[])
{
    const auto options = parse (argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fprintf (stderr, "mirovel_window_bench: no display (run it under xvfb-run)\n");
        return 1;
    }

    movePointerAway();
    std::fprintf (stderr, "mirovel_window_bench: message thread id %ld\n", static_cast<long> (syscall (SYS_gettid)));

    std::vector<WindowBenchCase> cases;

    for (const auto& c : WindowBenchCase::all())
        if (options.filter.isEmpty() || c.name().contains (options.filter))
            cases.push_back (c);

    WindowBenchDriver driver (cases, options.rounds, options.settleSeconds, options.measureSeconds);
    driver.start ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();

    printTable (driver.getResults(), options);
    return driver.finishedEveryRound() ? 0 : 1;
}
