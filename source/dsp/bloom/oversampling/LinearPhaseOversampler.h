#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// Linear-phase 2x, 4x or 8x oversampler: one to three polyphase FIR 2x stages with the fixed
// tables of LinearPhaseFirTables.h, computed in double precision. The up pass ends with a short
// rounding delay of P oversampled samples, so that the round trip (up, then down) delays by a
// whole number of host samples:
//   sum = sum over the stages s of (factor / 2^(s+1)) (N_s - 1) oversampled samples,
//   P = (factor - sum mod factor) mod factor,  latency = (sum + P) / factor host samples,
// which gives 129 (2x), 139 (4x) and 142 (8x). The round trip's impulse response is symmetric
// about the latency.
//
// Everything is sized in prepare; the up and down passes never allocate. Up and down must be
// called in pairs on the same oversampler with the oversampled block processed in between.
//
// The histories hold both channels lane-interleaved: a stereo block runs its channels side by
// side in the two lanes of a DoublePair, a mono block lane 0 alone, with the same sums in the same
// order either way; each output sums its taps in table order, several outputs at a time.
// The non-zero taps of one polyphase sum: how far back each reaches (in doubles of a
// lane-interleaved history, that is 2 x samples back) and its coefficient stored twice, for one
// aligned two-lane load.
struct LinearPhaseTaps
{
    std::vector<int> offsets;
    std::vector<double> coefficientPairs;
    int size() const noexcept { return static_cast<int> (offsets.size()); }
    void add (int back, double coefficient);
};

class LinearPhaseOversampler
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxStages = 3;

    // Prepared for 2 channels, one stage (2x) and blocks of one sample.
    LinearPhaseOversampler();

    // Channels clamped to 1..2, stages to 1..3 (factor 2^stages), maxBlockSize to at least 1.
    // Allocates; clears all state.
    void prepare (int numChannels, int numStages, int maxBlockSize);

    // Zeroes all histories and the rounding delays.
    void reset() noexcept;

    // Upsamples min(input channels, prepared channels) channels of the first
    // min(input length, maxBlockSize) samples into the internal buffer and returns a block over
    // it (start 0, length samples x factor).
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Downsamples the internal buffer back into min(output channels, prepared channels) channels
    // of the first min(output length, maxBlockSize) samples of `output`.
    void processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept;

    int getLatencyInSamples() const noexcept { return latency; }
    int getRoundingDelay() const noexcept { return roundingDelay; }
    int getOversamplingFactor() const noexcept { return factor; }
    int getNumStages() const noexcept { return stages; }
    int getNumChannels() const noexcept { return channels; }
    int getMaxBlockSize() const noexcept { return maxBlock; }

    // The figures above for a stage count (clamped to 1..3), without an oversampler.
    static int roundingDelayForStages (int numStages) noexcept;
    static int latencyForStages (int numStages) noexcept;

private:
    using TapList = LinearPhaseTaps;

    struct Stage
    {
        const double* coefficients = nullptr;
        int numTaps = 0;
        std::vector<double> upHistory; // lane-interleaved: value i of channel c at 2 i + c
        std::vector<double> downHistory;
        // Polyphase split for the up pass (even and odd outputs) and the non-zero taps for the
        // down pass; zero taps of the half-band stages are skipped.
        TapList evenPhase;
        TapList oddPhase;
        TapList allTaps;
        bool phasesShareTaps = false; // both phases reach the same samples tap for tap (stage 0)
    };

    void prepareStage (int stage);
    template <typename L>
    void runUp (const juce::dsp::AudioBlock<const float>& input, int numSamples) noexcept;
    template <typename L>
    void runDown (const juce::dsp::AudioBlock<float>& outputBlock, int numSamples) noexcept;
    template <typename L>
    void writeUpsampled (const double* samples, int length) noexcept;

    std::array<Stage, maxStages> stageData;
    std::vector<double> work; // lane-interleaved, maxBlock x factor values per lane
    std::array<std::array<double, 8>, maxChannels> roundingRing {};
    std::array<int, maxChannels> roundingIndex {};
    juce::AudioBuffer<float> output;

    int channels = 2;
    int stages = 1;
    int factor = 2;
    int maxBlock = 1;
    int roundingDelay = 0;
    int latency = 0;
};
