#pragma once

#include <cmath>

// Stereo width and mono maker on the mid/side signal of channels 0 and 1. The side signal is
// scaled by the width (0..2); the mono maker removes the side signal below its corner with a
// one-pole low-pass that runs whether the mono maker is on or not, so turning it on is smooth.
struct StereoWidth
{
    static constexpr float monoMakerOffAtOrBelowHz = 20.5f;

    double sampleRate = 44100.0;
    float width = 1.0f;
    float monoFreq = 120.0f;
    bool monoOn = false;
    float monoCoef = 0.0f;
    float monoState = 0.0f;

    // Takes the rate and clears the side low-pass; keeps the corner of the last block.
    void prepare (double newSampleRate) noexcept;

    // The side gain (0..2, 1 = unchanged; the block driver converts the percent parameter) and
    // the mono maker's corner in Hz.
    void setParameters (float widthFactor, float monoMakerHz) noexcept;

    // The stage's settings for one block and its step on one sample pair, for this stage's own
    // loop and for passes that run it inside a loop of their own.
    struct Step
    {
        float sideGain;
        float coef;
        float oneMinusCoef;
        bool monoOn;

        // The pair becomes mid + side and mid - side; `state` is the side low-pass.
        void apply (float& left, float& right, float& state) const noexcept
        {
            const float mid = (left + right) * 0.5f;
            float side = (left - right) * 0.5f * sideGain;
            state = state * coef + oneMinusCoef * side;
            if (monoOn)
                side -= state;

            left = mid + side;
            right = mid - side;
        }
    };

    Step stepForBlock() const noexcept { return { width, monoCoef, 1.0f - monoCoef, monoOn }; }

    // Takes the side low-pass's state after a block; a non-finite one is cleared.
    void keepState (float state) noexcept { monoState = std::isfinite (state) ? state : 0.0f; }

    void process (float* left, float* right, int numSamples) noexcept;

private:
    void updateCoefficient() noexcept;
};
