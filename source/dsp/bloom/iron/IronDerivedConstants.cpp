/*
 * Builds the Iron kernel's derived values from its 20 constants and the block rate R. It computes
 * the tanh gain and bias terms, rescales the feedback memory to 2R and 4R, and derives the DC
 * tracker poles, with single-precision copies for the tanh stage.
 */
#include "dsp/bloom/iron/IronDerivedConstants.h"

#include <cmath>

#include "dsp/lanes/KernelMath.h"

IronDerivedConstants makeIronDerivedConstants (const std::array<float, ironConstants::count>& constants,
                                               double blockRate, double dcPoleAtBlockRate) noexcept
{
    const IronConstants c (constants);
    IronDerivedConstants k;
    k.tanhGain = c.tanhGain();
    k.inverseGainSquared = 1.0 / (k.tanhGain * k.tanhGain);
    k.bias = c.bias();
    k.biasTanh = kernelmath::tanh (k.tanhGain * k.bias);
    k.slope = 1.0 - k.biasTanh * k.biasTanh;
    k.feedbackGain = c.feedbackGain();
    // The memory's time constant at R, kept at 2R and 4R: m2 = m1^(1/2), m4 = m1^(1/4).
    k.memory1 = c.feedbackMemory();
    // For example, m1 = 0.98 gives m2 ≈ 0.98995 and m4 ≈ 0.99496, so two steps at 2R decay as much
    // as one at R.
    k.memory2 = std::sqrt (static_cast<double> (c.feedbackMemory()));
    k.memory4 = std::pow (static_cast<double> (c.feedbackMemory()), 0.25);
    k.dcPole1 = dcPoleAtBlockRate;
    // A non-positive rate falls back to 44100 Hz so the poles stay finite; at R = 48000, dcPole2 =
    // exp(-125.66 / 96000) ≈ 0.99869.
    const double rate = blockRate > 0.0 ? blockRate : 44100.0;
    k.dcPole2 = std::exp (-ironConstants::dcTrackerOmega / (2.0 * rate));
    k.dcPole4 = std::exp (-ironConstants::dcTrackerOmega / (4.0 * rate));
    k.biasF = c.bias();
    k.tanhGainF = c.tanhGain();
    k.feedbackGainF = c.feedbackGain();
    k.memoryF = c.feedbackMemory();
    return k;
}
