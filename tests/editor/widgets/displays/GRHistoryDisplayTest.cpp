/*
 * Tests the gain-reduction history display and the helpers it uses. GRHistory::clean turns raw
 * meter readings into bounded decibel values. Those values fill fixed-length reduction and level
 * histories, and GRHistoryLayout maps them onto a 40 dB plot. The readout helpers format the
 * newest reduction and decide whether it counts as reduction. refresh pulls the latest meter
 * values from the shared MeterState and reports whether a repaint is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "editor/widgets/displays/DisplayPanel.h"
#include "editor/widgets/displays/DisplayTestTools.h"
#include "editor/widgets/displays/GRHistoryDisplay.h"

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A display at the channel page's size fed `ticks` times with the same meter values.
struct Fed
{
    // Stores the values once, then calls refresh ticks times, so every tick reads the same pair.
    Fed (float reductionDb, float levelLinear, int ticks, int width = 356, int height = 252)
    {
        display.setSize (width, height);
        meters->historyGrLevel.store (reductionDb, levelLinear);
        for (int i = 0; i < ticks; ++i)
            display.refresh();
    }

    // Declared before display, so it is constructed first and the display gets a live MeterState.
    std::shared_ptr<MeterState> meters = std::make_shared<MeterState>();
    GRHistoryDisplay display { meters };
};
} // namespace

TEST (GRHistoryDisplay, MeterValuesAreCleanedBeforeTheyEnterTheHistory)
{
    const struct
    {
        float reduction, level;
        float reductionDb, levelDb;
    } cases[] = {
        { 6.0f, 1.0f, 6.0f, 0.0f },        { 0.04f, 0.1f, 0.04f, -20.0f },     { 0.001f, 0.01f, 0.001f, -40.0f },
        { 0.0005f, 0.001f, 0.0f, -40.0f }, { -3.0f, 0.0f, 0.0f, -40.0f },      { notANumber, notANumber, 0.0f, -40.0f },
        { infinity, -1.0f, 0.0f, -40.0f }, { -infinity, 2.0f, 0.0f, 6.0206f },
    };

    for (const auto& c : cases)
    {
        const auto reading = GRHistory::clean (c.reduction, c.level);
        EXPECT_EQ (reading.reductionDb, c.reductionDb) << c.reduction;
        EXPECT_NEAR (reading.levelDb, c.levelDb, 1.0e-4f) << c.level;
    }

    const auto none = GRHistory::read (nullptr);
    EXPECT_EQ (none.reductionDb, 0.0f);
    EXPECT_EQ (none.levelDb, -40.0f);
}

// The cut-off is strict, so 0.05 is not reduction but 0.06 is; it is shown rounded to one decimal
// as -0.1.
TEST (GRHistoryDisplay, ReadoutShowsReductionsAboveFiveHundredthsOfADecibel)
{
    const struct
    {
        float reduction;
        const char* text;
        bool red;
    } cases[] = {
        { 6.0f, "GR -6.0 dB", true },  { 12.345f, "GR -12.3 dB", true }, { 0.06f, "GR -0.1 dB", true },
        { 0.05f, "GR 0.0 dB", false }, { 0.04f, "GR 0.0 dB", false },    { 0.0f, "GR 0.0 dB", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (grReadoutText (c.reduction), juce::String (c.text)) << c.reduction;
        EXPECT_EQ (grReadoutShowsReduction (c.reduction), c.red) << c.reduction;
    }
}

TEST (GRHistoryDisplay, SteadySixDecibelsFillsTheHistoryAndTheReadout)
{
    Fed fed (6.0f, 0.1f, GRHistory::length);
    const auto& history = fed.display.getHistory();

    for (int i = 0; i < GRHistory::length; ++i)
    {
        EXPECT_EQ (history.grHistory[static_cast<size_t> (i)], 6.0f) << i;
        EXPECT_NEAR (history.levelHistory[static_cast<size_t> (i)], -20.0f, 1.0e-4f) << i;
    }
    EXPECT_EQ (grReadoutText (history.newestReductionDb()), "GR -6.0 dB");

    // Three ticks of 0.04 dB keep the raw value in the history, while the readout still shows 0.0.
    Fed small (0.04f, 0.1f, 3);
    EXPECT_EQ (small.display.getHistory().newestReductionDb(), 0.04f);
    EXPECT_EQ (grReadoutText (small.display.getHistory().newestReductionDb()), "GR 0.0 dB");
}

// The red fill hangs from the top of the plot down to the reduction: against the same history
// without reduction, the pixels above the -6 dB line differ and those below are the same.
TEST (GRHistoryDisplay, SteadyReductionPaintsAFlatBandFromTheTopToItsLevel)
{
    Fed reduced (6.0f, 0.1f, GRHistory::length);
    Fed unreduced (0.0f, 0.1f, GRHistory::length);
    const auto withBand = displaytest::render (reduced.display);
    const auto without = displaytest::render (unreduced.display);

    const auto layout = GRHistoryLayout::forSize (356.0f, 252.0f);
    const float bandBottom = layout.yForReduction (6.0f);

    // Three columns across the plot are checked; a few pixels next to the top edge and the band's
    // lower edge are left out of both comparisons.
    for (const float fraction : { 0.1f, 0.5f, 0.9f })
    {
        const int x = static_cast<int> (layout.plotLeft + fraction * layout.plotWidth);

        for (int y = static_cast<int> (layout.plotTop) + 2; y < static_cast<int> (bandBottom) - 1; ++y)
            EXPECT_NE (withBand.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;

        for (int y = static_cast<int> (bandBottom) + 2; y < static_cast<int> (layout.plotBottom()); ++y)
            EXPECT_EQ (withBand.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;
    }
}

// Levels and reductions share one scale, so 10 dB of reduction lands where -10 dB of level does.
// Values beyond 40 dB clamp to the bottom line.
TEST (GRHistoryDisplay, LevelsAndReductionsMapOntoTheFortyDecibelGrid)
{
    const auto layout = GRHistoryLayout::forSize (356.0f, 252.0f);

    EXPECT_EQ (layout.yForLevel (0.0f), layout.plotTop);
    EXPECT_EQ (layout.yForLevel (-40.0f), layout.plotBottom());
    EXPECT_EQ (layout.yForLevel (-100.0f), layout.plotBottom());
    EXPECT_EQ (layout.yForReduction (0.0f), layout.plotTop);
    EXPECT_EQ (layout.yForReduction (55.0f), layout.plotBottom());
    EXPECT_FLOAT_EQ (layout.yForReduction (10.0f), layout.yForLevel (-10.0f));
    EXPECT_EQ (layout.xForPoint (GRHistory::length - 1), layout.plotRight());
    EXPECT_EQ (layout.xForPoint (0), layout.plotLeft);

    // Silence sits on the bottom line.
    Fed silent (0.0f, 0.0f, 5);
    EXPECT_EQ (silent.display.getHistory().levelHistory.back(), -40.0f);
}

// A silent history never asks for a repaint. A single 8 dB spike keeps refresh returning true for
// GRHistory::length more ticks, until it has left the history.
TEST (GRHistoryDisplay, SingleSpikeRepaintsUntilItHasScrolledOutAndSilenceNever)
{
    Fed silent (0.0f, 0.0f, 0);
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE (silent.display.refresh()) << "tick " << i;

    Fed spike (0.0f, 0.0f, 0);
    spike.meters->historyGrLevel.store (8.0f, 0.0f);
    EXPECT_TRUE (spike.display.refresh()) << "the spike arrives";
    spike.meters->historyGrLevel.store (0.0f, 0.0f);

    // 89 moves across the plot, then one more to take it off the left edge.
    for (int i = 0; i < GRHistory::length; ++i)
        EXPECT_TRUE (spike.display.refresh()) << "tick " << i;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE (spike.display.refresh()) << "tick " << i;
}

// A 20-pixel width leaves no room for the plot, so the labels take the whole inner width. Every
// size, zero included, must still render a valid image from NaN and infinite readings.
TEST (GRHistoryDisplay, NarrowPanelHasNoPlotButStillPaints)
{
    const auto narrow = GRHistoryLayout::forSize (20.0f, 100.0f);
    EXPECT_EQ (narrow.plotWidth, 0.0f);
    EXPECT_EQ (narrow.labelWidth, narrow.innerWidth);

    for (const auto& [width, height] :
         { std::pair { 0, 0 }, std::pair { 20, 100 }, std::pair { 31, 11 }, std::pair { 4, 300 } })
    {
        Fed fed (notANumber, infinity, 3, width, height);
        const auto image = displaytest::render (fed.display, 64);
        EXPECT_TRUE (image.isValid());
    }
}

// With no meter state, refresh never asks for a repaint, and the history stays at 0 dB of
// reduction and a -40 dB level.
TEST (GRHistoryDisplay, WithoutMeterStateTheHistoryStaysFlat)
{
    GRHistoryDisplay display (nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (display.refresh());
    EXPECT_EQ (display.getHistory().newestReductionDb(), 0.0f);
    EXPECT_EQ (display.getHistory().levelHistory.front(), -40.0f);
}
