#pragma once

#include <juce_graphics/juce_graphics.h>

// The frame and areas shared by the bar meter and the gain-reduction meter, in logical pixels of
// the component: a dark rounded frame, a content area inset by 5 px, a head band for indicators
// and readouts, a foot band for the caption, a scale column at the right and the bar area.
struct MeterFrameLayout
{
    float innerWidth = 0, innerHeight = 0;     // the frame, at (2, 2)
    float contentWidth = 0, contentHeight = 0; // the content area, at (5, 5)
    float headHeight = 0;
    float footHeight = 0, footY = 0;
    float scaleWidth = 0, scaleX = 0;
    float barsWidth = 0, barsY = 0, barsHeight = 0;

    static MeterFrameLayout forSize (int width, int height) noexcept;

    float barsBottom() const noexcept { return barsY + barsHeight; }
};

// One or two bars side by side in the bar area, 3 px apart in stereo.
struct MeterBarColumns
{
    float barWidth = 0;
    float gap = 0;

    static MeterBarColumns forLayout (const MeterFrameLayout& layout, bool stereo) noexcept;

    float barX (int index) const noexcept { return 7.0f + static_cast<float> (index) * (barWidth + gap); }
};

void paintMeterFrame (juce::Graphics& g, const MeterFrameLayout& layout);

// The empty track of one bar.
void paintMeterTrack (juce::Graphics& g, float x, float width, const MeterFrameLayout& layout);

void paintMeterCaption (juce::Graphics& g, const MeterFrameLayout& layout, const juce::String& caption);

// The font of the scale texts beside the bars.
juce::Font meterScaleFont (const MeterFrameLayout& layout);

// The bold font of the readouts in the head band.
juce::Font meterReadoutFont (const MeterFrameLayout& layout);
