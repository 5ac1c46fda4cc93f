#pragma once

#include <array>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/compressor/ChannelCompressor.h"

// The compressor's look-ahead: delay rings for the audio path of the first two channels and a
// buffer for the undelayed key that feeds the detector. The processor owns one and sizes it in
// prepare, so blocks up to the prepared size never allocate.
struct CompressorLookAhead
{
    static constexpr std::array<int, 4> choiceMilliseconds { 0, 5, 10, 20 };

    std::array<std::vector<float>, 2> lookAheadRing;
    juce::AudioBuffer<float> keyBuffer;
    int ringSize = 0; // a power of two, longer than the largest look-ahead
    int ringMask = 0;
    int ringWrite = 0;
    int lookAheadSamples = 0; // 0 <= L <= ringSize - 1

    // Rings of the smallest power of two above ceil(0.02 fs) + 3 samples, zeroed (so the first L
    // samples after prepare are silence); key buffer of max(2, channels) x max(1, block size),
    // reallocated only when its size changes. Keeps the look-ahead choice, limited to the new rings.
    void prepare (double sampleRate, int maximumBlockSize, int numOutputChannels);

    // Look-ahead from the parameter's choice index (0 Off, 1 5 ms, 2 10 ms, 3 20 ms; clamped).
    void setLookAhead (int choiceIndex, double sampleRate) noexcept;

    static int ringSizeFor (double sampleRate) noexcept;
    static int lookAheadSamplesFor (int choiceIndex, double sampleRate, int ringSize) noexcept;
};

// The compressor stage of one block. With a look-ahead of L > 0 samples the first two channels
// of the audio path are delayed by L whether the compressor is on or not (the processor reports
// L as latency); in feed-forward the detector is keyed by the undelayed block, so it reacts L
// samples ahead of the audio it reduces. The rings keep taking the audio while L is 0, so a
// look-ahead switched on delays the signal that came just before. Feedback mode keys from its own output and ignores the
// key. `numChannels` and `numSamples` are the block's; `block` is a view of `buffer`.
// Allocates only when a block is larger than prepared for (the key buffer grows).
void processCompressorStage (ChannelCompressor& compressor, CompressorLookAhead& lookAhead, bool compOn,
                             int numChannels, int numSamples, const juce::AudioBuffer<float>& buffer,
                             juce::dsp::AudioBlock<float>& block);
