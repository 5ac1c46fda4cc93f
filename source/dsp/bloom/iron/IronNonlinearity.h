#pragma once

#include "dsp/bloom/iron/IronDerivedConstants.h"
#include "dsp/lanes/DoublePair.h"
#include "dsp/lanes/KernelMath.h"

// The Iron kernel's nonlinearity for the alias-suppressed paths, written once for `double` and
// `DoublePair` (V): the biased tanh around its tangent at the bias point, its antiderivative, the
// first-order antiderivative quotient with its memories, and one step of the feedback loop around
// it; with the kernel's constants broadcast to V.
namespace ironkernel
{
// Inputs closer than this take f at their midpoint instead of the quotient.
inline constexpr double midpointThreshold = 1.0e-6;

// The feedback loop's constants at one rate, with m its memory coefficient: m and 1 - m, and the
// products that rebuild g (u + b) from the last step (see feedbackNonlinearity).
template <typename V>
struct LoopConstants
{
    LoopConstants (double gain, double feedback, double slope, double m) noexcept
        : memory (m),
          oneMinusMemory (1.0 - m),
          memoryBefore (gain * feedback * m),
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
        : gain (k.tanhGain),
          inverseGainPerUnit (1.0 / k.tanhGain / softplustable::segmentsPerUnit),
          inverseGainSquared (k.inverseGainSquared),
          bias (k.bias),
          biasTanh (k.biasTanh),
          biasTanhOverGain (k.biasTanh / k.tanhGain),
          slope (k.slope),
          halfSlope (0.5 * k.slope),
          feedback (k.feedbackGain),
          memory1 (k.memory1),
          oneMinusMemory1 (1.0 - k.memory1),
          dc1 (k.dcPole1),
          oneMinusDc1 (1.0 - k.dcPole1),
          memory2 (k.memory2),
          oneMinusMemory2 (1.0 - k.memory2),
          dc2 (k.dcPole2),
          oneMinusDc2 (1.0 - k.dcPole2),
          memory4 (k.memory4),
          oneMinusMemory4 (1.0 - k.memory4),
          dc4 (k.dcPole4),
          oneMinusDc4 (1.0 - k.dcPole4),
          loop1 (k.tanhGain, k.feedbackGain, k.slope, k.memory1),
          loop2 (k.tanhGain, k.feedbackGain, k.slope, k.memory2),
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
    return { logTerm,
             ((w - V (kernelmath::ln2)) * k.inverseGainSquared - u * k.biasTanhOverGain) - k.halfSlope * u * u };
}

template <typename V>
MIROVEL_ALWAYS_INLINE V logCoshIntegralOf (V u, const KernelConstants<V>& k) noexcept
{
    const V w = lanes::abs ((u + k.bias) * k.gain);
    return logCoshIntegralParts (u, w, kernelmath::logOnePlusExpMinusTwice (w), k).value (k);
}

// f itself, for the first sample and the midpoint (rare, so not forced inline). Static: with the
// body local to the file the compiler knows which registers a call clobbers (-fipa-ra), and the
// loop around the call keeps its values in registers.
template <typename V>
static V curveOf (V u, const KernelConstants<V>& k) noexcept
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
MIROVEL_ALWAYS_INLINE V nonlinearity (V u, V w, V scaledW, NonlinearityMemory<V>& m,
                                      const KernelConstants<V>& k) noexcept
{
    // Everything but the log1p term of F(u) is ready long before it, the reciprocal of the step
    // too: (F(u) - F(u1)) / (u - u1) = log1p term x (1 / (g^2 (u - u1))) + (rest - F(u1)) / (u - u1),
    // and the next step rebuilds its input from these parts, so that only one product and one sum
    // follow the log term on the loop's critical path.
    const V delta = u - m.previousInput;
    V inverseDelta = V (1.0) / delta;
    const auto parts = logCoshIntegralParts (u, w, kernelmath::detail::logOnePlusExpMinusTwiceGuessed (scaledW, m.row),
                                             k);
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
    const V scaled = (early * perUnit + loop.quotientRest * m.quotientRest)
                     + (loop.inverseStep * m.inverseStep) * m.logTerm;
    const V u = scaled * k.inverseGainPerUnit - k.bias;
    const V scaledW = lanes::abs (scaled);
    const V y = nonlinearity (u, scaledW * V (1.0 / softplustable::segmentsPerUnit), scaledW, m, k);
    m.memoryBefore = memory;
    memory = loop.memory * memory + loop.oneMinusMemory * y;
    return y;
}
} // namespace ironkernel
