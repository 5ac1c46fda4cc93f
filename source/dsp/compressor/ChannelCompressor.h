#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "dsp/MaskedConstants.h"

namespace compressorConstants
{
// Knee width (dB), attack time (ms) and RMS averaging time (ms): a soft 6 dB knee, a 3 ms
// attack and a 20 ms RMS window, the usual ground of a gentle 2:1 bus compressor.
inline constexpr std::array<float, 3> plainValues { 6.0f, 3.0f, 20.0f };
inline constexpr int kneeWidthIndex = 0, attackIndex = 1, rmsTimeIndex = 2;

static_assert (plainValues[kneeWidthIndex] > 0.0f, "the knee formula divides by the knee width");
static_assert (plainValues[attackIndex] > 0.0f, "a time of 0 or less gives an attack coefficient of 0 or above 1");
static_assert (plainValues[rmsTimeIndex] > 0.0f, "a time of 0 or less makes the RMS detector diverge");

inline constexpr auto maskedValues = maskConstants (plainValues, maskSelectors::compressor);
} // namespace compressorConstants

// The block's compressor settings, as the parameters give them.
struct CompressorSettings
{
    float thresholdDb = 20.0f;   // threshold before the channel's offset
    float releaseMs = 200.0f;    // manual release time; autoReleaseFromMs and above selects the automatic release
    float makeupDb = 0.0f;       // -100 and below mutes
    float sideChainHpfHz = 0.0f; // detector high-pass; sideChainHpfOffAtOrBelowHz and below leaves it out
    bool peakDetector = false;   // false: RMS
    bool feedback = false;       // detector fed from the compressor's own output
    bool link = true;            // both channels get the reduction of the louder one
};

// A 2:1 soft-knee compressor for one or two channels, sample by sample in single precision (the
// detector filter in double): peak or RMS detector behind an optional high-pass, feed-forward or
// feedback topology, stereo link, manual or programme-dependent release, makeup gain, and three
// smoothed gain-reduction readings.
//
// Driver, per block: setVariation() with the channel's threshold offset and time factor, then
// setParameters(), then process() (usually through processCompressorStage). prepare() when the
// rate changes.
struct ChannelCompressor
{
    static constexpr float autoReleaseFromMs = 500.5f;
    static constexpr float sideChainHpfOffAtOrBelowHz = 10.0f;
    static constexpr float maxReadingDb = 40.0f;

    double sampleRate = 44100.0;
    bool detectPeak = false;
    bool feedback = false;
    std::array<float, 2> feedbackKey {}; // last gain-reduced sample per channel, before makeup

    float thresholdDb = 20.0f;
    float slope = 0.0f; // dB of reduction per dB above the knee
    float makeupGain = 1.0f;
    float kneeWidthDb = 0.0f;
    float halfKneeDb = 0.0f;
    float attackMs = 0.0f;
    float attackCoef = 0.0f;
    float releaseFastCoef = 0.0f;
    float releaseSlowCoef = 0.0f;
    float releaseMs = 200.0f;
    bool link = true;
    float thresholdOffsetDb = 0.0f;
    float timeScale = 1.0f;

    bool scHpfOn = false;
    float scHpfFreq = 0.0f;
    double scK = juce::MathConstants<double>::sqrt2;
    double scA1 = 1.0, scA2 = 0.0, scA3 = 0.0;
    std::array<double, 2> scS1 {}, scS2 {};

    std::array<float, 2> envelope {};
    std::array<float, 2> fastEnv {}, slowEnv {};
    std::array<float, 2> meanSquare {};
    float rmsCoef = 0.0f;

    bool autoRelease = false;
    float autoFastCoef = 0.0f, autoSlowCoef = 0.0f;
    float avgGrCoef = 0.0f;
    std::array<float, 2> avgGr {};
    std::array<float, 2> lastGr {};

    float grMeter = 0.0f, grMeterLeft = 0.0f, grMeterRight = 0.0f; // dB, 0..40

    // Takes the constants from their stored table and the rate, and clears every state and reading.
    void prepare (double newSampleRate) noexcept;

    // The channel variation: threshold offset in dB and release-time factor (clamped to 0.9..1.1).
    void setVariation (float newThresholdOffsetDb, float newTimeScale) noexcept;

    // All block settings; recomputes every coefficient. No smoothing.
    void setParameters (const CompressorSettings& settings) noexcept;

    // Release coefficients from releaseMs and timeScale, every time floored at 1 ms.
    void updateTimeConstants() noexcept;

    // Compresses the first two channels of the block in place. The key, when given, feeds the
    // detector instead of the block (ignored in feedback mode); it must be as long as the block.
    void process (const juce::dsp::AudioBlock<float>& block,
                  const juce::dsp::AudioBlock<float>* key = nullptr) noexcept;

    // The static curve: gain reduction in dB for a detector level `overDb` above the threshold.
    float gainReductionDb (float overDb) const noexcept;

private:
    void clearChannelState (int channel) noexcept;
    void clearNonFiniteState() noexcept;
};
