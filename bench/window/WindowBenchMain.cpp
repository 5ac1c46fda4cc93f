// Message-thread CPU of the open plug-in window. Opens the real editor of the real processor on
// the X display ($DISPLAY, e.g. under xvfb-run) at each scale and layout, with a sine played in
// real time on a second thread and with silence, and prints the main thread's CPU time
// (CLOCK_THREAD_CPUTIME_ID) per case as a share of one core, with JUCE's generic editor for the
// same processor as the reference rows of the same run, and how often the thread woke up (its
// voluntary context switches), which is most of what an idle window costs.
//
//   mirovel_window_bench [--settle S] [--seconds S] [--filter TEXT]
//
// --settle: seconds each window is open before it is measured (meters settle; default 3);
// --seconds: the measuring time per case (default 5); --filter: only cases whose name contains
// the text.

#include "WindowBenchDriver.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
struct Options
{
    double settleSeconds = 3.0;
    double measureSeconds = 5.0;
    juce::String filter;
};

// JUCE installs an X error handler only inside a JUCE application; without one, Xlib ends the
// program on the first error, such as the window-decoration atoms a bare X server lacks.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

Options parse (int argc, char* argv[])
{
    Options options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);

        if (key == "--settle")
            options.settleSeconds = juce::jmax (0.05, value.getDoubleValue());
        else if (key == "--seconds")
            options.measureSeconds = juce::jmax (0.05, value.getDoubleValue());
        else if (key == "--filter")
            options.filter = value;
    }

    return options;
}

void printTable (const std::vector<WindowBenchDriver::Result>& results, const Options& options)
{
    std::printf ("Message-thread CPU per window, %.1f s measured after %.1f s open\n\n", options.measureSeconds,
                 options.settleSeconds);
    std::printf ("| window | message-thread CPU, %% of one core | wake-ups per second |\n|---|---:|---:|\n");

    for (const auto& r : results)
        std::printf ("| %s | %.2f | %.0f |\n", r.benchCase.name().toRawUTF8(), r.cpuPercent, r.wakeUpsPerSecond);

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

    std::vector<WindowBenchCase> cases;

    for (const auto& c : WindowBenchCase::all())
        if (options.filter.isEmpty() || c.name().contains (options.filter))
            cases.push_back (c);

    WindowBenchDriver driver (cases, options.settleSeconds, options.measureSeconds);
    driver.start ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();

    printTable (driver.getResults(), options);
    return driver.getResults().size() == cases.size() ? 0 : 1;
}
