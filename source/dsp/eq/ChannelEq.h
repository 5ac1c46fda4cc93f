#pragma once

#include <array>
#include <cstdint>

#include <juce_dsp/juce_dsp.h>

#include "dsp/ChannelVariation.h"
#include "dsp/eq/EqBandDesign.h"

// One biquad section for one channel: the coefficients in use, the target of the last design,
// the transposed-direct-form-II states and the per-sample glide of the coefficients.
struct EqSectionState
{
    Biquad<double> current; // in use
    Biquad<double> target;  // of the last design
    double s1 = 0.0;
    double s2 = 0.0;
    double smoothing = 0.0;   // one-pole coefficient of the glide, per sample
    bool initialised = false; // has received a design since prepare
};

// The three-band equaliser: fifteen sections (LF 0..4, MF 5..9, HF 10..14) for each of at most
// two channels, in double precision. The bands are designed from the fitted tables only when a
// band setting or a channel-variation multiplier changed; the coefficients then glide toward the
// new design with a 5 ms one-pole, sample by sample. At 48 kHz only three sections per band run.
//
// Audio thread only: prepare from prepareToPlay, then per block setVariation, setParameters and
// processEqStage. Nothing allocates.
struct ChannelEq
{
    static constexpr int maxChannels = 2;
    static constexpr double glideSeconds = 0.005;

    ChannelEq() = default;

    // Sets the rate and its table slot, the channel count (at most two) and the active sections,
    // resets the multipliers to 1, invalidates the last design and clears the states. The caller
    // clears its `eqWasOn` flag at the same time (see processEqStage).
    void prepare (double newSampleRate, int channelCount) noexcept;

    // Copies the eight EQ multipliers of a channel variation (frequency 0..3, gain 0..3).
    void setVariation (const ChannelVariation& variation) noexcept;

    // Redesigns all three bands when a setting or a multiplier differs from the last design.
    void setParameters (const EqSettings& settings) noexcept;

    // Designs band 0..2 into the targets of both channels; sections not yet initialised since
    // prepare take the design at once instead of gliding to it.
    void designBand (int band, const EqBandSections& bandSections, const EqSectionTypes& types, float freqMultiplier,
                     float gainMultiplier) noexcept;

    // Snaps the coefficients to their targets and clears the filter states.
    void reset() noexcept;

    // Filters the block in place through the active sections (at most the prepared channels).
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Number of full redesigns since construction (each setParameters call that found a change).
    std::uint64_t getRedesignCount() const noexcept { return redesignCount; }

    double sampleRate = 44100.0;
    std::int32_t rateIndex = EqTables::rateIndex48k;
    std::int64_t numChannels = 2;
    std::array<float, 4> freqScale { 1.0f, 1.0f, 1.0f, 1.0f }; // LF uses 0, MF 1, HF 3
    std::array<float, 4> gainScale { 1.0f, 1.0f, 1.0f, 1.0f }; // LF uses 0, MF 1, HF 3
    EqSettings lastSettings {};
    std::array<float, 4> lastFreqScale {};
    std::array<float, 4> lastGainScale {};
    bool settingsValid = false;
    std::array<std::array<EqSectionState, maxChannels>, eqNumSections> sections {};
    std::array<std::int64_t, eqNumSections> activeSections { 0, 1, 2, 5, 6, 7, 10, 11, 12, 3, 4, 8, 9, 13, 14 };
    std::int64_t activeCount = 9;

private:
    bool stateIsFinite() const noexcept;

    // True when no active section's coefficients would move in the next glide step: the glide has
    // reached its fixed point, so running it changes nothing until the next design.
    bool glideSettled (std::size_t channels, std::size_t count) const noexcept;

    template <std::size_t Count, bool Glide, typename L>
    void runSections (float* const* samples, std::size_t numSamples) noexcept;
    template <std::size_t Count, bool Glide, typename L>
    void runSectionGroup (std::size_t first, float* const* samples, std::size_t numSamples) noexcept;
    void runSectionsAnyCount (const juce::dsp::AudioBlock<float>& block, std::size_t channels,
                              std::size_t count) noexcept;

    std::uint64_t redesignCount = 0;
};

// The EQ stage of one block. `eqWasOn` is the caller's edge detector (the `eqOn` of the previous
// block): switching on resets the equaliser, so it starts from the latest design and silence.
// While off the block is left untouched. A state that went non-finite (a NaN or infinite input)
// is cleared before the next block instead of silencing the stage until the next prepare.
void processEqStage (ChannelEq& eq, bool& eqWasOn, bool eqOn, const juce::dsp::AudioBlock<float>& block) noexcept;

// Nearest of the six known rates by log ratio (ties keep the lower index); 1 (48 kHz) for a
// rate of 0 or below.
std::int32_t eqRateIndexFor (double sampleRate) noexcept;
