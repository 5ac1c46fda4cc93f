/*
 * Runs the width and mono-maker stage one block at a time. prepare and setParameters set the rate,
 * width and corner, and recompute the side low-pass coefficient. process builds one Step for the
 * block, applies it to each sample pair, and stores the filter state back.
 */
#include "dsp/StereoWidth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void StereoWidth::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateCoefficient();
    monoState = 0.0f;
}

void StereoWidth::setParameters (float widthFactor, float monoMakerHz) noexcept
{
    width = std::clamp (widthFactor, 0.0f, 2.0f);
    monoOn = monoMakerHz > monoMakerOffAtOrBelowHz;
    monoFreq = std::min (monoMakerHz, 0.49f * static_cast<float> (sampleRate));
    updateCoefficient();
}

void StereoWidth::updateCoefficient() noexcept
{
    // The coefficient is exp(-2 pi f / r) with the corner held to 20..2000 Hz; a non-positive rate
    // keeps the previous coefficient.
    if (sampleRate > 0.0)
        monoCoef = static_cast<float> (std::exp (static_cast<double> (std::clamp (monoFreq, 20.0f, 2000.0f)) * -2.0
                                                 * std::numbers::pi / sampleRate));
}

void StereoWidth::process (float* left, float* right, int numSamples) noexcept
{
    const auto step = stepForBlock();
    float state = monoState;

    for (int i = 0; i < numSamples; ++i)
        step.apply (left[i], right[i], state);

    keepState (state);
}
