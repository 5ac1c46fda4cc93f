#pragma once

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

    // stWidth in percent and monoMakerHz as the parameters hold them.
    void setParameters (float widthPercent, float monoMakerHz) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

private:
    void updateCoefficient() noexcept;
};
