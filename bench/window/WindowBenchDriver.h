#pragma once

#include "AudioFeeder.h"
#include "WindowBenchCase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class MirovelChannelProcessor;

// Runs the cases one after another on the message thread: for each, a prepared processor with a
// feeder playing through it, its editor opened on the desktop, a settling time, then the message
// thread's CPU time over the measuring time. Calls `onFinished` after the last case.
class WindowBenchDriver : private juce::Timer
{
public:
    struct Result
    {
        WindowBenchCase benchCase;
        double cpuPercent = 0.0;
        double wakeUpsPerSecond = 0.0; // the message thread's voluntary context switches
    };

    WindowBenchDriver (std::vector<WindowBenchCase> cases, double settleSeconds, double measureSeconds);
    ~WindowBenchDriver() override;

    void start (std::function<void()> onFinished);

    const std::vector<Result>& getResults() const noexcept { return results; }

private:
    enum class Phase
    {
        settling,
        measuring
    };

    void timerCallback() override;
    void openCase();
    void closeCase();

    static double threadCpuSeconds() noexcept;
    static long threadWakeUps() noexcept;
    static double wallSeconds() noexcept;

    std::vector<WindowBenchCase> cases;
    double settleSeconds, measureSeconds;
    std::function<void()> finished;

    size_t current = 0;
    Phase phase = Phase::settling;
    double cpuAtStart = 0.0, wallAtStart = 0.0;
    long wakeUpsAtStart = 0;

    std::unique_ptr<MirovelChannelProcessor> processor;
    std::unique_ptr<AudioFeeder> feeder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<Result> results;
};
