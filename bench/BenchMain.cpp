#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <string>

#include "BlockBench.h"

namespace
{
// Takes our own option --settle_seconds=S (the longest untimed run-in of any benchmark) out of
// the arguments before Google Benchmark reads them.
void takeSettleOption (int& argc, char** argv)
{
    const char* const prefix = "--settle_seconds=";
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0 && std::strncmp (argv[i], prefix, std::strlen (prefix)) == 0)
            BlockBench::settleLimitSeconds = std::stod (argv[i] + std::strlen (prefix));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
} // namespace

// JUCE objects such as the processor's parameter tree expect a message manager on the main thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    takeSettleOption (argc, argv);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::AddCustomContext ("block", juce::String (BlockBench::blockSize).toStdString() + " stereo frames");
    benchmark::AddCustomContext ("host_rate", juce::String (BlockBench::hostRate, 0).toStdString() + " Hz");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
