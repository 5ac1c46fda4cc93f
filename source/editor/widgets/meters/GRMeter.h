#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/LayerCache.h"

#include <array>

struct MeterFrameLayout;

// A gain reduction in dB as the meter keeps it: non-finite values and values within 0.001 dB of
// zero become 0, so that a compressor at rest stops producing repaints; every other value passes
// unchanged, a negative one (a gain increase) included.
float cleanGainReduction (float db) noexcept;

// The compressor's gain reduction for one or two channels: bars that grow down from the top over a
// fixed 0 to 20 dB scale, with numeric readouts and a caption. Like the bar meter it owns no timer
// and repaints only when a value changed.
class GRMeter : public juce::Component
{
public:
    static constexpr float scaleTopDb = 20.0f;

    explicit GRMeter (juce::String caption);
    ~GRMeter() override;

    // Gain reduction in dB of the left and right channel, positive for reduction.
    void setGainReduction (float left, float right);

    // Two bars when true, one over the full width when false.
    void setStereo (bool shouldBeStereo);

    void paint (juce::Graphics&) override;

    const std::array<float, 2>& getGainReduction() const noexcept { return grDb; }
    bool isStereo() const noexcept { return stereo; }

private:
    // The bars whose reduction changed from `before`, and the readouts.
    juce::Rectangle<int> changedArea (const std::array<float, 2>& before) const;

    // What does not move: the frame, the empty tracks, the scale and the caption.
    void paintStaticParts (juce::Graphics&, const MeterFrameLayout&) const;
    void paintScale (juce::Graphics&, const MeterFrameLayout&) const;
    void paintReadouts (juce::Graphics&, const MeterFrameLayout&) const;

    juce::String caption;
    std::array<float, 2> grDb { 0.0f, 0.0f };
    bool stereo = false;
    LayerCache staticLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
