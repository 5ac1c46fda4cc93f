#pragma once

#include <array>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "dsp/lanes/Biquad.h"
#include "dsp/lanes/DoublePair.h"

// One bank of the Satin colour engine: an enhancer built from filters. A high-passed main path
// runs through a high shelf (Air) or a low-passed blend (Body); a low-passed parallel branch is
// scaled by a dynamic gain that falls as the RMS level rises; two branches add harmonics (the
// differentiated product of two low-passed copies, and a level-normalised cubic term). It runs at
// the rate it is given (the oversampled rate of the colour stage) and records, per sample, what
// the two harmonic branches added, for the engine's meter values.
//
// The two channels of a stereo block run side by side in the lanes of a DoublePair (the states are
// stored lane-interleaved); a mono block runs lane 0 alone with the same code.
class SatinState
{
public:
    static constexpr int coefficientCount = 57;
    static constexpr int airMode = 1;
    static constexpr int bodyMode = 2;

    SatinState();

    // Unmasks the 57 coefficients and sizes the value buffer for blocks of up to
    // `maxBlockSize` host samples at up to 8x oversampling. Not for the audio thread.
    void prepare (int maxBlockSize);

    // New working rate: follower coefficients recomputed, design marked stale, states cleared.
    void setRate (double newRate) noexcept;

    // Zeroes every running state; the design stays.
    void clear() noexcept;

    // Redesigns when the mode differs from the designed one or the amount moved by 1e-7 or more.
    void updateDesign (int modeCode, double amount) noexcept;

    // In place on the first two channels of `block`; fills the value buffer.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    const float* getValues() const noexcept { return values.data(); }
    int getValueCount() const noexcept { return valueCount; }
    int getDesignedMode() const noexcept { return designedMode; }
    double getDesignedAmount() const noexcept { return designedAmount; }
    double getRate() const noexcept { return rate; }
    double getDynamicGain (int channel) const noexcept { return running.dynamicGain.lane[channel & 1]; }

private:
    // Coefficients of the six sections (their states are in RunningState).
    struct Sections
    {
        Biquad<double> highPass, shelf, lowPass1, lowPass2, productLowPass, butterworthLowPass;
    };

    struct SectionState
    {
        LanePair s1, s2;
    };

    // Every running state, one lane per channel.
    struct RunningState
    {
        SectionState highPass, shelf, lowPass1, lowPass2, productLowPass, butterworthLowPass;
        LanePair envelope, follower1State, follower2State, peak, previousProduct, differentiator;
        LanePair dynamicGain { { 1.0, 1.0 } };
        std::array<int, 2> countdown { 0, 0 };

        bool isFinite() const noexcept;
    };

    template <typename L, bool Air>
    void run (float* const* samples, int n, int m, float channelShare) noexcept;

    void design (int modeCode, double amount) noexcept;
    void designBranchFilters (int first) noexcept;
    double coefficient (int index) const noexcept { return k[static_cast<size_t> (index)]; }

    std::array<double, coefficientCount> k {};
    double rate = 96000.0;
    int designedMode = -1;
    double designedAmount = -1.0;
    double envelopeCoefficient = 0.0;
    double peakDecay = 0.0;
    double differentiatorLeak = 0.0;
    double follower1 = 0.0;
    double follower2 = 0.0;
    double cubicExponent = 1.0;
    double cubicFloor = 0.0001;
    double outputScale = 1.0;
    double airDynamicWeight = 0.0;
    double bodyWeight = 0.0;
    double bodyDynamicWeight = 0.0;
    double differenceWeight = 0.0;
    double cubicWeight = 0.0;
    Sections designed;
    RunningState running;
    std::vector<float> values;
    int valueCount = 0;
};
