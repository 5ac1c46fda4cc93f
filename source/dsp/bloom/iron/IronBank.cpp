#include "dsp/bloom/iron/IronBank.h"

#include "dsp/bloom/iron/IronNonlinearity.h"

#include <algorithm>
#include <cmath>

using ironkernel::curveOf;
using ironkernel::feedbackNonlinearity;
using ironkernel::KernelConstants;
using ironkernel::logCoshIntegralOf;
using ironkernel::LoopConstants;
using ironkernel::NonlinearityMemory;

namespace
{
// Delays of the dry and driven signal at R that match the extra stages (figures shared with the
// latency bookkeeping); the delays inside the stages are set where the bank declares its lines.
constexpr int stage2xDelay = ironstage::twoTimesStageDelay;  // 2x Body and Air
constexpr int stage4xDelay = ironstage::fourTimesStageDelay; // 4x

// The alias-suppressed paths run a block in chunks of `kernelChunk` block-rate samples. The
// feedback loop waits on itself from one step to the next, while a half-band sum, the emphasis
// shelves and the linear branch are chains of their own that do not wait on the loop: the
// antiderivative path runs each chunk as passes (drive, loop, the rest), and the residual paths
// run the loop of one chunk together with everything after it in that chunk and the way up of the
// next chunk, so that the other chains fill the time the loop waits. Filters and delays keep their
// history in plain arrays indexed by the chunk's own counters. Every value sees the same
// operations in the same order as in a per-sample loop. The chunk's scratch arrays are on the
// stack.
constexpr std::size_t kernelChunk = IronBank::chunkLength;

// Gain of a dB value, with -100 dB and below as silence.
double gainFromDb (double db) noexcept
{
    return db > -100.0 ? std::pow (10.0, 0.05 * db) : 0.0;
}

// A shelf designed in double precision and normalised by a0. Single precision is not enough at
// high oversampled rates: a 250 Hz low shelf at 8x of 192 kHz turns unstable, and the pre- and
// de-emphasis shelves stop being each other's inverse.
Biquad<double> makeShelf (bool high, double rate, double frequency, double q, double gain) noexcept
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<double>;
    return Biquad<double>::fromUnnormalised (high ? Coefficients::makeHighShelf (rate, frequency, q, gain)
                                                  : Coefficients::makeLowShelf (rate, frequency, q, gain));
}

bool finite (std::initializer_list<const LanePair*> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (const LanePair* v) { return v->isFinite(); });
}

} // namespace

double IronBank::logCoshIntegral (double u, const IronDerivedConstants& k) noexcept
{
    return logCoshIntegralOf (u, KernelConstants<double> (k));
}

double IronBank::curve (double u, const IronDerivedConstants& k) noexcept
{
    return curveOf (u, KernelConstants<double> (k));
}

int IronBank::residualPathDelay (IronPath path) noexcept
{
    switch (path)
    {
        case IronPath::residualBody2x:
        case IronPath::residualAir2x: return stage2xDelay;
        case IronPath::residual4x: return stage4xDelay;
        case IronPath::tanhStage:
        case IronPath::antiderivative: return 0;
    }
    return 0;
}

void IronBank::prepare()
{
    HalfBandFir design;
    designKaiserFir (design, ironstage::outerTaps, ironstage::outerBeta);
    outerHalfBand.setTaps (design);
    designKaiserFir (design, ironstage::innerTaps, ironstage::innerBeta);
    innerHalfBand.setTaps (design);
    designKaiserFir (design, ironstage::fourTimesTaps, ironstage::fourTimesBeta);
    fourTimesHalfBand.setTaps (design);
    clearKernel();
}

void IronBank::designEmphasis (const std::array<float, ironConstants::count>& constants, double blockRate) noexcept
{
    if (! (blockRate > 0.0))
        return;

    const IronConstants c (constants);
    const bool air = mode == airMode;
    const double frequency = std::min (static_cast<double> (air ? c.airEmphasisFrequency() : c.bodyEmphasisFrequency()),
                                       0.49 * blockRate);
    preEmphasis = makeShelf (air, blockRate, frequency, c.emphasisQ(), gainFromDb (c.emphasisGainDb()));
    deEmphasis = makeShelf (air, blockRate, frequency, c.emphasisQ(), gainFromDb (-c.emphasisGainDb()));
}

void IronBank::designOutputShelves (const std::array<float, ironConstants::count>& constants, double hostRate) noexcept
{
    if (! (hostRate > 0.0))
        return;

    const IronConstants c (constants);
    const auto highFrequency = static_cast<double> (std::min (
        c.outputHighShelfFrequencyCeiling(), static_cast<float> (hostRate) * c.outputHighShelfFrequencyPerRate()));
    outputLowShelf = makeShelf (false, hostRate,
                                std::min (static_cast<double> (c.outputLowShelfFrequency()), 0.49 * hostRate),
                                c.outputLowShelfQ(), gainFromDb (c.outputLowShelfGainDb()));
    outputHighShelf = makeShelf (true, hostRate, highFrequency, c.outputHighShelfQ(),
                                 gainFromDb (c.outputHighShelfGainDb()));
}

void IronBank::clearFilters() noexcept
{
    tanhFeedback = { 0.0f, 0.0f };
    tanhDc = blockerInput = blockerOutput = {};
    preEmphasisState = deEmphasisState = outputLowShelfState = outputHighShelfState = {};
}

void IronBank::clearKernel() noexcept
{
    blockRateLoopMemory = blockRateLoopDc = {};
    blockRateLoopNl = {};
    linearBranchMemory = linearBranchDc = {};
    stageAt2R = {};
    stageAt4R = {};
    outerHalfBand.reset();
    innerHalfBand.reset();
    fourTimesHalfBand.reset();
    drivenDelay2x.reset();
    dryDelay2x.reset();
    bodyResidualDelay.reset();
    innerResidualDelay.reset();
    drivenDelay4x.reset();
    dryDelay4x.reset();
    residualDelay4x.reset();
}

void IronBank::clearEmphasisAndTanhDc() noexcept
{
    preEmphasisState = deEmphasisState = {};
    tanhDc = {};
}

bool IronBank::hasFiniteState() const noexcept
{
    const auto stageFinite = [] (const ResidualState& s)
    {
        return finite ({ &s.linearMemory, &s.linearDc, &s.nonlinearMemory, &s.nonlinearDc, &s.nl.previousInput,
                         &s.nl.previousIntegral, &s.nl.memoryBefore, &s.nl.logTerm, &s.nl.inverseStep,
                         &s.nl.quotientRest });
    };
    return std::isfinite (tanhFeedback[0]) && std::isfinite (tanhFeedback[1])
           && finite ({ &tanhDc,
                        &blockerInput,
                        &blockerOutput,
                        &blockRateLoopMemory,
                        &blockRateLoopDc,
                        &blockRateLoopNl.previousInput,
                        &blockRateLoopNl.previousIntegral,
                        &blockRateLoopNl.memoryBefore,
                        &blockRateLoopNl.logTerm,
                        &blockRateLoopNl.inverseStep,
                        &blockRateLoopNl.quotientRest,
                        &linearBranchMemory,
                        &linearBranchDc,
                        &preEmphasisState.s1,
                        &preEmphasisState.s2,
                        &deEmphasisState.s1,
                        &deEmphasisState.s2,
                        &outputLowShelfState.s1,
                        &outputLowShelfState.s2,
                        &outputHighShelfState.s1,
                        &outputHighShelfState.s2 })
           && stageFinite (stageAt2R) && stageFinite (stageAt4R) && outerHalfBand.isFinite() && innerHalfBand.isFinite()
           && fourTimesHalfBand.isFinite() && drivenDelay2x.isFinite() && dryDelay2x.isFinite()
           && bodyResidualDelay.isFinite() && innerResidualDelay.isFinite() && drivenDelay4x.isFinite()
           && dryDelay4x.isFinite() && residualDelay4x.isFinite();
}

// The states a kernel loop keeps in registers: read at the start of a block, written back at its
// end, so that the ring writes in between cannot force them through memory.
template <typename L>
struct IronBank::Registers
{
    using V = typename L::V;

    struct Stage
    {
        V linearMemory, linearDc, nonlinearMemory, nonlinearDc;
        NonlinearityMemory<V> nl;

        explicit Stage (const ResidualState& s) noexcept
            : linearMemory (s.linearMemory.get<L>()),
              linearDc (s.linearDc.get<L>()),
              nonlinearMemory (s.nonlinearMemory.get<L>()),
              nonlinearDc (s.nonlinearDc.get<L>()),
              nl { s.nl.previousInput.get<L>(), s.nl.previousIntegral.get<L>(), s.nl.primed.get<L>(),
                   s.nl.memoryBefore.get<L>(),  s.nl.logTerm.get<L>(),          s.nl.inverseStep.get<L>(),
                   s.nl.quotientRest.get<L>() }
        {
        }

        void storeTo (ResidualState& s) const noexcept
        {
            s.linearMemory.set<L> (linearMemory);
            s.linearDc.set<L> (linearDc);
            s.nonlinearMemory.set<L> (nonlinearMemory);
            s.nonlinearDc.set<L> (nonlinearDc);
            s.nl.previousInput.set<L> (nl.previousInput);
            s.nl.previousIntegral.set<L> (nl.previousIntegral);
            s.nl.primed.set<L> (nl.primed);
            s.nl.memoryBefore.set<L> (nl.memoryBefore);
            s.nl.logTerm.set<L> (nl.logTerm);
            s.nl.inverseStep.set<L> (nl.inverseStep);
            s.nl.quotientRest.set<L> (nl.quotientRest);
        }

        // The nonlinear loop and its linear copy at one rate; returns the nonlinear excess: the
        // DC-blocked loop output minus what the same loop gives with the tanh replaced by its
        // tangent at the bias point.
        MIROVEL_ALWAYS_INLINE V process (V p, const LoopConstants<V>& loop, V dcPole, V oneMinusDcPole,
                                         const KernelConstants<V>& k) noexcept
        {
            const V lin = k.slope * (p + k.feedback * linearMemory);
            linearMemory = loop.memory * linearMemory + loop.oneMinusMemory * lin;
            linearDc = dcPole * linearDc + oneMinusDcPole * lin;

            const V y = feedbackNonlinearity (p, nonlinearMemory, nl, loop, k);
            nonlinearDc = dcPole * nonlinearDc + oneMinusDcPole * y;

            return (y - nonlinearDc) - (lin - linearDc);
        }
    };

    explicit Registers (const IronBank& bank) noexcept
        : preS1 (bank.preEmphasisState.s1.get<L>()),
          preS2 (bank.preEmphasisState.s2.get<L>()),
          deS1 (bank.deEmphasisState.s1.get<L>()),
          deS2 (bank.deEmphasisState.s2.get<L>())
    {
    }

    void storeTo (IronBank& bank) const noexcept
    {
        bank.preEmphasisState.s1.set<L> (preS1);
        bank.preEmphasisState.s2.set<L> (preS2);
        bank.deEmphasisState.s1.set<L> (deS1);
        bank.deEmphasisState.s2.set<L> (deS2);
    }

    V preS1, preS2, deS1, deS2;
};

template <typename L>
void IronBank::runAntiderivative (float* const* samples, std::size_t n, float drive, float mix,
                                  const IronDerivedConstants& derived) noexcept
{
    using V = typename L::V;
    const KernelConstants<V> k (derived);
    const Biquad<V> pre (preEmphasis), de (deEmphasis);
    Registers<L> r (*this);
    V memory = blockRateLoopMemory.get<L>(), dc = blockRateLoopDc.get<L>();
    NonlinearityMemory<V> nl { blockRateLoopNl.previousInput.get<L>(), blockRateLoopNl.previousIntegral.get<L>(),
                               blockRateLoopNl.primed.get<L>(),        blockRateLoopNl.memoryBefore.get<L>(),
                               blockRateLoopNl.logTerm.get<L>(),       blockRateLoopNl.inverseStep.get<L>(),
                               blockRateLoopNl.quotientRest.get<L>() };
    const V dryWeight (static_cast<double> (1.0f - mix)), wetWeight (static_cast<double> (mix));
    std::array<V, kernelChunk> chunk; // driven input, then the loop's DC-blocked output

    for (std::size_t start = 0; start < n; start += kernelChunk)
    {
        const std::size_t count = std::min (kernelChunk, n - start);

        for (std::size_t i = 0; i < count; ++i)
            chunk[i] = lanes::floatProduct (pre.step (L::loadInput (samples, start + i), r.preS1, r.preS2), drive);

        for (std::size_t i = 0; i < count; ++i)
        {
            const V z = feedbackNonlinearity (chunk[i], memory, nl, k.loop1, k);
            dc = k.dc1 * dc + k.oneMinusDc1 * z;
            chunk[i] = lanes::roundToFloat (z - dc);
        }

        for (std::size_t i = 0; i < count; ++i)
        {
            // (1 - mix) x + mix wet in single precision.
            const V x = L::loadInput (samples, start + i);
            const V wet = lanes::roundToFloat (de.step (chunk[i], r.deS1, r.deS2));
            L::storeOutput (
                samples, start + i,
                lanes::roundToFloat (lanes::roundToFloat (dryWeight * x) + lanes::roundToFloat (wetWeight * wet)));
        }
    }

    r.storeTo (*this);
    blockRateLoopMemory.set<L> (memory);
    blockRateLoopDc.set<L> (dc);
    blockRateLoopNl.previousInput.set<L> (nl.previousInput);
    blockRateLoopNl.previousIntegral.set<L> (nl.previousIntegral);
    blockRateLoopNl.primed.set<L> (nl.primed);
    blockRateLoopNl.memoryBefore.set<L> (nl.memoryBefore);
    blockRateLoopNl.logTerm.set<L> (nl.logTerm);
    blockRateLoopNl.inverseStep.set<L> (nl.inverseStep);
    blockRateLoopNl.quotientRest.set<L> (nl.quotientRest);
}

namespace
{
// A chunk on its way up from the block rate: the driven input, and the same up-sampled to 2R
// (and on to 4R for a path with an inner stage).
template <typename V, bool toFourTimesRate>
struct Upstream
{
    std::array<V, kernelChunk> driven;
    std::array<V, 2 * kernelChunk> atTwiceRate;
    std::array<V, toFourTimesRate ? 4 * kernelChunk : 1> atFourTimesRate;
};

// The loop's constants at the rate a residual stage runs at, and how many samples at that rate
// make one at R.
struct LoopAt2R
{
    static constexpr std::size_t samplesPerBlockSample = 2;
    template <typename V>
    static const LoopConstants<V>& loop (const KernelConstants<V>& k) noexcept
    {
        return k.loop2;
    }
    template <typename V>
    static V dcPole (const KernelConstants<V>& k) noexcept
    {
        return k.dc2;
    }
    template <typename V>
    static V oneMinusDcPole (const KernelConstants<V>& k) noexcept
    {
        return k.oneMinusDc2;
    }
};

struct LoopAt4R
{
    static constexpr std::size_t samplesPerBlockSample = 4;
    template <typename V>
    static const LoopConstants<V>& loop (const KernelConstants<V>& k) noexcept
    {
        return k.loop4;
    }
    template <typename V>
    static V dcPole (const KernelConstants<V>& k) noexcept
    {
        return k.dc4;
    }
    template <typename V>
    static V oneMinusDcPole (const KernelConstants<V>& k) noexcept
    {
        return k.oneMinusDc4;
    }
};

// The residual paths' linear branch at R: the loop with the tanh replaced by its tangent at the
// bias point, DC-blocked. What the residual stage adds at the higher rate is the rest.
template <typename V>
struct LinearBranch
{
    V memory, dc;

    MIROVEL_ALWAYS_INLINE V step (V driven, const KernelConstants<V>& k) noexcept
    {
        const V lin = k.slope * (driven + k.feedback * memory);
        memory = k.oneMinusMemory1 * lin + k.memory1 * memory;
        dc = k.dc1 * dc + k.oneMinusDc1 * lin;
        return lin - dc;
    }
};

// The residual paths' output: (1 - mix) x + mix y in double precision.
template <typename V>
struct DryWetMix
{
    explicit DryWetMix (float mix) noexcept
        : wetWeight (static_cast<double> (mix)),
          dryWeight (1.0 - static_cast<double> (mix))
    {
    }

    MIROVEL_ALWAYS_INLINE V operator() (V dry, V wet) const noexcept { return dryWeight * dry + wetWeight * wet; }

    V wetWeight, dryWeight;
};

// The steps of a residual path (IronBank::ResidualPath) for the lanes L, in the order runResidual
// takes them for each block-rate sample i of a chunk.

// The way up for a whole chunk of `count` driven samples, in passes of its own.
template <typename L, typename Path, typename Chunk>
MIROVEL_ALWAYS_INLINE void upsampleChunk (IronBank& bank, Chunk& chunk, std::size_t count) noexcept
{
    Path::halfBand (bank).template upChunk<L> (chunk.driven.data(), chunk.atTwiceRate.data(), count);
    if constexpr (Path::hasInnerStage)
        Path::innerHalfBand (bank).template upChunk<L> (chunk.atTwiceRate.data(), chunk.atFourTimesRate.data(),
                                                        2 * count);
}

// The way up for driven sample i of a chunk: its two values at 2R (and their four at 4R).
template <typename L, typename Path, typename Chunk>
MIROVEL_ALWAYS_INLINE void upsample (IronBank& bank, Chunk& chunk, std::ptrdiff_t i, typename L::V driven) noexcept
{
    auto& halfBand = Path::halfBand (bank);
    halfBand.template putUpInput<L> (i, driven);
    auto* twice = chunk.atTwiceRate.data() + 2 * i;
    halfBand.template upOutput<L> (i, twice);
    if constexpr (Path::hasInnerStage)
    {
        auto& inner = Path::innerHalfBand (bank);
        inner.template putUpInput<L> (2 * i, twice[0]);
        inner.template putUpInput<L> (2 * i + 1, twice[1]);
        inner.template upOutput<L> (2 * i, chunk.atFourTimesRate.data() + 4 * i);
        inner.template upOutput<L> (2 * i + 1, chunk.atFourTimesRate.data() + 4 * i + 2);
    }
}

// The loop at the stage rate for block-rate sample i: its steps at 2R (or at 4R, brought back to
// 2R by the inner half-band), each residual delayed to match the linear branch, into the
// half-band's way down.
template <typename L, typename Path, typename Chunk, typename Stage, typename V = typename L::V>
MIROVEL_ALWAYS_INLINE void loopAtStageRate (IronBank& bank, const Chunk& chunk, std::ptrdiff_t i, Stage& stage,
                                            const KernelConstants<V>& k) noexcept
{
    const auto& loop = Path::loop (k);
    const V dcPole = Path::dcPole (k), oneMinusDcPole = Path::oneMinusDcPole (k);
    auto& halfBand = Path::halfBand (bank);
    auto& residualDelay = Path::residualDelay (bank);
    if constexpr (Path::hasInnerStage)
    {
        auto& inner = Path::innerHalfBand (bank);
        for (std::ptrdiff_t j = 2 * i; j < 2 * i + 2; ++j)
        {
            for (std::ptrdiff_t m = 2 * j; m < 2 * j + 2; ++m)
            {
                const V residual = stage.process (chunk.atFourTimesRate.data()[m], loop, dcPole, oneMinusDcPole, k);
                inner.template putDownInput<L> (m, residualDelay.template step<L> (m, residual));
            }
            halfBand.template putDownInput<L> (j, inner.template downOutput<L> (j));
        }
    }
    else
    {
        for (std::ptrdiff_t m = 2 * i; m < 2 * i + 2; ++m)
        {
            const V residual = stage.process (chunk.atTwiceRate.data()[m], loop, dcPole, oneMinusDcPole, k);
            halfBand.template putDownInput<L> (m, residualDelay.template step<L> (m, residual));
        }
    }
}

// The residual of block-rate sample i, down at R.
template <typename L, typename Path>
MIROVEL_ALWAYS_INLINE typename L::V downsampleResidual (IronBank& bank, std::ptrdiff_t i) noexcept
{
    return Path::halfBand (bank).template downOutput<L> (i);
}

// The end of a chunk of `count` samples, the next one `nextCount` long: the rings keep their
// newest values as history.
template <typename L, typename Path>
MIROVEL_ALWAYS_INLINE void endChunk (IronBank& bank, std::size_t count, std::size_t nextCount) noexcept
{
    auto& halfBand = Path::halfBand (bank);
    Path::residualDelay (bank).template endPass<L> (Path::samplesPerBlockSample * count);
    if constexpr (Path::hasInnerStage)
        Path::innerHalfBand (bank).template endDownPass<L> (2 * count);
    halfBand.template endDownPass<L> (count);

    if (nextCount > 0)
    {
        halfBand.template endUpPass<L> (nextCount);
        if constexpr (Path::hasInnerStage)
            Path::innerHalfBand (bank).template endUpPass<L> (2 * nextCount);
    }
}
} // namespace

// 2x Body: the residual stage at 2R inside the outer half-band pair.
template <>
struct IronBank::ResidualPath<IronPath::residualBody2x> : LoopAt2R
{
    static constexpr bool hasInnerStage = false;
    static ResidualState& stage (IronBank& b) noexcept { return b.stageAt2R; }
    static OuterHalfBand& halfBand (IronBank& b) noexcept { return b.outerHalfBand; }
    static auto& residualDelay (IronBank& b) noexcept { return b.bodyResidualDelay; }
    static auto& drivenDelay (IronBank& b) noexcept { return b.drivenDelay2x; }
    static auto& dryDelay (IronBank& b) noexcept { return b.dryDelay2x; }
};

// 2x Air: the residual stage at 4R inside the inner half-band pair, and that pair inside the outer
// one.
template <>
struct IronBank::ResidualPath<IronPath::residualAir2x> : LoopAt4R
{
    static constexpr bool hasInnerStage = true;
    static ResidualState& stage (IronBank& b) noexcept { return b.stageAt4R; }
    static OuterHalfBand& halfBand (IronBank& b) noexcept { return b.outerHalfBand; }
    static InnerHalfBand& innerHalfBand (IronBank& b) noexcept { return b.innerHalfBand; }
    static auto& residualDelay (IronBank& b) noexcept { return b.innerResidualDelay; }
    static auto& drivenDelay (IronBank& b) noexcept { return b.drivenDelay2x; }
    static auto& dryDelay (IronBank& b) noexcept { return b.dryDelay2x; }
};

// 4x: the residual stage at 2R inside the 4x path's own half-band pair.
template <>
struct IronBank::ResidualPath<IronPath::residual4x> : LoopAt2R
{
    static constexpr bool hasInnerStage = false;
    static ResidualState& stage (IronBank& b) noexcept { return b.stageAt2R; }
    static FourTimesHalfBand& halfBand (IronBank& b) noexcept { return b.fourTimesHalfBand; }
    static auto& residualDelay (IronBank& b) noexcept { return b.residualDelay4x; }
    static auto& drivenDelay (IronBank& b) noexcept { return b.drivenDelay4x; }
    static auto& dryDelay (IronBank& b) noexcept { return b.dryDelay4x; }
};

template <typename L, IronPath path>
void IronBank::runResidual (float* const* samples, std::size_t n, float drive, float mix,
                            const IronDerivedConstants& derived) noexcept
{
    using V = typename L::V;
    using Path = ResidualPath<path>;
    const KernelConstants<V> k (derived);
    const Biquad<V> pre (preEmphasis), de (deEmphasis);
    Registers<L> r (*this);
    typename Registers<L>::Stage stage (Path::stage (*this));
    auto& drivenDelay = Path::drivenDelay (*this);
    auto& dryDelay = Path::dryDelay (*this);
    LinearBranch<V> linear { linearBranchMemory.get<L>(), linearBranchDc.get<L>() };
    const DryWetMix<V> mixDryWet (mix);

    std::array<Upstream<V, Path::hasInnerStage>, 2> upstream; // the chunk whose loop runs, and the next one
    std::array<V, kernelChunk> drivenDelayed, dryDelayed;

    const auto driveSample = [&] (std::size_t index)
    { return lanes::floatProduct (pre.step (L::loadInput (samples, index), r.preS1, r.preS2), drive); };

    if (n > 0)
    {
        // The first chunk's way up in passes of its own; every later chunk's runs inside the loop
        // of the chunk before it.
        auto& first = upstream[0];
        const std::size_t count = std::min (kernelChunk, n);
        for (std::size_t i = 0; i < count; ++i)
            first.driven[i] = driveSample (i);
        upsampleChunk<L, Path> (*this, first, count);
    }

    for (std::size_t start = 0, chunkIndex = 0; start < n; start += kernelChunk, ++chunkIndex)
    {
        const std::size_t count = std::min (kernelChunk, n - start);
        const std::size_t nextStart = start + kernelChunk;
        const std::size_t nextCount = nextStart < n ? std::min (kernelChunk, n - nextStart) : 0;
        const auto& current = upstream[chunkIndex & 1];
        auto& next = upstream[(chunkIndex + 1) & 1];

        drivenDelay.template process<L> (current.driven.data(), drivenDelayed.data(), count);
        dryDelay.template processInput<L> (samples, start, dryDelayed.data(), count);

        // The feedback loop, with everything after it following sample by sample (the residual
        // stage, its delay, the way down to R, the linear branch, de-emphasis and mix) and the next
        // chunk's way up alongside. The loop waits on itself; the other work does not depend on its
        // next steps and fills the time it waits.
        const auto chunkCount = static_cast<std::ptrdiff_t> (count);
        const auto nextChunkCount = static_cast<std::ptrdiff_t> (nextCount);
        for (std::ptrdiff_t i = 0; i < chunkCount; ++i)
        {
            if (i < nextChunkCount)
            {
                const V driven = driveSample (nextStart + static_cast<std::size_t> (i));
                next.driven.data()[i] = driven;
                upsample<L, Path> (*this, next, i, driven);
            }

            loopAtStageRate<L, Path> (*this, current, i, stage, k);
            const V residualAtR = downsampleResidual<L, Path> (*this, i);

            const V wet = de.step (linear.step (drivenDelayed.data()[i], k) + residualAtR, r.deS1, r.deS2);
            L::storeOutput (samples, start + static_cast<std::size_t> (i), mixDryWet (dryDelayed.data()[i], wet));
        }

        endChunk<L, Path> (*this, count, nextCount);
    }

    r.storeTo (*this);
    stage.storeTo (Path::stage (*this));
    linearBranchMemory.set<L> (linear.memory);
    linearBranchDc.set<L> (linear.dc);
}

void IronBank::runTanhStage (float* samples, std::size_t n, int channel, float drive, float mix,
                             const IronDerivedConstants& k) noexcept
{
    const auto c = static_cast<std::size_t> (channel);
    const Biquad<double> pre (preEmphasis), de (deEmphasis);
    double& preS1 = preEmphasisState.s1.lane[c];
    double& preS2 = preEmphasisState.s2.lane[c];
    double& deS1 = deEmphasisState.s1.lane[c];
    double& deS2 = deEmphasisState.s2.lane[c];
    float& feedback = tanhFeedback[c];
    double& dcState = tanhDc.lane[c];
    const float biasTanh = std::tanh (k.tanhGainF * k.biasF);

    for (std::size_t i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const auto v = static_cast<float> (pre.step (x, preS1, preS2)) * drive;

        // Single precision, except the DC tracker.
        const float s = feedback;
        const float y = (std::tanh ((s * k.feedbackGainF + v + k.biasF) * k.tanhGainF) - biasTanh) / k.tanhGainF;
        feedback = s * k.memoryF + (1.0f - k.memoryF) * y;
        dcState = k.dcPole1 * dcState + (1.0 - k.dcPole1) * static_cast<double> (y);
        const auto tanhOut = static_cast<float> (static_cast<double> (y) - dcState);

        const auto wet = static_cast<float> (de.step (tanhOut, deS1, deS2));
        samples[i] = (1.0f - mix) * x + mix * wet;
    }
}

void IronBank::processKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix, IronPath path,
                              const IronDerivedConstants& k) noexcept
{
    const size_t channelCount = std::min<size_t> (block.getNumChannels(), 2);
    const size_t n = block.getNumSamples();
    if (channelCount == 0)
        return;

    // A state poisoned by a non-finite sample would keep the output NaN for good: start the bank
    // again from silence at the next block.
    if (! hasFiniteState())
    {
        clearFilters();
        clearKernel();
    }

    float* samples[2] = { block.getChannelPointer (0), block.getChannelPointer (channelCount - 1) };

    if (path == IronPath::tanhStage)
    {
        for (size_t channel = 0; channel < channelCount; ++channel)
            runTanhStage (samples[channel], n, static_cast<int> (channel), drive, mix, k);
        return;
    }

    const auto run = [&] (auto lanes)
    {
        using L = decltype (lanes);
        switch (path)
        {
            case IronPath::antiderivative: runAntiderivative<L> (samples, n, drive, mix, k); break;
            case IronPath::residualBody2x: runResidual<L, IronPath::residualBody2x> (samples, n, drive, mix, k); break;
            case IronPath::residualAir2x: runResidual<L, IronPath::residualAir2x> (samples, n, drive, mix, k); break;
            case IronPath::residual4x: runResidual<L, IronPath::residual4x> (samples, n, drive, mix, k); break;
            case IronPath::tanhStage: break;
        }
    };

    if (channelCount == 2)
        run (BothLanes {});
    else
        run (MonoLane {});
}

template <typename L>
void IronBank::runOutputStage (float* const* samples, std::size_t n, double makeup, double dcCoefficient) noexcept
{
    using V = typename L::V;
    const Biquad<V> low (outputLowShelf), high (outputHighShelf);
    V lowS1 = outputLowShelfState.s1.get<L>(), lowS2 = outputLowShelfState.s2.get<L>();
    V highS1 = outputHighShelfState.s1.get<L>(), highS2 = outputHighShelfState.s2.get<L>();
    V previousInput = blockerInput.get<L>(), previousOutput = blockerOutput.get<L>();
    const V gain (makeup), pole (dcCoefficient);

    for (std::size_t i = 0; i < n; ++i)
    {
        const V s = high.step (low.step (L::loadInput (samples, i), lowS1, lowS2), highS1, highS2);
        const V y = s - previousInput + pole * previousOutput;
        previousInput = s;
        previousOutput = y;
        L::storeOutput (samples, i, gain * y);
    }

    outputLowShelfState.s1.set<L> (lowS1);
    outputLowShelfState.s2.set<L> (lowS2);
    outputHighShelfState.s1.set<L> (highS1);
    outputHighShelfState.s2.set<L> (highS2);
    blockerInput.set<L> (previousInput);
    blockerOutput.set<L> (previousOutput);
}

void IronBank::processOutputStage (const juce::dsp::AudioBlock<float>& block, double makeup,
                                   double dcCoefficient) noexcept
{
    const size_t channelCount = std::min<size_t> (block.getNumChannels(), 2);
    if (channelCount == 0)
        return;

    float* samples[2] = { block.getChannelPointer (0), block.getChannelPointer (channelCount - 1) };
    if (channelCount == 2)
        runOutputStage<BothLanes> (samples, block.getNumSamples(), makeup, dcCoefficient);
    else
        runOutputStage<MonoLane> (samples, block.getNumSamples(), makeup, dcCoefficient);
}
