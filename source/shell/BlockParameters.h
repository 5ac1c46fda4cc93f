#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The raw atomic values of the tree parameters that shape the sound, looked up once by ID, and
// the block's reading of them: every one is read once per block, without a lock.
struct ParameterHandles
{
    explicit ParameterHandles (juce::AudioProcessorValueTreeState& tree);

    std::atomic<float>* inputGain;
    std::atomic<float>* polarity;
    std::atomic<float>* outputGain;
    std::atomic<float>* hpfFreq;
    std::atomic<float>* lpfFreq;
    std::atomic<float>* eqOn;
    std::atomic<float>* lfGain;
    std::atomic<float>* lfFreqHi;
    std::atomic<float>* mfFreq;
    std::atomic<float>* mfGain;
    std::atomic<float>* hfGain;
    std::atomic<float>* hfFreqHi;
    std::atomic<float>* compOn;
    std::atomic<float>* compThresh;
    std::atomic<float>* compRelease;
    std::atomic<float>* compMakeup;
    std::atomic<float>* compScHpf;
    std::atomic<float>* compPreEq;
    std::atomic<float>* compLink;
    std::atomic<float>* compDetect;
    std::atomic<float>* compTopology;
    std::atomic<float>* compLookAhead;
    std::atomic<float>* bloomMode;
    std::atomic<float>* bloomAmount;
    std::atomic<float>* analogChannel;
    std::atomic<float>* stWidth;
    std::atomic<float>* monoMakerHz;
    std::atomic<float>* osRealtime;
    std::atomic<float>* osOffline;
    std::atomic<float>* bypass;
    std::atomic<float>* bloomEngine;
    std::atomic<float>* osPhase;
};

// One block's parameter values, read once at the start of the block.
struct BlockParameters
{
    static BlockParameters read (const ParameterHandles& handles) noexcept;

    float inputGainDb, outputGainDb;
    bool polarity;
    float hpfFreq, lpfFreq;
    bool eqOn, lfFreqHi, hfFreqHi;
    float lfGain, mfFreq, mfGain, hfGain;
    bool compOn, compPreEq, compLink, compPeak, compFeedback;
    float compThresh, compRelease, compMakeup, compScHpf;
    int compLookAhead;
    int bloomMode;
    float bloomAmount;
    int analogChannel;
    float stWidth, monoMakerHz;
    int osRealtime, osOffline;
    bool bypass;
    int bloomEngine;
    bool osLinear;
};

// The oversampling index the engine should run: the realtime choice, or in a non-realtime
// render the offline choice when it is not "Same as Realtime"; 0..3 for 1x..8x.
int oversamplingIndexFor (int osRealtimeIndex, int osOfflineIndex, bool nonRealtime) noexcept;
