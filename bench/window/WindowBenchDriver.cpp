/*
 * Runs the cases from juce::Timer callbacks. openCase builds a fresh processor, feeder and editor
 * for the current step and starts the settling timer. The first callback records the thread's CPU
 * time, wall time and voluntary context switches and then starts the measuring timer. The second
 * callback turns the differences into a Sample, tears the case down, and either opens the next
 * step or calls the finished callback.
 */
#include "WindowBenchDriver.h"

#include "shell/MirovelChannelProcessor.h"

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

namespace
{
// The vector is taken by value, so sorting leaves the caller's vector alone. An even count
// averages the two middle values: {1, 4, 2, 3} sorts to {1, 2, 3, 4} and gives 2.5.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}
} // namespace

double WindowBenchDriver::Result::medianCpu() const
{
    std::vector<double> values;

    for (const auto& s : samples)
        values.push_back (s.cpuPercent);

    return median (values);
}

double WindowBenchDriver::Result::minimumCpu() const
{
    // With no samples the result is 0, since there is no value to start the minimum from.
    auto lowest = samples.empty() ? 0.0 : samples.front().cpuPercent;

    for (const auto& s : samples)
        lowest = std::min (lowest, s.cpuPercent);

    return lowest;
}

double WindowBenchDriver::Result::medianWakeUps() const
{
    std::vector<double> values;

    for (const auto& s : samples)
        values.push_back (s.wakeUpsPerSecond);

    return median (values);
}

WindowBenchDriver::WindowBenchDriver (std::vector<WindowBenchCase> casesToRun, int roundsToRun, double settle,
                                      double measure)
    : rounds (std::max (1, roundsToRun)),
      settleSeconds (settle),
      measureSeconds (measure)
{
    for (auto& c : casesToRun)
        results.push_back ({ c, {} });
}

WindowBenchDriver::~WindowBenchDriver()
{
    stopTimer();
    closeCase();
}

void WindowBenchDriver::start (std::function<void()> onFinished)
{
    finished = std::move (onFinished);
    step = 0;

    // With no cases there is nothing to time, and the callback runs at once from inside start.
    if (results.empty())
    {
        finished();
        return;
    }

    openCase();
}

size_t WindowBenchDriver::caseIndexAt (size_t stepToRun) const noexcept
{
    const auto count = results.size();
    // With 3 cases, steps 0 to 2 give 0, 1, 2; steps 3 to 5 give 2, 1, 0; and steps 6 to 8 give 0,
    // 1, 2 again.
    const auto round = stepToRun / count, position = stepToRun % count;
    return round % 2 == 0 ? position : count - 1 - position;
}

void WindowBenchDriver::openCase()
{
    const auto& c = results[caseIndexAt (step)].benchCase;

    // Each opening gets a new processor, so no state from an earlier case carries over.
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

    // The feeder's thread starts calling processBlock as soon as the feeder is constructed, so it
    // is created only after the layout, rates and prepareToPlay are in place.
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
    // The editor goes first because it refers to the processor. The feeder goes next, and its
    // destructor joins its thread, so no processBlock call runs while resources are released.
    editor.reset();
    feeder.reset();

    if (processor != nullptr)
        processor->releaseResources();

    processor.reset();
}

void WindowBenchDriver::timerCallback()
{
    // Each interval is used once: the timer is stopped here and restarted explicitly for the next
    // phase.
    stopTimer();

    if (phase == Phase::settling)
    {
        phase = Phase::measuring;
        // The timer calls back on the message thread, so these per-thread readings count that
        // thread alone and not the feeder's thread.
        cpuAtStart = threadCpuSeconds();
        wallAtStart = wallSeconds();
        wakeUpsAtStart = threadWakeUps();
        startTimer (juce::roundToInt (measureSeconds * 1000.0));
        return;
    }

    const auto cpu = threadCpuSeconds() - cpuAtStart;
    const auto wall = wallSeconds() - wallAtStart;
    const auto wakeUps = static_cast<double> (threadWakeUps() - wakeUpsAtStart);
    results[caseIndexAt (step)].samples.push_back (
        { wall > 0.0 ? 100.0 * cpu / wall : 0.0, wall > 0.0 ? wakeUps / wall : 0.0 });
    ++measurementsTaken;
    closeCase();

    // The run has cases × rounds steps in total, each producing one sample.
    if (++step < results.size() * (size_t) rounds)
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
    // ru_nvcsw counts the times the thread gave up the CPU on its own, such as when blocking while
    // waiting for its next event.
    return usage.ru_nvcsw;
}

double WindowBenchDriver::wallSeconds() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
