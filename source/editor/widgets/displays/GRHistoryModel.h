#pragma once

#include <juce_core/juce_core.h>

#include <array>

#include "dsp/MeterState.h"

// The compressor's recent history as the gain-reduction display shows it: one point per timer
// tick for the last 90 ticks (about three seconds), oldest first, with the layout it is drawn in
// and the text of its readout. Plain data, so the display's behaviour can be driven tick by tick.
struct GRHistory
{
    static constexpr int length = 90;
    static constexpr float floorDb = -40.0f;             // the grid's bottom
    static constexpr float smallestReductionDb = 0.001f; // less counts as no reduction

    // One tick's values: the reduction in dB (positive, 0 for none) and the level in dB.
    struct Reading
    {
        float reductionDb = 0.0f;
        float levelDb = floorDb;
    };

    GRHistory() noexcept;

    // A tick's values from the raw meter values: a reduction that is not finite or below
    // 0.001 dB is 0; the linear level in dB, floored at -40 (-40 when it is not above 0).
    static Reading clean (float reductionDb, float levelLinear) noexcept;

    // The meter state's history pair as one unit; no reduction and the floor without a state.
    static Reading read (const MeterState* state) noexcept;

    // Moves both histories one place toward the start and stores the reading as the newest point.
    // Returns true when anything drawn changed, false when the history stood still.
    bool push (const Reading& reading) noexcept;

    float newestReductionDb() const noexcept { return grHistory.back(); }

    std::array<float, length> grHistory;    // reduction in dB (positive)
    std::array<float, length> levelHistory; // level in dB, floored at -40
};

// Where the history is drawn in a component of the given size: a panel inset 2 px, an inner box
// inset 3 px more, a top strip for the readout, a footer for the title and a plot between them,
// right of a label column of at most 22 px.
struct GRHistoryLayout
{
    float panelWidth = 0.0f, panelHeight = 0.0f;
    float innerWidth = 0.0f, innerHeight = 0.0f;
    float stripHeight = 0.0f;
    float footerY = 0.0f, footerHeight = 0.0f;
    float labelWidth = 0.0f;
    float plotLeft = 0.0f, plotWidth = 0.0f;
    float plotTop = 0.0f, plotHeight = 0.0f;

    static constexpr float innerLeft = 5.0f;
    static constexpr float innerTop = 5.0f;

    static GRHistoryLayout forSize (float width, float height) noexcept;

    float plotRight() const noexcept { return plotLeft + plotWidth; }
    float plotBottom() const noexcept { return plotTop + plotHeight; }

    // A level (-40..0 dB) to y: 0 dB at the top, -40 dB at the bottom.
    float yForLevel (float db) const noexcept;

    // A reduction hangs from the top: g dB is drawn at -g dB, 40 dB and more at the bottom.
    float yForReduction (float reductionDb) const noexcept;

    // Point i of the history; the newest sits on the plot's right edge.
    float xForPoint (int index) const noexcept;
};

// The readout of the newest reduction: "GR -6.0 dB" above 0.05 dB, "GR 0.0 dB" otherwise.
juce::String grReadoutText (float reductionDb);

// True when the readout shows a reduction (and is drawn in the reduction's red).
bool grReadoutShowsReduction (float reductionDb) noexcept;
