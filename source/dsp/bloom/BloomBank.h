#pragma once

#include <array>
#include <memory>
#include <span>

#include <juce_dsp/juce_dsp.h>

#include "dsp/bloom/BloomRoute.h"
#include "dsp/bloom/iron/IronBank.h"
#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"
#include "dsp/bloom/satin/SatinState.h"
#include "dsp/lanes/FractionalDelay.h"
#include "dsp/lanes/IntegerDelayLine.h"

// One of the Bloom engine's two state banks: the route it runs and in which phase, both kernels'
// states, its oversamplers for every factor, and the cascades and delays around the kernel, for
// two channels. The engine arms one bank while the other is heard and cross-fades between them,
// so nothing in here is shared between the banks. Arrays of two are per channel.
struct BloomBank
{
    using IirOversampler = juce::dsp::Oversampling<float>;

    // Off with oversampling delays its input by the latency through a ring of this size (when the
    // latency fits) instead of running the oversamplers.
    static constexpr int offRingSize = 256;

    // Creates the oversamplers of every factor, sizes the kernels' buffers and sets the
    // compensation delays. Allocates; not for the audio thread.
    void prepare (int channels, int maxBlockSize, double hostRate);

    // Clears every state (designs, delays and coefficients stay); the bank then runs no route.
    void reset() noexcept;

    // Clears what surrounds the kernel for a new route at `factorIndex`: that factor's
    // oversamplers, the compensation, alignment and Off delays, and the cascades.
    void clearRouting (int factorIndex) noexcept;

    // The minimum-phase oversampler for `factorIndex` 1..3; null at 1x.
    IirOversampler* iirOversampler (int factorIndex) const noexcept;
    // The linear-phase oversampler for `factorIndex` 1..3.
    LinearPhaseOversampler& linearOversampler (int factorIndex) noexcept;

    // True when the bank runs `route` in the given phase.
    bool runs (BloomRoute route, bool linear) const noexcept { return modeCode == route && phaseLinear == linear; }

    void clearIronFilters() noexcept { iron.clearFilters(); }
    void clearIronBank() noexcept { iron.clearKernel(); }
    void clearOffDelay() noexcept;
    void clearCascades() noexcept;
    void clearCompensationDelays() noexcept;
    void clearAlignmentDelays() noexcept;
    void resetLinearOversamplers() noexcept;

    // Points all four cascades at `sections` (states zero).
    void setCascadeSections (std::span<const Biquad<double>> sections) noexcept;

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
