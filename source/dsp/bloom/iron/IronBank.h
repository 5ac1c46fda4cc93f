#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "dsp/bloom/iron/IronDerivedConstants.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/Biquad.h"
#include "dsp/lanes/DoublePair.h"
#include "dsp/lanes/HalfBandLanes.h"
#include "dsp/lanes/LaneHistory.h"

// The routes of the Iron kernel, chosen by the engine from the oversampling factor and the mode.
enum class IronPath
{
    tanhStage = 0,      // 1x: tanh with feedback, no alias suppression
    antiderivative = 2, // 8x: alias-suppressed nonlinearity at the block rate
    residualBody2x = 5, // 2x Body: residual through one extra 2x stage (31 taps)
    residualAir2x = 8,  // 2x Air: residual through two extra 2x stages (31 and 27 taps)
    residual4x = 9      // 4x: residual through one extra 2x stage (15 taps)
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
    void designEmphasis (const std::array<float, ironConstants::count>& constants, double blockRate) noexcept;

    // The fixed host-rate output shelves (skipped for a host rate <= 0).
    void designOutputShelves (const std::array<float, ironConstants::count>& constants, double hostRate) noexcept;

    // Tanh-stage feedback and DC states, the host-rate DC blocker and every section's state.
    void clearFilters() noexcept;

    // Every other kernel state: the block-rate loop, the linear branch, the residual stages, the
    // half-band rings and the delay lines.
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
    // its input on a short path (see feedbackNonlinearity in IronNonlinearity.h).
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

    template <typename L>
    struct Registers;

    // What a residual path runs through: its half-band stages, delay lines and residual stage.
    template <IronPath path>
    struct ResidualPath;

    template <typename L>
    void runAntiderivative (float* const* samples, std::size_t n, float drive, float mix,
                            const IronDerivedConstants& k) noexcept;
    template <typename L, IronPath path>
    void runResidual (float* const* samples, std::size_t n, float drive, float mix,
                      const IronDerivedConstants& k) noexcept;
    template <typename L>
    void runOutputStage (float* const* samples, std::size_t n, double makeup, double dcCoefficient) noexcept;
    void runTanhStage (float* samples, std::size_t n, int channel, float drive, float mix,
                       const IronDerivedConstants& k) noexcept;

    // The half-band pairs of the extra stages: the 2x paths' outer one (31 taps) and the 4x path's
    // (15 taps) take a chunk at R; 2x Air's inner one (27 taps), between 2R and 4R, a chunk at 2R.
    using OuterHalfBand =
        HalfBandLanes<(ironstage::outerTaps + 1) / 2, ironstage::halfLength (ironstage::outerTaps), chunkLength>;
    using InnerHalfBand =
        HalfBandLanes<(ironstage::innerTaps + 1) / 2, ironstage::halfLength (ironstage::innerTaps), 2 * chunkLength>;
    using FourTimesHalfBand = HalfBandLanes<(ironstage::fourTimesTaps + 1) / 2,
                                            ironstage::halfLength (ironstage::fourTimesTaps), chunkLength>;

    int mode = 0;

    // Section coefficients (shared by both channels) and their states.
    Biquad<double> preEmphasis, deEmphasis, outputLowShelf, outputHighShelf;
    SectionState preEmphasisState, deEmphasisState, outputLowShelfState, outputHighShelfState;

    std::array<float, 2> tanhFeedback {};
    LanePair tanhDc, blockerInput, blockerOutput;

    // The whole loop at R (the antiderivative path): feedback memory, DC tracker, nonlinearity.
    LanePair blockRateLoopMemory, blockRateLoopDc;
    AntiderivativeState blockRateLoopNl;

    // The residual paths: the loop's linear part at R, the residual stage at 2R (2x Body, 4x) and
    // at 4R (2x Air).
    LanePair linearBranchMemory, linearBranchDc;
    ResidualState stageAt2R, stageAt4R;
    OuterHalfBand outerHalfBand;
    InnerHalfBand innerHalfBand;
    FourTimesHalfBand fourTimesHalfBand;

    // Delay lines: the 2x stage's dry and driven input, 2x Body's residual, 2x Air's residual inside
    // the inner half-band pair; the 4x stage's dry and driven input, its residual.
    LaneDelay<ironstage::twoTimesStageDelay, chunkLength> drivenDelay2x, dryDelay2x;
    LaneDelay<ironstage::bodyResidualDelay, 2 * chunkLength> bodyResidualDelay;
    LaneDelay<ironstage::innerResidualDelay, 4 * chunkLength> innerResidualDelay;
    LaneDelay<ironstage::fourTimesStageDelay, chunkLength> drivenDelay4x, dryDelay4x;
    LaneDelay<ironstage::fourTimesResidualDelay, 2 * chunkLength> residualDelay4x;
};
