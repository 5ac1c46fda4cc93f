/*
 * Shows gain reduction as bars hanging from the top of the bar area over 0 to scaleTopDb, with
 * numeric readouts in the head band. setGainReduction cleans the incoming values and stores them.
 * It repaints only the region changedArea derives from the old and new values. paint draws the
 * frame, tracks, scale and caption through a cached layer, then the bars and readouts over it.
 * setStereo invalidates that layer because the number of tracks changes with it.
 */
#include "editor/widgets/meters/GRMeter.h"

#include "editor/look/ConsolePalette.h"
#include "editor/widgets/meters/MeterFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float restThresholdDb = 0.001f;
constexpr float activeReadoutDb = 0.05f; // readouts above this are drawn in the accent colour

juce::String readoutText (float db)
{
    // One decimal place, so 3.456 reads as 3.5.
    return juce::String (db, 1);
}
} // namespace

float cleanGainReduction (float db) noexcept
{
    // A reading such as 0.0004 dB becomes exactly 0, so a resting compressor compares equal to the
    // stored value and triggers no repaint.
    if (! std::isfinite (db) || std::abs (db) < restThresholdDb)
        return 0.0f;

    return db;
}

GRMeter::GRMeter (juce::String meterCaption) : caption (std::move (meterCaption)) {}

GRMeter::~GRMeter() = default;

void GRMeter::setGainReduction (float left, float right)
{
    const std::array<float, 2> cleaned { cleanGainReduction (left), cleanGainReduction (right) };

    // The arrays are compared exactly, after cleaning.
    if (cleaned == grDb)
        return;

    // The old values are kept so the repainted area covers both the old and the new bar heights.
    const auto before = grDb;
    grDb = cleaned;
    repaint (changedArea (before));
}

juce::Rectangle<int> GRMeter::changedArea (const std::array<float, 2>& before) const
{
    const auto layout = MeterFrameLayout::forSize (getWidth(), getHeight());
    const auto columns = MeterBarColumns::forLayout (layout, stereo);
    // With barsHeight 200, 5 dB gives 50 px; a negative value gives 0 and anything over 20 dB
    // gives the full 200.
    const auto heightOf = [&] (float db) { return layout.barsHeight * std::clamp (db / scaleTopDb, 0.0f, 1.0f); };

    // The readouts share the head band.
    juce::Rectangle<float> area (5.0f, 5.0f, layout.contentWidth, layout.headHeight + 1.0f);

    for (int j = 0; j < (stereo ? 2 : 1); ++j)
    {
        const auto c = static_cast<size_t> (j);

        // Only changed bars are added, each grown by 1 px on every side and as tall as the taller
        // of its old and new heights, so a shrinking bar is erased too.
        if (before[c] != grDb[c])
            area = area.getUnion ({ columns.barX (j) - 1.0f, layout.barsY - 1.0f, columns.barWidth + 2.0f,
                                    std::max (heightOf (before[c]), heightOf (grDb[c])) + 2.0f });
    }

    // Rounded outward to whole pixels, widened by one more pixel and kept inside the component.
    return area.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

void GRMeter::setStereo (bool shouldBeStereo)
{
    if (stereo == shouldBeStereo)
        return;

    stereo = shouldBeStereo;
    // The cached layer holds one or two tracks depending on stereo, so it must be rebuilt.
    staticLayer.invalidate();
    repaint();
}

//==============================================================================
void GRMeter::paint (juce::Graphics& g)
{
    const auto layout = MeterFrameLayout::forSize (getWidth(), getHeight());
    const auto numBars = stereo ? 2 : 1;
    const auto columns = MeterBarColumns::forLayout (layout, stereo);

    staticLayer.draw (g, *this, getLocalBounds(),
                      [this, &layout] (juce::Graphics& layer) { paintStaticParts (layer, layout); });

    // In a narrow stereo layout barsWidth can be under the 3 px gap, giving a zero or negative
    // width; the bars are then skipped.
    if (columns.barWidth > 0.0f)
    {
        for (int j = 0; j < numBars; ++j)
        {
            // Clamped, so a gain increase draws nothing and more than 20 dB fills the bar.
            const auto fraction = std::clamp (grDb[static_cast<size_t> (j)] / scaleTopDb, 0.0f, 1.0f);
            g.setColour (ConsolePalette::accent);
            g.fillRect (juce::Rectangle<float> (columns.barX (j), layout.barsY, columns.barWidth,
                                                std::max (layout.barsHeight * fraction, 0.0f)));
        }
    }

    paintReadouts (g, layout);
}

void GRMeter::paintStaticParts (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    const auto columns = MeterBarColumns::forLayout (layout, stereo);

    paintMeterFrame (g, layout);

    if (columns.barWidth > 0.0f)
        for (int j = 0; j < (stereo ? 2 : 1); ++j)
            paintMeterTrack (g, columns.barX (j), columns.barWidth, layout);

    paintScale (g, layout);
    paintMeterCaption (g, layout, caption);
}

void GRMeter::paintScale (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    g.setFont (meterScaleFont (layout));
    g.setColour (ConsolePalette::textDim);

    const auto textWidth = std::max (layout.scaleWidth - 3.0f, 0.0f);

    // Labels at 0, 5, 10, 15 and 20 dB going down. With barsHeight 200, 10 dB sits at barsY + 100,
    // and its 14 px text box is centred on that line.
    for (int v = 0; v <= static_cast<int> (scaleTopDb); v += 5)
    {
        const auto y = static_cast<float> (v) * layout.barsHeight / scaleTopDb + layout.barsY;
        g.drawText (juce::String (v), juce::Rectangle<float> (layout.scaleX + 2.0f, y - 7.0f, textWidth, 14.0f),
                    juce::Justification::centredLeft, true);
    }
}

void GRMeter::paintReadouts (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    g.setFont (meterReadoutFont (layout));

    const auto drawReadout = [&] (float db, juce::Rectangle<float> area)
    {
        // Values up to 0.05 dB, and gain increases, are drawn dim.
        g.setColour (db > activeReadoutDb ? ConsolePalette::accent : ConsolePalette::textDim);
        g.drawText (readoutText (db), area, juce::Justification::centred, true);
    };

    const auto cw = layout.contentWidth, headHeight = layout.headHeight;

    if (stereo)
    {
        // The head band splits into a left and a right half, one readout each.
        const auto leftWidth = std::min (cw, 0.5f * cw);
        drawReadout (grDb[0], { 5.0f, 5.0f, leftWidth, headHeight });
        drawReadout (grDb[1], { leftWidth + 5.0f, 5.0f, cw - leftWidth, headHeight });
    }
    else
    {
        drawReadout (grDb[0], { 5.0f, 5.0f, cw, headHeight });
    }
}
