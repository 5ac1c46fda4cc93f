#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The bypass: a copy of each block's input, delayed by the plug-in's reported latency, that the
// output cross-fades to (15 ms, linear) while bypass is on. The delay follows a latency change
// one sample per sample, so the dry path never jumps.
struct BypassCrossfade
{
    juce::AudioBuffer<float> delayLine;
    juce::AudioBuffer<float> dryCopy;
    int targetDelay = 0;
    int numChannels = 2;
    int writePos = 0;
    float fadePos = 0.0f; // 0: processed signal, 1: delayed dry signal
    float fadeStep = 0.001f;
    int currentDelay = 0;
    bool primed = false;

    // Sizes the delay line for `maxDelay` samples and the dry copy for `maxBlockSize`, clears the
    // fade (so a prepare in bypass fades in) and sets the delay to reach.
    void prepare (int channels, int maxDelay, int maxBlockSize, double sampleRate, int latency);

    // Keeps the block's input (after the scrub, before any processing). Grows the dry copy only
    // when a block is longer than prepared for.
    void captureDry (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Grows the dry copy to `numSamples` when it is shorter, for a caller that fills it itself
    // (through getWritePointer) with what captureDry would copy.
    void ensureDryCapacity (int numSamples);

    // Cross-fades the processed buffer toward the delayed dry signal while `bypassOn`.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, bool bypassOn) noexcept;

    bool isPrepared() const noexcept { return delayLine.getNumSamples() > 0; }

private:
    void runSteady (juce::AudioBuffer<float>& buffer, int numSamples, int channels, bool dryOut) noexcept;
    void runFading (juce::AudioBuffer<float>& buffer, int numSamples, int channels, float target, int delay) noexcept;
    void clearMissingChannels (int channels) noexcept;
    void writeStretch (int channel, int start, int length, const float* samples) noexcept;
};
