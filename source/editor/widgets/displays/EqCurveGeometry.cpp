/*
 * Converts between the EQ display's pixel positions and what they show. forSize shrinks a
 * component size to the plot. The x and y functions map frequencies and dB levels onto the
 * logarithmic axis and the two level scales. spectrumBinFor picks the transform bin that shows a
 * frequency.
 */
#include "editor/widgets/displays/EqCurveGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Equals the display's spectrumBins (fftSize / 2); the two must stay equal.
constexpr int spectrumBins = 1024;

// The plot extent inside a component extent: the panel inset (8 px), the label band (16 px) and
// the margin (16 px) are taken off in turn, each time never below zero, so any usable size gives
// extent - 40.
float plotExtent (float extent) noexcept
{
    const float inPanel = std::max (0.0f, extent - 8.0f);
    const float besideLabels = std::max (0.0f, inPanel - 16.0f);
    return std::max (0.0f, besideLabels - 16.0f);
}
} // namespace

float clampOrLow (float value, float low, float high) noexcept
{
    return value > low ? (value < high ? value : high) : low;
}

EqCurveGeometry EqCurveGeometry::forSize (float width, float height) noexcept
{
    EqCurveGeometry geometry;
    geometry.plotWidth = plotExtent (width);
    geometry.plotHeight = plotExtent (height);
    return geometry;
}

float EqCurveGeometry::xForFrequency (float frequencyHz) const noexcept
{
    // ln(1000) ≈ 6.91; 632 Hz gives ln(31.6) / 6.91 ≈ 0.5, the middle of the plot.
    const float axisLength = std::log (highestHz / lowestHz);
    return plotLeft + plotWidth * clampOrLow (std::log (frequencyHz / lowestHz) / axisLength, 0.0f, 1.0f);
}

float EqCurveGeometry::frequencyForX (float x) const noexcept
{
    // The zero-width check keeps the division from producing NaN or infinity.
    const float position = plotWidth > 0.0f ? clampOrLow ((x - plotLeft) / plotWidth, 0.0f, 1.0f) : 0.0f;
    return lowestHz * std::pow (highestHz / lowestHz, position);
}

float EqCurveGeometry::yForCurveDb (float db) const noexcept
{
    return centre() - (clampOrLow (db, -curveRangeDb, curveRangeDb) / curveRangeDb) * plotHeight * 0.5f;
}

float EqCurveGeometry::yForSpectrumDb (float db) const noexcept
{
    // -30 dB gives (30 / 60) of the height above the bottom, i.e. halfway up.
    const float y = bottom() - (db - spectrumFloorDb) / -spectrumFloorDb * plotHeight;
    return std::isnan (y) ? bottom() : std::clamp (y, plotTop, bottom());
}

int spectrumBinFor (float frequencyHz, float nyquistHz) noexcept
{
    const float position = frequencyHz / std::max (1.0f, nyquistHz) * static_cast<float> (spectrumBins);

    // Written negated so NaN, zero and negative positions all give bin 0.
    if (! (position > 0.0f))
        return 0;

    // 1 kHz at a 24 kHz Nyquist gives 42.7, so bin 42.
    return position < static_cast<float> (spectrumBins - 1) ? static_cast<int> (position) : spectrumBins - 1;
}
