#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic stereo programme for the benchmarks, so every stage works as it would on music:
// a kick on every beat, a bass line, a sustained chord and hi-hat noise bursts, decorrelated
// between the channels and scaled to a chosen RMS level. Two seconds of it (one bar at 120 bpm)
// are generated once per rate and level and shared by every benchmark, outside the timed loop;
// fill() then copies the next stretch into a block, which costs one copy per block and gives each
// block fresh signal.
class ProgrammeSignal
{
public:
    // A mix-bus level: enough for a -18 dB threshold to compress by a few dB, peaks below 0 dBFS.
    static constexpr double defaultRmsDb = -14.0;
    static constexpr double loopSeconds = 2.0;

    explicit ProgrammeSignal (double sampleRate, double rmsDb = defaultRmsDb);

    // Overwrites every channel of `buffer` (channel c takes programme channel c mod 2) with the next
    // buffer-length stretch of the loop.
    void fill (juce::AudioBuffer<float>& buffer) noexcept;

    const juce::AudioBuffer<float>& getLoop() const noexcept { return loop; }

private:
    static const juce::AudioBuffer<float>& sharedLoop (double sampleRate, double rmsDb);
    static juce::AudioBuffer<float> generateLoop (double sampleRate, double rmsDb);

    const juce::AudioBuffer<float>& loop;
    int readPosition = 0;
};
