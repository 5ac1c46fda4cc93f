#pragma once

#include "editor/look/LayerCache.h"
#include "editor/widgets/meters/BarMeterBallistics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

struct MeterFrameLayout;

// A vertical level meter for one or two channels: per channel a peak bar, an RMS shade, a peak-hold
// marker, a clip indicator and a peak-hold readout, with a dB scale beside the bars and a caption
// below. It owns no timer: the editor pushes readings on every tick, and the meter repaints itself
// only when something it draws has changed. A click clears the clip flags and the peak holds.
class BarMeter : public juce::Component
{
public:
    BarMeter (juce::String caption, float minDb, float maxDb);
    ~BarMeter() override;

    // Peak amplitudes (linear, 1.0 = 0 dBFS) of the left and right channel.
    void setPeak (float left, float right);

    // RMS amplitudes (linear) of the left and right channel.
    void setRms (float left, float right);

    // The processor's per-channel counts of blocks at or above full scale: a count that moved since
    // the previous tick latches that channel's clip flag.
    void setOverCounts (std::uint32_t left, std::uint32_t right);

    // Repaints what changed since the last repaint: the bar columns whose level, RMS or peak hold
    // moved and the head band of a channel whose readout or clip light changed.
    void repaintIfChanged();

    // Two channels when true, the left one over the full width when false.
    void setStereo (bool shouldBeStereo);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const BarMeterBallistics& getBallistics() const noexcept { return ballistics; }
    const LayerCache& getStaticLayer() const noexcept { return staticLayer; }
    const juce::String& getCaption() const noexcept { return caption; }
    bool isStereo() const noexcept { return stereo; }

private:
    // The area that differs between the values painted before (`painted`) and the current ones.
    juce::Rectangle<int> changedArea (const BarMeterBallistics& painted) const;

    // What does not move: the frame, the empty tracks, the scale and the caption.
    void paintStaticParts (juce::Graphics&, const MeterFrameLayout&) const;
    void paintHeadBand (juce::Graphics&, const MeterFrameLayout&, int numChannels) const;
    void paintBar (juce::Graphics&, const MeterFrameLayout&, int channel, float x, float width) const;
    void paintScale (juce::Graphics&, const MeterFrameLayout&) const;

    juce::String caption;
    BarMeterBallistics ballistics;
    bool stereo = false;
    LayerCache staticLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarMeter)
};
