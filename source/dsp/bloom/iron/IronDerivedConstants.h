#pragma once

#include <array>

#include "dsp/bloom/iron/IronConstants.h"

// Values of the Iron kernel that follow from its constants and the rate R of the block it gets.
// Made by makeIronDerivedConstants whenever the oversampling factor changes.
struct IronDerivedConstants
{
    double tanhGain = 1.0;           // g
    double inverseGainSquared = 1.0; // 1 / g^2
    double bias = 0.0;               // b
    double biasTanh = 0.0;           // t0 = tanh(g b), by the kernels' own tanh so that f(0) is exactly 0
    double slope = 1.0;              // 1 - t0^2: the tanh curve's slope at the bias point
    double feedbackGain = 0.0;
    double memory1 = 0.0; // feedback one-pole per sample at R
    double memory2 = 0.0; // the same time constant at 2R
    double memory4 = 0.0; // and at 4R
    double dcPole1 = 0.0; // 20 Hz DC trackers at R, 2R and 4R
    double dcPole2 = 0.0;
    double dcPole4 = 0.0;

    // The constants as the single-precision tanh stage (path 0) uses them.
    float biasF = 0.0f, tanhGainF = 1.0f, feedbackGainF = 0.0f, memoryF = 0.0f;
};

// `constants` are the 20 Iron constants; `blockRate` is R; `dcPoleAtBlockRate` the 20 Hz
// one-pole coefficient at R computed by the engine in single precision.
IronDerivedConstants makeIronDerivedConstants (const std::array<float, ironConstants::count>& constants,
                                               double blockRate, double dcPoleAtBlockRate) noexcept;
