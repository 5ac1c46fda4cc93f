#pragma once

#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "ProgrammeSignal.h"

// The common frame of every block benchmark: a stereo block of host audio, refilled with fresh
// programme before each pass and processed in place under flush-to-zero, as the processor runs
// each host block. Preparing, settling and everything else a stage needs happens outside the
// timed loop. A benchmark file then only says how to prepare its stage and what one block does:
//
//     BlockBench bench;                      // 2 x 512 frames at 48 kHz
//     stage.prepare (bench.spec());
//     auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block) { ... };
//     bench.settle (processBlock);           // optional: let envelopes and ramps reach steady state
//     bench.run (state, processBlock);
//
// Each benchmark reports, besides the time per block, two counters: `per_frame`, the CPU time per
// stereo frame (seconds; shown in ns), and `realtime`, how many times faster than real time the
// work runs (audio seconds processed per CPU second).
class BlockBench
{
public:
    static constexpr double hostRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int stereo = 2;

    explicit BlockBench (double sampleRate = hostRate, int numSamples = blockSize, int numChannels = stereo,
                         double rmsDb = ProgrammeSignal::defaultRmsDb)
        : rate (sampleRate),
          signal (sampleRate, rmsDb),
          buffer (numChannels, numSamples)
    {
        signal.fill (buffer);
    }

    double sampleRate() const noexcept { return rate; }
    int numSamples() const noexcept { return buffer.getNumSamples(); }
    int numChannels() const noexcept { return buffer.getNumChannels(); }

    juce::dsp::ProcessSpec spec() const noexcept
    {
        return { rate, static_cast<juce::uint32> (numSamples()), static_cast<juce::uint32> (numChannels()) };
    }

    // Upper limit of every settle() run; the smoke run lowers it (--settle_seconds) to stay fast.
    static inline double settleLimitSeconds = 1.0e9;

    // Runs `processBlock` untimed on `seconds` of programme (at least one block).
    template <typename ProcessBlock>
    void settle (ProcessBlock&& processBlock, double seconds = 0.5)
    {
        const double limited = std::min (seconds, settleLimitSeconds);
        const auto blocks = std::max (1, static_cast<int> (std::ceil (limited * rate / numSamples())));
        for (int i = 0; i < blocks; ++i)
            runOnce (processBlock);
    }

    // The timed loop: one refilled block per iteration.
    template <typename ProcessBlock>
    void run (benchmark::State& state, ProcessBlock&& processBlock)
    {
        for ([[maybe_unused]] auto iteration : state)
            runOnce (processBlock);

        reportFrames (state, numSamples(), rate);
    }

    // `per_frame` and `realtime` for `framesPerIteration` frames of audio at `sampleRate`.
    static void reportFrames (benchmark::State& state, int framesPerIteration, double sampleRate)
    {
        using benchmark::Counter;
        const auto frames = static_cast<double> (framesPerIteration);
        state.counters["per_frame"] = Counter (frames, Counter::kIsIterationInvariantRate | Counter::kInvert);
        state.counters["realtime"] = Counter (frames / sampleRate, Counter::kIsIterationInvariantRate);
    }

private:
    template <typename ProcessBlock>
    void runOnce (ProcessBlock& processBlock)
    {
        juce::ScopedNoDenormals noDenormals;
        signal.fill (buffer);
        processBlock (buffer, block);
        benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
        benchmark::ClobberMemory();
    }

    double rate;
    ProgrammeSignal signal;
    juce::AudioBuffer<float> buffer;
    juce::dsp::AudioBlock<float> block { buffer };
};
