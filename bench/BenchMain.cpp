#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "BlockBench.h"

// JUCE objects such as the processor's parameter tree expect a message manager on the main thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::AddCustomContext ("block", juce::String (BlockBench::blockSize).toStdString() + " stereo frames");
    benchmark::AddCustomContext ("host_rate", juce::String (BlockBench::hostRate, 0).toStdString() + " Hz");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
