#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "dsp/lanes/DoublePair.h"
#include "dsp/lanes/HalfBandLanes.h"
#include "dsp/lanes/Biquad.h"
#include "dsp/lanes/LaneHistory.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"

// Values of the Iron kernel that follow from its constants and the rate R of the block it gets.
// Made by makeIronDerivedConstants whenever the oversampling factor changes.
struct IronDerivedConstants
{
    double tanhGain = 1.0;   // g
    double inverseGainSquared = 1.0; // 1 / g^2
    double bias = 0.0;       // b
    double biasTanh = 0.0;   // t0 = tanh(g b), by the kernels' own tanh so that f(0) is exactly 0
    double slope = 1.0;      // 1 - t0^2: the tanh curve's slope at the bias point
    double feedbackGain = 0.0;
    double memory1 = 0.0;    // feedback one-pole per sample at R
    double memory2 = 0.0;    // the same time constant at 2R
    double memory4 = 0.0;    // and at 4R
    double dcPole1 = 0.0;    // 20 Hz DC trackers at R, 2R and 4R
    double dcPole2 = 0.0;
    double dcPole4 = 0.0;

    // The constants as the single-precision tanh stage (path 0) uses them.
    float biasF = 0.0f, tanhGainF = 1.0f, feedbackGainF = 0.0f, memoryF = 0.0f;
};

// `constants` are the 20 Iron constants; `blockRate` is R; `dcPoleAtBlockRate` the 20 Hz
// one-pole coefficient at R computed by the engine in single precision.
IronDerivedConstants makeIronDerivedConstants (const std::array<float, 20>& constants, double blockRate,
                                               double dcPoleAtBlockRate) noexcept;

// The routes of the Iron kernel, chosen by the engine from the oversampling factor and the mode.
enum class IronPath
{
    tanhStage = 0,          // 1x: tanh with feedback, no alias suppression
    antiderivative = 2,     // 8x: alias-suppressed nonlinearity at the block rate
    residualBody2x = 5,     // 2x Body: residual through one extra 2x stage (31 taps)
    residualAir2x = 8,      // 2x Air: residual through two extra 2x stages (31 and 27 taps)
    residual4x = 9          // 4x: residual through one extra 2x stage (15 taps)
};

// One bank of the Iron engine: every state of the kernel for two channels, its filter sections
// and its extra half-band stages. The kernel is a biased tanh with a feedback memory between a
// pre-emphasis shelf and the matching de-emphasis shelf, mixed with the dry signal; from 2x on,
// the nonlinearity uses first-order antiderivative anti-aliasing (Parker, Zavalishin and Le Bivic,
// "Reducing the aliasing of nonlinear waveshaping using continuous-time convolution", DAFx 2016).
// At 2x and 4x only the nonlinear excess over the tangent line (the residual) runs at the higher
// rate of the extra stages; the linear part stays at the block rate, delayed to match.
//
// The two channels of a stereo block run in lock step, one per lane of a DoublePair (every state
// is stored lane-interleaved); a mono block runs lane 0 alone with the same code, so each channel
// gets the same bits either way.
class IronBank
{
public:
    static constexpr int airMode = 1;
    static constexpr int bodyMode = 2;

    // The alias-suppressed paths run a block in chunks of this many block-rate samples.
    static constexpr int chunkLength = 64;

    // Designs the half-band FIRs of the extra stages and sets the delay lines. Allocates.
    void prepare();

    int getMode() const noexcept { return mode; }
    void setMode (int newMode) noexcept { mode = newMode; }

    // Pre- and de-emphasis shelves for the bank's mode at the block rate R (skipped for R <= 0).
    void designEmphasis (const std::array<float, 20>& constants, double blockRate) noexcept;

    // The fixed host-rate output shelves (skipped for a host rate <= 0).
    void designOutputShelves (const std::array<float, 20>& constants, double hostRate) noexcept;

    // Tanh-stage feedback and DC states, the host-rate DC blocker and every section's state.
    void clearFilters() noexcept;

    // Every other kernel state: path 2, linear branch, stages, half-band rings, delay lines.
    void clearKernel() noexcept;

    // Emphasis sections' states and the tanh stage's DC trackers (on a factor change).
    void clearEmphasisAndTanhDc() noexcept;

    // The kernel at the block rate, in place on the first min(channels, 2) channels.
    void processKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix, IronPath path,
                        const IronDerivedConstants& k) noexcept;

    // The host-rate output stage: output shelves, DC blocker (`dcCoefficient`), makeup gain.
    void processOutputStage (const juce::dsp::AudioBlock<float>& block, double makeup, double dcCoefficient) noexcept;

    bool hasFiniteState() const noexcept;

    // The antiderivative of f(u) = (tanh(g (u + b)) - t0) / g - slope u, f(0) = f'(0) = 0.
    static double logCoshIntegral (double u, const IronDerivedConstants& k) noexcept;
    static double curve (double u, const IronDerivedConstants& k) noexcept;

    // Delay, in samples at the block rate, of the residual path's own half-band stages.
    static int residualPathDelay (IronPath path) noexcept;

private:
    // Memories of the alias-suppressed nonlinearity; `primed` is 0 until the first sample. The
    // feedback memory before the last step and the last quotient's parts let the next step rebuild
    // its input on a short path (see feedbackNonlinearity in IronBank.cpp).
    struct AntiderivativeState
    {
        LanePair previousInput, previousIntegral, primed, memoryBefore, logTerm, inverseStep, quotientRest;
    };

    // A residual stage: the nonlinear loop and its linear copy, at one rate.
    struct ResidualState
    {
        LanePair linearMemory, linearDc, nonlinearMemory, nonlinearDc;
        AntiderivativeState nl;
    };

    struct SectionState
    {
        LanePair s1, s2;
    };

    template <typename L> struct Registers;
    template <typename L> void runAntiderivative (float* const* samples, std::size_t n, float drive, float mix, const IronDerivedConstants& k) noexcept;
    template <typename L, IronPath path> void runResidual (float* const* samples, std::size_t n, float drive, float mix, const IronDerivedConstants& k) noexcept;
    template <typename L> void runOutputStage (float* const* samples, std::size_t n, double makeup, double dcCoefficient) noexcept;
    void runTanhStage (float* samples, std::size_t n, int channel, float drive, float mix, const IronDerivedConstants& k) noexcept;

    // The outer filters take a chunk at R, the inner 27-tap one a chunk at 2R.
    using Fir31 = HalfBandLanes<(ironstage::outerTaps + 1) / 2, ironstage::halfLength (ironstage::outerTaps), chunkLength>;
    using Fir27 = HalfBandLanes<(ironstage::innerTaps + 1) / 2, ironstage::halfLength (ironstage::innerTaps), 2 * chunkLength>;
    using Fir15 = HalfBandLanes<(ironstage::fourTimesTaps + 1) / 2, ironstage::halfLength (ironstage::fourTimesTaps), chunkLength>;

    int mode = 0;

    // Section coefficients (shared by both channels) and their states.
    Biquad<double> preEmphasis, deEmphasis, outputLowShelf, outputHighShelf;
    SectionState preEmphasisState, deEmphasisState, outputLowShelfState, outputHighShelfState;

    std::array<float, 2> tanhFeedback {};
    LanePair tanhDc, blockerInput, blockerOutput;
    LanePair path2Memory, path2Dc;
    AntiderivativeState path2Nl;
    LanePair linearMemory, linearDc;
    ResidualState stage, innerStage;
    Fir31 fir31;
    Fir27 fir27;
    Fir15 fir15;

    // Delay lines: 2x stage dry and driven input, path-5 residual, path-8 inner
    // residual; 4x stage dry and driven input, residual.
    LaneDelay<ironstage::twoTimesStageDelay, chunkLength> drivenDelay2x, dryDelay2x;
    LaneDelay<ironstage::bodyResidualDelay, 2 * chunkLength> residualDelay5;
    LaneDelay<ironstage::innerResidualDelay, 4 * chunkLength> innerResidualDelay8;
    LaneDelay<ironstage::fourTimesStageDelay, chunkLength> drivenDelay4x, dryDelay4x;
    LaneDelay<ironstage::fourTimesResidualDelay, 2 * chunkLength> residualDelay4x;
};
