#include "dsp/bloom/iron/IronBank.h"

#include "dsp/lanes/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ln2 = 0.6931471805599453;
constexpr double midpointThreshold = 1.0e-6;

// Delays of the dry and driven signal at R that match the extra stages (figures shared with the
// latency bookkeeping); the delays inside the stages are set where the bank declares its lines.
constexpr int stage2xDelay = ironstage::twoTimesStageDelay;              // paths 5 and 8
constexpr int stage4xDelay = ironstage::fourTimesStageDelay;             // path 9

// The alias-suppressed paths run a block in chunks of `kernelChunk` block-rate samples. The
// feedback loop waits on itself from one step to the next, while a half-band sum, the emphasis
// shelves and the linear branch are chains of their own that do not wait on the loop: path 2 runs
// each chunk as passes (drive, loop, the rest), and the residual paths run the loop of one chunk
// together with everything after it in that chunk and the way up of the next chunk, so that the
// other chains fill the time the loop waits. Filters and delays keep their history in plain
// arrays indexed by the chunk's own counters. Every value sees the same operations in the same
// order as in a per-sample loop. The chunk's scratch arrays are on the stack.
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

// The feedback loop's constants at one rate, with m its memory coefficient: m and 1 - m, and the
// products that rebuild g (u + b) from the last step (see feedbackNonlinearity).
template <typename V>
struct LoopConstants
{
    LoopConstants (double gain, double feedback, double slope, double m) noexcept
        : memory (m), oneMinusMemory (1.0 - m), memoryBefore (gain * feedback * m),
          previousInput (gain * feedback * (1.0 - m) * slope),
          quotientRest (softplustable::segmentsPerUnit * gain * feedback * (1.0 - m)),
          inverseStep (softplustable::segmentsPerUnit * gain * feedback * (1.0 - m) / (gain * gain))
    {
    }

    V memory, oneMinusMemory;
    V memoryBefore, previousInput; // weights of the memory before the last step and of the last input
    V quotientRest, inverseStep;   // and of the last quotient's parts, times the table's segments per unit
};

// The kernel's constants broadcast to the lane type, once per block.
template <typename V>
struct KernelConstants
{
    explicit KernelConstants (const IronDerivedConstants& k) noexcept
        : gain (k.tanhGain), inverseGainPerUnit (1.0 / k.tanhGain / softplustable::segmentsPerUnit),
          inverseGainSquared (k.inverseGainSquared), bias (k.bias), biasTanh (k.biasTanh), biasTanhOverGain (k.biasTanh / k.tanhGain),
          slope (k.slope), halfSlope (0.5 * k.slope), feedback (k.feedbackGain),
          memory1 (k.memory1), oneMinusMemory1 (1.0 - k.memory1), dc1 (k.dcPole1), oneMinusDc1 (1.0 - k.dcPole1),
          memory2 (k.memory2), oneMinusMemory2 (1.0 - k.memory2), dc2 (k.dcPole2), oneMinusDc2 (1.0 - k.dcPole2),
          memory4 (k.memory4), oneMinusMemory4 (1.0 - k.memory4), dc4 (k.dcPole4), oneMinusDc4 (1.0 - k.dcPole4),
          loop1 (k.tanhGain, k.feedbackGain, k.slope, k.memory1), loop2 (k.tanhGain, k.feedbackGain, k.slope, k.memory2),
          loop4 (k.tanhGain, k.feedbackGain, k.slope, k.memory4)
    {
    }

    V gain, inverseGainPerUnit, inverseGainSquared, bias, biasTanh, biasTanhOverGain, slope, halfSlope, feedback;
    V memory1, oneMinusMemory1, dc1, oneMinusDc1;
    V memory2, oneMinusMemory2, dc2, oneMinusDc2;
    V memory4, oneMinusMemory4, dc4, oneMinusDc4;
    LoopConstants<V> loop1, loop2, loop4;
};

// F(u) = log cosh(w) / g^2 - u t0 / g - slope u^2 / 2 with w = g (u + b), log cosh(w) written as
// |w| + log1p(e^(-2|w|)) - ln 2 so that it cannot overflow, and kept in two parts: the log1p term
// (the slow one) and the rest, which is ready long before it. The division by g^2 is a product
// with its reciprocal (exact for the shipped g = 1). The log1p term comes from the piecewise
// polynomials of SoftplusTable.h.
template <typename V>
struct IntegralParts
{
    V logTerm; // log1p(e^(-2|w|)), to be scaled by 1 / g^2
    V rest;    // (|w| - ln 2) / g^2 - u t0 / g - slope u^2 / 2

    V value (const KernelConstants<V>& k) const noexcept { return logTerm * k.inverseGainSquared + rest; }
};

// `w` is |g (u + b)|, `logTerm` log1p(e^(-2w)).
template <typename V>
MIROVEL_ALWAYS_INLINE IntegralParts<V> logCoshIntegralParts (V u, V w, V logTerm, const KernelConstants<V>& k) noexcept
{
    return { logTerm, ((w - V (ln2)) * k.inverseGainSquared - u * k.biasTanhOverGain) - k.halfSlope * u * u };
}

template <typename V>
MIROVEL_ALWAYS_INLINE V logCoshIntegralOf (V u, const KernelConstants<V>& k) noexcept
{
    const V w = lanes::abs ((u + k.bias) * k.gain);
    return logCoshIntegralParts (u, w, kernelmath::logOnePlusExpMinusTwice (w), k).value (k);
}

template <typename V>
V curveOf (V u, const KernelConstants<V>& k) noexcept
{
    return (kernelmath::tanh (k.gain * (u + k.bias)) - k.biasTanh) / k.gain - k.slope * u;
}

// The memories of the alias-suppressed nonlinearity. The last quotient is kept in its parts,
// logTerm x inverseStep / g^2 + quotientRest (inverseStep 0 where f was evaluated directly), so the
// next step can take the log term, the slow one, last.
template <typename V>
struct NonlinearityMemory
{
    V previousInput, previousIntegral, primed, memoryBefore, logTerm, inverseStep, quotientRest;
    kernelmath::detail::SoftplusRow<V> row {}; // the soft-plus table row of the last step, a guess for the next
};

// The alias-suppressed nonlinearity: (F(u) - F(u1)) / (u - u1), or f directly at the midpoint when
// the inputs are closer than 1e-6 and at u on the first sample, plus the linear part slope u.
// `w` is |g (u + b)|, `scaledW` the same times the soft-plus table's segments per unit.
template <typename V>
MIROVEL_ALWAYS_INLINE V nonlinearity (V u, V w, V scaledW, NonlinearityMemory<V>& m, const KernelConstants<V>& k) noexcept
{
    // Everything but the log1p term of F(u) is ready long before it, the reciprocal of the step
    // too: (F(u) - F(u1)) / (u - u1) = log1p term x (1 / (g^2 (u - u1))) + (rest - F(u1)) / (u - u1),
    // and the next step rebuilds its input from these parts, so that only one product and one sum
    // follow the log term on the loop's critical path.
    const V delta = u - m.previousInput;
    V inverseDelta = V (1.0) / delta;
    const auto parts = logCoshIntegralParts (u, w, kernelmath::detail::logOnePlusExpMinusTwiceGuessed (scaledW, m.row), k);
    const V integral = parts.value (k);
    V quotientRest = (parts.rest - m.previousIntegral) * inverseDelta;
    V y0 = parts.logTerm * (k.inverseGainSquared * inverseDelta) + quotientRest;

    const auto unprimed = lanes::lessThan (m.primed, V (0.5));
    const auto direct = lanes::either (unprimed, lanes::lessOrEqual (lanes::abs (delta), V (midpointThreshold)));
    if (lanes::any (direct)) [[unlikely]]
    {
        const V at = lanes::select (unprimed, u, V (0.5) * (u + m.previousInput));
        y0 = lanes::select (direct, curveOf (at, k), y0);
        inverseDelta = lanes::select (direct, V (0.0), inverseDelta); // the quotient's parts: 0 and y0
        quotientRest = lanes::select (direct, y0, quotientRest);
        m.primed = V (1.0);
    }

    m.previousInput = u;
    m.previousIntegral = integral;
    m.logTerm = parts.logTerm;
    m.inverseStep = inverseDelta;
    m.quotientRest = quotientRest;
    return k.slope * u + y0;
}

// One step of the nonlinear feedback loop: u = p + c7 N1, y = NL(u), N1 <- m N1 + (1 - m) y.
// The loop's critical path runs from one step's log term to the next step's, so g (u + b) is
// rebuilt from the last step's pieces, u = p + c7 (m N1' + (1 - m) (slope u1 + y0')) with N1' the
// memory before the last step and y0' = log term' x inverse step' / g^2 + rest': g (p + b) + g c7 m N1'
// + g c7 (1 - m) slope u1 + g c7 (1 - m) rest' and the log term's factor g c7 (1 - m) inverse step' / g^2 are
// ready early, and only one product and one sum follow the last log term (instead of five steps
// through the quotient, the memory and u). u is then read back from that same value, so that w
// and u agree to the last bit: the two parts of a quotient can be large and of opposite sign when
// the step is small, and u formed apart, through the memory, would differ from the rebuilt value
// by their rounding, which the next quotient divides by the small step. Either u is the formula's
// value up to rounding; the memory itself is updated as written.
template <typename V>
MIROVEL_ALWAYS_INLINE V feedbackNonlinearity (V p, V& memory, NonlinearityMemory<V>& m, const LoopConstants<V>& loop,
                                              const KernelConstants<V>& k) noexcept
{
    const V early = k.gain * (p + k.bias) + (loop.memoryBefore * m.memoryBefore + loop.previousInput * m.previousInput);
    // g (u + b) times the table's segments per unit (a power of two: the same rounding), which the
    // table lookup wants; u and |g (u + b)| are scaled back off the critical path.
    const V perUnit (softplustable::segmentsPerUnit);
    const V scaled = (early * perUnit + loop.quotientRest * m.quotientRest) + (loop.inverseStep * m.inverseStep) * m.logTerm;
    const V u = scaled * k.inverseGainPerUnit - k.bias;
    const V scaledW = lanes::abs (scaled);
    const V y = nonlinearity (u, scaledW * V (1.0 / softplustable::segmentsPerUnit), scaledW, m, k);
    m.memoryBefore = memory;
    memory = loop.memory * memory + loop.oneMinusMemory * y;
    return y;
}
} // namespace

IronDerivedConstants makeIronDerivedConstants (const std::array<float, 20>& c, double blockRate,
                                               double dcPoleAtBlockRate) noexcept
{
    IronDerivedConstants k;
    k.tanhGain = c[6];
    k.inverseGainSquared = 1.0 / (k.tanhGain * k.tanhGain);
    k.bias = c[5];
    k.biasTanh = kernelmath::tanh (k.tanhGain * k.bias);
    k.slope = 1.0 - k.biasTanh * k.biasTanh;
    k.feedbackGain = c[7];
    k.memory1 = c[8];
    k.memory2 = std::sqrt (static_cast<double> (c[8]));
    k.memory4 = std::pow (static_cast<double> (c[8]), 0.25);
    k.dcPole1 = dcPoleAtBlockRate;
    const double rate = blockRate > 0.0 ? blockRate : 44100.0;
    k.dcPole2 = std::exp (-125.66370614359172 / (2.0 * rate));
    k.dcPole4 = std::exp (-125.66370614359172 / (4.0 * rate));
    k.biasF = c[5];
    k.tanhGainF = c[6];
    k.feedbackGainF = c[7];
    k.memoryF = c[8];
    return k;
}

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
    fir31.setTaps (design);
    designKaiserFir (design, ironstage::innerTaps, ironstage::innerBeta);
    fir27.setTaps (design);
    designKaiserFir (design, ironstage::fourTimesTaps, ironstage::fourTimesBeta);
    fir15.setTaps (design);
    clearKernel();
}

void IronBank::designEmphasis (const std::array<float, 20>& c, double blockRate) noexcept
{
    if (! (blockRate > 0.0))
        return;

    const bool air = mode == airMode;
    const double frequency = std::min (static_cast<double> (air ? c[10] : c[12]), 0.49 * blockRate);
    preEmphasis = makeShelf (air, blockRate, frequency, c[11], gainFromDb (c[9]));
    deEmphasis = makeShelf (air, blockRate, frequency, c[11], gainFromDb (-c[9]));
}

void IronBank::designOutputShelves (const std::array<float, 20>& c, double hostRate) noexcept
{
    if (! (hostRate > 0.0))
        return;

    const auto highFrequency = static_cast<double> (std::min (c[16], static_cast<float> (hostRate) * c[17]));
    outputLowShelf = makeShelf (false, hostRate, std::min (static_cast<double> (c[13]), 0.49 * hostRate), c[14], gainFromDb (c[15]));
    outputHighShelf = makeShelf (true, hostRate, highFrequency, c[18], gainFromDb (c[19]));
}

void IronBank::clearFilters() noexcept
{
    tanhFeedback = { 0.0f, 0.0f };
    tanhDc = blockerInput = blockerOutput = {};
    preEmphasisState = deEmphasisState = outputLowShelfState = outputHighShelfState = {};
}

void IronBank::clearKernel() noexcept
{
    path2Memory = path2Dc = {};
    path2Nl = {};
    linearMemory = linearDc = {};
    stage = {};
    innerStage = {};
    fir31.reset();
    fir27.reset();
    fir15.reset();
    drivenDelay2x.reset();
    dryDelay2x.reset();
    residualDelay5.reset();
    innerResidualDelay8.reset();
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
        return finite ({ &s.linearMemory, &s.linearDc, &s.nonlinearMemory, &s.nonlinearDc, &s.nl.previousInput, &s.nl.previousIntegral,
                         &s.nl.memoryBefore, &s.nl.logTerm, &s.nl.inverseStep, &s.nl.quotientRest });
    };
    return std::isfinite (tanhFeedback[0]) && std::isfinite (tanhFeedback[1])
           && finite ({ &tanhDc, &blockerInput, &blockerOutput, &path2Memory, &path2Dc, &path2Nl.previousInput,
                        &path2Nl.previousIntegral, &path2Nl.memoryBefore, &path2Nl.logTerm, &path2Nl.inverseStep, &path2Nl.quotientRest, &linearMemory, &linearDc,
                        &preEmphasisState.s1, &preEmphasisState.s2, &deEmphasisState.s1, &deEmphasisState.s2,
                        &outputLowShelfState.s1, &outputLowShelfState.s2, &outputHighShelfState.s1, &outputHighShelfState.s2 })
           && stageFinite (stage) && stageFinite (innerStage)
           && fir31.isFinite() && fir27.isFinite() && fir15.isFinite()
           && drivenDelay2x.isFinite() && dryDelay2x.isFinite() && residualDelay5.isFinite() && innerResidualDelay8.isFinite()
           && drivenDelay4x.isFinite() && dryDelay4x.isFinite() && residualDelay4x.isFinite();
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
            : linearMemory (s.linearMemory.get<L>()), linearDc (s.linearDc.get<L>()),
              nonlinearMemory (s.nonlinearMemory.get<L>()), nonlinearDc (s.nonlinearDc.get<L>()),
              nl { s.nl.previousInput.get<L>(), s.nl.previousIntegral.get<L>(), s.nl.primed.get<L>(),
                   s.nl.memoryBefore.get<L>(), s.nl.logTerm.get<L>(), s.nl.inverseStep.get<L>(), s.nl.quotientRest.get<L>() }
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
        MIROVEL_ALWAYS_INLINE V process (V p, const LoopConstants<V>& loop, V dcPole, V oneMinusDcPole, const KernelConstants<V>& k) noexcept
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
        : preS1 (bank.preEmphasisState.s1.get<L>()), preS2 (bank.preEmphasisState.s2.get<L>()),
          deS1 (bank.deEmphasisState.s1.get<L>()), deS2 (bank.deEmphasisState.s2.get<L>())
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
void IronBank::runAntiderivative (float* const* samples, std::size_t n, float drive, float mix, const IronDerivedConstants& derived) noexcept
{
    using V = typename L::V;
    const KernelConstants<V> k (derived);
    const Biquad<V> pre (preEmphasis), de (deEmphasis);
    Registers<L> r (*this);
    V memory = path2Memory.get<L>(), dc = path2Dc.get<L>();
    NonlinearityMemory<V> nl { path2Nl.previousInput.get<L>(), path2Nl.previousIntegral.get<L>(), path2Nl.primed.get<L>(),
                               path2Nl.memoryBefore.get<L>(), path2Nl.logTerm.get<L>(), path2Nl.inverseStep.get<L>(),
                               path2Nl.quotientRest.get<L>() };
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
            L::storeOutput (samples, start + i, lanes::roundToFloat (lanes::roundToFloat (dryWeight * x) + lanes::roundToFloat (wetWeight * wet)));
        }
    }

    r.storeTo (*this);
    path2Memory.set<L> (memory);
    path2Dc.set<L> (dc);
    path2Nl.previousInput.set<L> (nl.previousInput);
    path2Nl.previousIntegral.set<L> (nl.previousIntegral);
    path2Nl.primed.set<L> (nl.primed);
    path2Nl.memoryBefore.set<L> (nl.memoryBefore);
    path2Nl.logTerm.set<L> (nl.logTerm);
    path2Nl.inverseStep.set<L> (nl.inverseStep);
    path2Nl.quotientRest.set<L> (nl.quotientRest);
}

template <typename L, IronPath path>
void IronBank::runResidual (float* const* samples, std::size_t n, float drive, float mix, const IronDerivedConstants& derived) noexcept
{
    using V = typename L::V;
    constexpr bool air2x = path == IronPath::residualAir2x;
    constexpr bool fourTimes = path == IronPath::residual4x;
    const KernelConstants<V> k (derived);
    const Biquad<V> pre (preEmphasis), de (deEmphasis);
    Registers<L> r (*this);
    typename Registers<L>::Stage loopStage (air2x ? innerStage : stage);
    const auto& loop = air2x ? k.loop4 : k.loop2;
    const V dcPole = air2x ? k.dc4 : k.dc2, oneMinusDcPole = air2x ? k.oneMinusDc4 : k.oneMinusDc2;
    auto& fir = [this]() -> auto& { if constexpr (fourTimes) return fir15; else return fir31; }();
    auto& drivenDelay = [this]() -> auto& { if constexpr (fourTimes) return drivenDelay4x; else return drivenDelay2x; }();
    auto& dryDelay = [this]() -> auto& { if constexpr (fourTimes) return dryDelay4x; else return dryDelay2x; }();
    V memory = linearMemory.get<L>(), dc = linearDc.get<L>();
    const V wetWeight (static_cast<double> (mix)), dryWeight (1.0 - static_cast<double> (mix));

    // The way up from the block rate for one chunk: the driven input, up-sampled (path 8: twice).
    struct Upstream
    {
        std::array<V, kernelChunk> driven;
        std::array<V, 2 * kernelChunk> atTwiceRate;
        std::array<V, air2x ? 4 * kernelChunk : 1> atFourTimesRate;
    };
    std::array<Upstream, 2> upstream; // the chunk whose loop runs, and the next one
    std::array<V, kernelChunk> drivenDelayed, dryDelayed;

    const auto driveSample = [&] (std::size_t index)
    {
        return lanes::floatProduct (pre.step (L::loadInput (samples, index), r.preS1, r.preS2), drive);
    };

    if (n > 0)
    {
        // The first chunk's way up in passes of its own; every later chunk's runs inside the loop
        // of the chunk before it.
        auto& first = upstream[0];
        const std::size_t count = std::min (kernelChunk, n);
        for (std::size_t i = 0; i < count; ++i)
            first.driven[i] = driveSample (i);
        fir.template upChunk<L> (first.driven.data(), first.atTwiceRate.data(), count);
        if constexpr (air2x)
            fir27.upChunk<L> (first.atTwiceRate.data(), first.atFourTimesRate.data(), 2 * count);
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
        // stage at 2R, or at 4R inside a second half-band pair for path 8; its delay; the way down
        // to R; the linear branch, de-emphasis and mix) and the next chunk's way up alongside. The
        // loop waits on itself; the other work does not depend on its next steps and fills the time
        // it waits.
        const auto chunkCount = static_cast<std::ptrdiff_t> (count);
        const auto nextChunkCount = static_cast<std::ptrdiff_t> (nextCount);
        for (std::ptrdiff_t i = 0; i < chunkCount; ++i)
        {
            if (i < nextChunkCount)
            {
                const V driven = driveSample (nextStart + static_cast<std::size_t> (i));
                next.driven.data()[i] = driven;
                fir.template putUpInput<L> (i, driven);
                V* twice = next.atTwiceRate.data() + 2 * i;
                fir.template upOutput<L> (i, twice);
                if constexpr (air2x)
                {
                    fir27.putUpInput<L> (2 * i, twice[0]);
                    fir27.putUpInput<L> (2 * i + 1, twice[1]);
                    fir27.upOutput<L> (2 * i, next.atFourTimesRate.data() + 4 * i);
                    fir27.upOutput<L> (2 * i + 1, next.atFourTimesRate.data() + 4 * i + 2);
                }
            }

            if constexpr (air2x)
            {
                for (std::ptrdiff_t j = 2 * i; j < 2 * i + 2; ++j)
                {
                    for (std::ptrdiff_t m = 2 * j; m < 2 * j + 2; ++m)
                    {
                        const V residual = loopStage.process (current.atFourTimesRate.data()[m], loop, dcPole, oneMinusDcPole, k);
                        fir27.putDownInput<L> (m, innerResidualDelay8.step<L> (m, residual));
                    }
                    fir.template putDownInput<L> (j, fir27.downOutput<L> (j));
                }
            }
            else
            {
                auto& residualDelay = [this]() -> auto& { if constexpr (fourTimes) return residualDelay4x; else return residualDelay5; }();
                for (std::ptrdiff_t m = 2 * i; m < 2 * i + 2; ++m)
                {
                    const V residual = loopStage.process (current.atTwiceRate.data()[m], loop, dcPole, oneMinusDcPole, k);
                    fir.template putDownInput<L> (m, residualDelay.template step<L> (m, residual));
                }
            }
            const V residualAtR = fir.template downOutput<L> (i);

            // The tangent-line (linear) part of the loop, at the block rate.
            const V lin = k.slope * (drivenDelayed.data()[i] + k.feedback * memory);
            memory = k.oneMinusMemory1 * lin + k.memory1 * memory;
            dc = k.dc1 * dc + k.oneMinusDc1 * lin;

            const V wet = de.step ((lin - dc) + residualAtR, r.deS1, r.deS2);
            L::storeOutput (samples, start + static_cast<std::size_t> (i), dryWeight * dryDelayed.data()[i] + wetWeight * wet);
        }

        if constexpr (air2x)
        {
            innerResidualDelay8.endPass<L> (4 * count);
            fir27.endDownPass<L> (2 * count);
        }
        else if constexpr (fourTimes)
        {
            residualDelay4x.endPass<L> (2 * count);
        }
        else
        {
            residualDelay5.endPass<L> (2 * count);
        }
        fir.template endDownPass<L> (count);

        if (nextCount > 0)
        {
            fir.template endUpPass<L> (nextCount);
            if constexpr (air2x)
                fir27.endUpPass<L> (2 * nextCount);
        }
    }

    r.storeTo (*this);
    loopStage.storeTo (air2x ? innerStage : stage);
    linearMemory.set<L> (memory);
    linearDc.set<L> (dc);
}

void IronBank::runTanhStage (float* samples, std::size_t n, int channel, float drive, float mix, const IronDerivedConstants& k) noexcept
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

void IronBank::processOutputStage (const juce::dsp::AudioBlock<float>& block, double makeup, double dcCoefficient) noexcept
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
