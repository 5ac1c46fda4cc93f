#pragma once

#include "AudioFeeder.h"
#include "WindowBenchCase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class MirovelChannelProcessor;

// Runs the cases on the message thread in rounds: every round opens each case once, the rounds
// alternating forwards and backwards through the cases so that a slow drift of the machine's load
// falls on every case alike. For each opening: a prepared processor with a feeder playing through
// it, its editor on the desktop, a settling time, then the message thread's CPU time and
// wake-ups over the measuring time. Calls `onFinished` after the last round.
class WindowBenchDriver : private juce::Timer
{
public:
    // One measurement of one case.
    struct Sample
    {
        double cpuPercent = 0.0;
        double wakeUpsPerSecond = 0.0; // the message thread's voluntary context switches
    };

    // Every measurement of one case, in the order taken.
    struct Result
    {
        WindowBenchCase benchCase;
        std::vector<Sample> samples;

        double medianCpu() const;
        double minimumCpu() const;
        double medianWakeUps() const;
    };

    WindowBenchDriver (std::vector<WindowBenchCase> cases, int rounds, double settleSeconds, double measureSeconds);
    ~WindowBenchDriver() override;

    void start (std::function<void()> onFinished);

    const std::vector<Result>& getResults() const noexcept { return results; }
    bool finishedEveryRound() const noexcept { return measurementsTaken == results.size() * (size_t) rounds; }

private:
    enum class Phase
    {
        settling,
        measuring
    };

    void timerCallback() override;
    void openCase();
    void closeCase();
    size_t caseIndexAt (size_t step) const noexcept;

    static double threadCpuSeconds() noexcept;
    static long threadWakeUps() noexcept;
    static double wallSeconds() noexcept;

    int rounds;
    double settleSeconds, measureSeconds;
    std::function<void()> finished;

    size_t step = 0, measurementsTaken = 0;
    Phase phase = Phase::settling;
    double cpuAtStart = 0.0, wallAtStart = 0.0;
    long wakeUpsAtStart = 0;

    std::unique_ptr<MirovelChannelProcessor> processor;
    std::unique_ptr<AudioFeeder> feeder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<Result> results;
};
