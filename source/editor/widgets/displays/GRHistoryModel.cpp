/*
 * Implements the history model, its layout geometry and the readout text. read loads the meter's
 * reduction and level pair together, and clean turns it into dB values with NaN and tiny values
 * removed. push shifts both arrays one place and appends the reading. It reports whether anything
 * drawn changed. GRHistoryLayout::forSize derives the panel, strip, footer and plot rectangles,
 * and the y and x functions map dB values and point indexes into that plot.
 */
#include "editor/widgets/displays/GRHistoryModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Readings at or below this print as "GR 0.0 dB" in the dim colour.
constexpr float readoutThresholdDb = 0.05f;
constexpr float labelColumnWidth = 22.0f;
constexpr float maxBandHeight = 16.0f; // top strip and footer

// std::clamp with NaN at the low end.
float clampOrLow (float value, float low, float high) noexcept
{
    // Comparisons with NaN are false, so clampOrLow(NaN, 0, 1) returns 0 and a NaN point lands on
    // the plot's bottom.
    return value > low ? (value < high ? value : high) : low;
}
} // namespace

GRHistory::GRHistory() noexcept
{
    // This is the same flat state that read returns without a meter state, so a null state never
    // moves the history.
    grHistory.fill (0.0f);
    levelHistory.fill (floorDb);
}

GRHistory::Reading GRHistory::clean (float reductionDb, float levelLinear) noexcept
{
    Reading reading;
    // For example, -3, 0.0005 and NaN all become 0; 6.2 stays 6.2.
    reading.reductionDb = std::isfinite (reductionDb) && reductionDb >= smallestReductionDb ? reductionDb : 0.0f;
    // For example, 0.5 gives about -6.02 dB; 0.001 gives -60, raised to -40; 0, negative values
    // and NaN (not > 0) give -40.
    reading.levelDb = levelLinear > 0.0f ? std::max (20.0f * std::log10 (levelLinear), floorDb) : floorDb;
    return reading;
}

GRHistory::Reading GRHistory::read (const MeterState* state) noexcept
{
    if (state == nullptr)
        return {};

    // Reduction and level of the same block, loaded as one unit.
    const auto pair = state->historyGrLevel.load();
    return clean (pair.left, pair.right);
}

bool GRHistory::push (const Reading& reading) noexcept
{
    bool moved = false;

    // Shifting changes the drawing only if some neighbouring pair differs; the copy still runs
    // every time.
    for (size_t i = 0; i + 1 < grHistory.size(); ++i)
    {
        moved = moved || grHistory[i] != grHistory[i + 1] || levelHistory[i] != levelHistory[i + 1];
        grHistory[i] = grHistory[i + 1];
        levelHistory[i] = levelHistory[i + 1];
    }

    // After the loop, back() still holds the previous newest value, so this compares the new
    // reading with it.
    const bool newestChanged = reading.reductionDb != grHistory.back() || reading.levelDb != levelHistory.back();
    grHistory.back() = reading.reductionDb;
    levelHistory.back() = reading.levelDb;
    return moved || newestChanged;
}

GRHistoryLayout GRHistoryLayout::forSize (float width, float height) noexcept
{
    GRHistoryLayout l;
    // For example, 200 x 120 gives an inner box of 190 x 110, a strip of 11, a footer of 11.88 at
    // y 103.12, and a plot at x 27, 168 wide, from y 18, 83.12 tall.
    l.panelWidth = std::max (0.0f, width - 4.0f);
    l.panelHeight = std::max (0.0f, height - 4.0f);
    l.innerWidth = std::max (0.0f, l.panelWidth - 6.0f);
    l.innerHeight = std::max (0.0f, l.panelHeight - 6.0f);

    l.stripHeight = std::min (l.innerHeight, std::min (0.1f * l.innerHeight, maxBandHeight));
    const float rest = l.innerHeight - l.stripHeight;
    l.footerHeight = std::min (rest, std::min (0.12f * rest, maxBandHeight));
    l.footerY = innerTop + l.innerHeight - l.footerHeight;

    l.labelWidth = std::min (l.innerWidth, labelColumnWidth);
    l.plotLeft = l.labelWidth + innerLeft;
    l.plotWidth = std::max (0.0f, l.innerWidth - l.labelWidth);
    // This is innerTop 5 plus a 2 px gap below the strip.
    l.plotTop = l.stripHeight + 7.0f;
    l.plotHeight = std::max (0.0f, rest - l.footerHeight - 4.0f);
    return l;
}

float GRHistoryLayout::yForLevel (float db) const noexcept
{
    // For example, -40 dB maps to 0 (the bottom), -20 dB to halfway, and 0 dB to the top.
    return plotBottom() - clampOrLow ((db - GRHistory::floorDb) / -GRHistory::floorDb, 0.0f, 1.0f) * plotHeight;
}

float GRHistoryLayout::yForReduction (float reductionDb) const noexcept
{
    // For example, 0 dB maps to the top, 10 dB to 3/4 of the height, and 40 dB or more to the
    // bottom.
    return plotBottom()
           - clampOrLow ((-GRHistory::floorDb - reductionDb) / -GRHistory::floorDb, 0.0f, 1.0f) * plotHeight;
}

float GRHistoryLayout::xForPoint (int index) const noexcept
{
    // Index 0 sits on plotLeft and index length - 1 (89) on plotRight.
    return plotLeft + static_cast<float> (index) * plotWidth / static_cast<float> (GRHistory::length - 1);
}

bool grReadoutShowsReduction (float reductionDb) noexcept
{
    return reductionDb > readoutThresholdDb;
}

juce::String grReadoutText (float reductionDb)
{
    if (grReadoutShowsReduction (reductionDb))
        return "GR -" + juce::String (reductionDb, 1) + " dB";

    return "GR 0.0 dB";
}
