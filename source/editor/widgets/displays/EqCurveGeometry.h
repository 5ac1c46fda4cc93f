#pragma once

// Where the EQ curve display draws: a plot inset 28 px from the left and 12 px from the top,
// 40 px narrower and lower than the component, with a logarithmic 20 Hz .. 20 kHz axis, a
// ±12 dB curve scale and a -60..0 dB spectrum scale. All arithmetic is single precision.
struct EqCurveGeometry
{
    static constexpr float plotLeft = 28.0f;
    static constexpr float plotTop = 12.0f;
    static constexpr float lowestHz = 20.0f;
    static constexpr float highestHz = 20000.0f;
    static constexpr float curveRangeDb = 12.0f;     // the curve's scale is ±12 dB
    static constexpr float spectrumFloorDb = -60.0f; // the spectrum's scale is -60..0 dB

    float plotWidth = 0.0f;
    float plotHeight = 0.0f;

    // The plot of a component of the given size: w - 40 by h - 40 px, never below 0.
    static EqCurveGeometry forSize (float width, float height) noexcept;

    // A plot of no width or height has no axis to map onto: nothing is drawn on it and no
    // handle can be taken.
    bool hasPlot() const noexcept { return plotWidth > 0.0f && plotHeight > 0.0f; }

    float right() const noexcept { return plotLeft + plotWidth; }
    float bottom() const noexcept { return plotTop + plotHeight; }
    float centre() const noexcept { return plotTop + plotHeight * 0.5f; }

    // Frequency to x on the logarithmic axis; frequencies outside the axis sit at its ends.
    float xForFrequency (float frequencyHz) const noexcept;

    // x to frequency, clamped to the axis (20 Hz without a plot width).
    float frequencyForX (float x) const noexcept;

    // A curve level (clamped to ±12 dB) to y: +12 dB at the top, -12 dB at the bottom.
    float yForCurveDb (float db) const noexcept;

    // A spectrum level to y: 0 dB at the top, -60 dB and below at the bottom.
    float yForSpectrumDb (float db) const noexcept;
};

// The spectrum bin (0..1023 of a 2048-point transform) that shows a frequency, given the Nyquist
// frequency of the signal (values below 1 Hz count as 1 Hz).
int spectrumBinFor (float frequencyHz, float nyquistHz) noexcept;

// std::clamp with NaN at the low end, so positions derived from broken values stay on the plot.
float clampOrLow (float value, float low, float high) noexcept;
