#include "WindowBenchDriver.h"

#include "shell/MirovelChannelProcessor.h"

#include <sys/resource.h>

#include <ctime>

WindowBenchDriver::WindowBenchDriver (std::vector<WindowBenchCase> casesToRun, double settle, double measure)
    : cases (std::move (casesToRun)),
      settleSeconds (settle),
      measureSeconds (measure)
{
}

WindowBenchDriver::~WindowBenchDriver()
{
    stopTimer();
    closeCase();
}

void WindowBenchDriver::start (std::function<void()> onFinished)
{
    finished = std::move (onFinished);
    current = 0;

    if (cases.empty())
    {
        finished();
        return;
    }

    openCase();
}

void WindowBenchDriver::openCase()
{
    const auto& c = cases[current];

    processor = std::make_unique<MirovelChannelProcessor>();
    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    processor->setRateAndBufferSizeDetails (AudioFeeder::sampleRate, AudioFeeder::blockSize);
    processor->prepareToPlay (AudioFeeder::sampleRate, AudioFeeder::blockSize);
    processor->uiScalePct = c.scalePercent;
    processor->compactView = c.compact;

    feeder = std::make_unique<AudioFeeder> (*processor);
    feeder->setSine (c.sine);

    if (c.generic)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);
    else
        editor.reset (processor->createEditorIfNeeded());

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    phase = Phase::settling;
    startTimer (juce::roundToInt (settleSeconds * 1000.0));
}

void WindowBenchDriver::closeCase()
{
    editor.reset();
    feeder.reset();

    if (processor != nullptr)
        processor->releaseResources();

    processor.reset();
}

void WindowBenchDriver::timerCallback()
{
    stopTimer();

    if (phase == Phase::settling)
    {
        phase = Phase::measuring;
        cpuAtStart = threadCpuSeconds();
        wallAtStart = wallSeconds();
        wakeUpsAtStart = threadWakeUps();
        startTimer (juce::roundToInt (measureSeconds * 1000.0));
        return;
    }

    const auto cpu = threadCpuSeconds() - cpuAtStart;
    const auto wall = wallSeconds() - wallAtStart;
    const auto wakeUps = static_cast<double> (threadWakeUps() - wakeUpsAtStart);
    results.push_back ({ cases[current], wall > 0.0 ? 100.0 * cpu / wall : 0.0, wall > 0.0 ? wakeUps / wall : 0.0 });
    closeCase();

    if (++current < cases.size())
        openCase();
    else
        finished();
}

double WindowBenchDriver::threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

long WindowBenchDriver::threadWakeUps() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double WindowBenchDriver::wallSeconds() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
