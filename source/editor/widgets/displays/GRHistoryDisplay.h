#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <memory>

#include "dsp/MeterState.h"
#include "editor/look/LayerCache.h"
#include "editor/widgets/displays/GRHistoryModel.h"

// The channel page's scrolling history of the compressor: the last 90 timer ticks of gain
// reduction hanging from the top of a 0..-40 dB grid as a red fill, the input level as a grey
// line on the same grid, and a readout of the current reduction. A 33 ms timer advances the
// history and repaints only when it moved or its newest values changed. Message thread only.
class GRHistoryDisplay : public juce::Component, private SharedTimer
{
public:
    // `meterState` may be null: the history then stays flat.
    explicit GRHistoryDisplay (std::shared_ptr<MeterState> meterState);
    ~GRHistoryDisplay() override;

    // One timer step: reads the meter state and advances the history. Returns true when the
    // display needs a repaint (the timer then repaints).
    bool refresh();

    const GRHistory& getHistory() const noexcept { return history; }

    // The area the last refresh found changed: the bands the level line and the reduction moved
    // through, across the plot, and the readout when the newest reduction changed. Empty when the
    // history stood still.
    juce::Rectangle<int> getAreaToRepaint() const noexcept { return areaToRepaint; }
    const LayerCache& getStaticLayer() const noexcept { return staticLayer; }

    void paint (juce::Graphics& g) override;

private:
    void sharedTimerCallback() override;

    // What does not move: the panel, the grid with its labels and the footer.
    void paintStaticParts (juce::Graphics& g, const GRHistoryLayout& layout) const;
    juce::Rectangle<int> changedArea (const GRHistory& before) const;

    void paintGrid (juce::Graphics& g, const GRHistoryLayout& layout) const;
    void paintLevelLine (juce::Graphics& g, const GRHistoryLayout& layout) const;
    void paintReduction (juce::Graphics& g, const GRHistoryLayout& layout) const;
    void paintFooter (juce::Graphics& g, const GRHistoryLayout& layout) const;
    void paintReadout (juce::Graphics& g, const GRHistoryLayout& layout) const;

    std::shared_ptr<MeterState> meterState;
    GRHistory history;
    LayerCache staticLayer;
    juce::Rectangle<int> areaToRepaint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRHistoryDisplay)
};
