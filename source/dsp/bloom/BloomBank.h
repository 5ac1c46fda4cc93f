#pragma once

#include <array>
#include <memory>
#include <span>

#include <juce_dsp/juce_dsp.h>

#include "dsp/bloom/BloomRoute.h"
#include "dsp/bloom/iron/IronBank.h"
#include "dsp/bloom/iron/IronConstants.h"
#include "dsp/bloom/iron/IronDerivedConstants.h"
#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"
#include "dsp/bloom/satin/SatinState.h"
#include "dsp/lanes/FractionalDelay.h"
#include "dsp/lanes/IntegerDelayLine.h"

// One of the Bloom engine's two state banks: the route it runs and in which phase, both kernels'
// states, its oversamplers for every factor, and the cascades and delays around the kernel, for
// two channels. The engine arms one bank while the other is heard and cross-fades between them,
// so nothing in here is shared between the banks; what both banks need from the engine (the
// factor, the latencies, the Iron constants) comes with each call. Arrays of two are per channel.
class BloomBank
{
public:
    using IronTable = std::array<float, ironConstants::count>;

    // What the engine hands to both banks for a block or a new route: the oversampling factor in
    // use and what follows from it, and the Iron constants shared by both banks.
    struct Context
    {
        const IronTable& ironConstants;
        const IronDerivedConstants& ironDerived;
        double oversampledRate;
        double dcBlockCoefficient;
        int factorIndex;    // 0..3: 1x, 2x, 4x, 8x
        int latencyMinimum; // the engine's latency of each phase, host samples
        int latencyLinear;
        bool alignmentActive; // the alignment delay runs after the post cascade
    };

    // Creates the oversamplers of every factor, sizes the kernels' buffers and sets the
    // compensation delays. Allocates; not for the audio thread.
    void prepare (int channels, int maxBlockSize, double hostRate);

    // True once prepared (the oversamplers exist).
    bool isPrepared() const noexcept { return iirOversamplers[0] != nullptr; }

    // Clears every state (designs, delays and coefficients stay); the bank then runs no route.
    void reset() noexcept;

    // Sets the bank up for a new oversampling factor, run at `oversampledRate`: the Satin rate,
    // the cascades' `cascadeSections` and the Iron emphasis for that rate; every state of that
    // factor's route (oversamplers, compensation and Off delays, the Iron kernel) starts from
    // silence. The alignment delay is set apart (setAlignmentDelay).
    void setOversampling (int factorIndex, double oversampledRate, std::span<const Biquad<double>> cascadeSections,
                          const IronTable& constants) noexcept;

    // The alignment after the post cascade: `oversampledSamples` of delay, or none (states zero).
    void setAlignmentDelay (double oversampledSamples) noexcept;
    void disableAlignment() noexcept;
    bool isAligning() const noexcept { return alignmentDelays[0].isEnabled(); }

    // The fixed host-rate output shelves of the Iron kernel.
    void designIronShelves (const IronTable& constants, double hostRate) noexcept;

    // The heard bank carries on across a factor change: its Iron emphasis and tanh DC states
    // restart at the new rate.
    void clearIronEmphasis() noexcept { iron.clearEmphasisAndTanhDc(); }

    // Latency of the minimum-phase oversampler of `factorIndex`, in host samples; 0 at 1x.
    double iirLatency (int factorIndex) const noexcept;

    // Takes `route` in the given phase with the states around the kernel as they are (after a
    // reset); an Iron route starts its kernel from silence.
    void adoptRoute (BloomRoute route, bool linear, const Context& context) noexcept;

    // Arms the bank with `route` in the given phase for a cross-fade to it: everything around
    // the kernel and the kernel itself start from silence.
    void armRoute (BloomRoute route, bool linear, const Context& context) noexcept;

    // The bank runs no route (it was faded out).
    void becomeIdle() noexcept { modeCode = BloomRoute::none; }

    // Runs the bank's route on the first min(channels, 2) channels of `block` in place, at
    // `amount` 0..1: Off delays the block by the latency of the bank's phase, a kernel route runs
    // its kernel inside the factor's oversamplers; every route comes out with the same latency.
    void process (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept;

    BloomRoute getRoute() const noexcept { return modeCode; }
    bool isPhaseLinear() const noexcept { return phaseLinear; }

    // True when the bank runs `route` in the given phase.
    bool runs (BloomRoute route, bool linear) const noexcept { return modeCode == route && phaseLinear == linear; }

    const SatinState& getSatinState() const noexcept { return satin; }

private:
    using IirOversampler = juce::dsp::Oversampling<float>;

    // Off with oversampling delays its input by the latency through a ring of this size (when the
    // latency fits) instead of running the oversamplers.
    static constexpr int offRingSize = 256;

    // The minimum-phase oversampler for `factorIndex` 1..3; null at 1x.
    IirOversampler* iirOversampler (int factorIndex) const noexcept;
    // The linear-phase oversampler for `factorIndex` 1..3.
    LinearPhaseOversampler& linearOversampler (int factorIndex) noexcept;

    // Clears what surrounds the kernel for a new route at `factorIndex`: that factor's
    // oversamplers, the compensation, alignment and Off delays, and the cascades.
    void clearRouting (int factorIndex) noexcept;
    void clearOffDelay() noexcept;
    void clearCascades() noexcept;
    void clearCompensationDelays() noexcept;
    void clearAlignmentDelays() noexcept;
    void resetLinearOversamplers() noexcept;

    // Points all four cascades at `sections` (states zero).
    void setCascadeSections (std::span<const Biquad<double>> sections) noexcept;

    // Sets the Iron kernel to the mode of `route` and starts it from silence.
    void armIron (BloomRoute route, const Context& context) noexcept;
    void updateIronEmphasis (const Context& context) noexcept;

    // The Satin kernel (or none, for Off) and the Iron kernel with its output stage.
    void runSatinRoute (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept;
    void runIronRoute (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept;

    // Runs `kernel` on the block at the factor's rate: inside the linear-phase oversampler, inside
    // the minimum-phase one with the cascades around the kernel, or on the block itself at 1x.
    template <typename Kernel>
    void runOversampled (const juce::dsp::AudioBlock<float>& block, const Context& context, Kernel&& kernel) noexcept;

    IronPath selectIronPath (int factorIndex) const noexcept;
    void runIronKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix,
                        const Context& context) noexcept;

    // One pass of the pre or post cascades over the oversampled block; after the kernel, the
    // alignment delay follows when it is active.
    void applyCascade (const juce::dsp::AudioBlock<float>& block, bool pre, const Context& context) noexcept;

    // Off with oversampling: the first two channels delayed by `latency` (at most offRingSize - 1).
    void offDelay (const juce::dsp::AudioBlock<float>& block, int latency) noexcept;

    // The host-rate delay that gives a route without the Iron kernel's own half-band stage the
    // latency of the routes with it: 11 samples at 2x, 2 at 4x, nothing otherwise.
    void compensationDelay (const juce::dsp::AudioBlock<float>& block, int factorIndex) noexcept;

    BloomRoute modeCode = BloomRoute::none;
    bool phaseLinear = false;

    IronBank iron;
    SatinState satin;

    std::array<std::unique_ptr<IirOversampler>, 3> iirOversamplers; // 2x, 4x, 8x
    std::array<LinearPhaseOversampler, 3> linearOversamplers;       // 2x, 4x, 8x

    std::array<BiquadCascade, 2> preCascades;
    std::array<BiquadCascade, 2> postCascades;
    std::array<FractionalDelay, 2> alignmentDelays;

    std::array<IntegerDelayLine, 2> twoTimesCompensation;
    std::array<IntegerDelayLine, 2> fourTimesCompensation;

    std::array<std::array<float, offRingSize>, 2> offRings {};
    std::array<int, 2> offWrite {};
};
