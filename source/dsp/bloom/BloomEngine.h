#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/bloom/BloomBank.h"
#include "dsp/bloom/BloomRoute.h"
#include "dsp/bloom/iron/IronDerivedConstants.h"
#include "dsp/bloom/satin/SatinState.h"

// The "Bloom" colour stage: adds harmonic colour to a mono or stereo block in place, with one of
// two engines (Iron: a biased tanh saturator; Satin: a filter-bank enhancer), each in two modes
// (Air, Body), run at 1x, 2x, 4x or 8x in minimum phase (JUCE polyphase IIR stages wrapped by
// elliptic cascades) or linear phase (our own FIR stages).
//
// All state exists twice, in bank A and bank B. A change of engine, mode or phase is never applied
// to the bank that is heard: the other bank is armed with the new setting and the output
// cross-fades to it over 30 ms with a raised-cosine weight; when either bank runs in linear phase
// the new bank first runs silently for a pre-roll that fills its filters.
//
// Every route of one factor and phase (Off, Iron, Satin) has the same latency, reported by
// getLatencyMinimum() / getLatencyLinear().
class BloomEngine
{
public:
    BloomEngine();
    ~BloomEngine();

    BloomEngine (const BloomEngine&) = delete;
    BloomEngine& operator= (const BloomEngine&) = delete;

    // Sample rate, maximum block size and channel count (clamped to 1..2). Allocates; never
    // called while process() runs. Keeps the mode, amount, engine and phase requests.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Oversampling index 0..3 (1x, 2x, 4x, 8x; clamped). Allocates nothing: safe on the audio
    // thread. Ends a running cross-fade on the incoming bank and restarts the filters from silence.
    void setOversamplingFactor (int index) noexcept;

    // Clears every state; the next block adopts the requested setting without a fade.
    void reset() noexcept;

    // Processes the first min(block channels, prepared channels) channels in place (at most two;
    // further channels pass unchanged). Blocks longer than the prepared size are cut into chunks.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Inputs the block driver sets before each block.
    void setModeIndex (int index) noexcept { bloomModeIndex = index; } // 0 Off, 1 Air, 2 Body
    void setAmount (float amount) noexcept;                            // 0..1 (clamped), smoothed over 20 ms
    void setEngineChoice (int choice) noexcept { engineChoice = std::clamp (choice, 0, 1); } // 0 Iron, 1 Satin
    void setPhaseLinear (bool linear) noexcept; // also selects the current latency

    // Outputs the block driver reads.
    int getLatencyMinimum() const noexcept { return latencyMinimum; }
    int getLatencyLinear() const noexcept { return latencyLinear; }
    int getCurrentLatency() const noexcept { return currentLatency; }
    int getOversamplingIndex() const noexcept { return oversamplingIndex; }
    bool isPrepared() const noexcept { return banks[0].isPrepared(); }

    // Per-sample colour values of the last processed chunk (what the engine added, latency-aligned
    // against its input), for the meter ring.
    const float* getValues() const noexcept { return values.data(); }
    int getValueCount() const noexcept { return valueCount; }
    const SatinState& getSatinState (int bank) const noexcept { return bankAt (bank).getSatinState(); }

    // Introspection for tests and the editor.
    bool isFading() const noexcept { return fadeActive; }
    int getActiveBank() const noexcept { return activeBank; }
    BloomRoute getModeCode (int bank) const noexcept { return bankAt (bank).getRoute(); }
    int getFadeLength() const noexcept { return fadeLength; }

private:
    const BloomBank& bankAt (int index) const noexcept { return banks[static_cast<size_t> (index & 1)]; }
    BloomBank& active() noexcept { return banks[static_cast<size_t> (activeBank)]; }    // heard; outgoing while fading
    BloomBank& other() noexcept { return banks[static_cast<size_t> (1 - activeBank)]; } // idle; incoming while fading
    // What both banks run with: the current factor's settings and the Iron constants.
    BloomBank::Context bankContext() const noexcept;

    void processChunk (const juce::dsp::AudioBlock<float>& block) noexcept;
    void beginCrossfade (BloomRoute route, const BloomBank::Context& context) noexcept;
    void endCrossfade() noexcept;
    void updateIronShelves() noexcept;
    void updateIronConstants() noexcept;
    void updateAlignment() noexcept;
    void writeDryReference (const juce::dsp::AudioBlock<float>& block, int c, int n) noexcept;
    void writeValues (const juce::dsp::AudioBlock<float>& block, int channels, float amount) noexcept;
    bool sanitiseOutput (const juce::dsp::AudioBlock<float>& block) noexcept;

    BloomBank::IronTable ironConstants {};
    IronDerivedConstants ironDerived;

    double sampleRate = 44100.0;
    double oversampledRate = 88200.0;
    int currentLatency = 0;
    int bloomModeIndex = 0;
    float amountTarget = 0.3f;
    double dcBlockCoefficient = 0.999;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amountSmoother { 0.3f };
    double coefficient20Hz = 0.0;

    // Bank A and bank B.
    std::array<BloomBank, 2> banks;
    bool phaseLinear = false;
    int latencyMinimum = 0;
    int latencyLinear = 0;
    int engineChoice = 0;
    int activeBank = 0;
    int fadePosition = 0;
    int fadeLength = 1;
    bool fadeActive = false;
    bool reinitialisePending = true;
    juce::AudioBuffer<float> fadeBuffer;
    int oversamplingIndex = 1;
    int channelCount = 2;
    std::uint64_t maxBlockSize = 512;

    // The alignment delay after the post cascade (the same in both banks) is in use.
    bool alignmentActive = false;

    static constexpr int dryRingSize = 8192;
    std::array<float, dryRingSize> dryRing {};
    std::uint32_t dryRingWrite = 0;
    std::vector<float> dryMono;
    std::vector<float> values;
    int valueCount = 0;

    // Set when a block's output turned non-finite: the next block starts from cleared states.
    bool recoveryPending = false;
};
