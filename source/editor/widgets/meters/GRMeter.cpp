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
    return juce::String (db, 1);
}
} // namespace

float cleanGainReduction (float db) noexcept
{
    if (! std::isfinite (db) || std::abs (db) < restThresholdDb)
        return 0.0f;

    return db;
}

GRMeter::GRMeter (juce::String meterCaption) : caption (std::move (meterCaption)) {}

GRMeter::~GRMeter() = default;

void GRMeter::setGainReduction (float left, float right)
{
    const std::array<float, 2> cleaned { cleanGainReduction (left), cleanGainReduction (right) };

    if (cleaned == grDb)
        return;

    grDb = cleaned;
    repaint();
}

void GRMeter::setStereo (bool shouldBeStereo)
{
    if (stereo == shouldBeStereo)
        return;

    stereo = shouldBeStereo;
    repaint();
}

//==============================================================================
void GRMeter::paint (juce::Graphics& g)
{
    const auto layout = MeterFrameLayout::forSize (getWidth(), getHeight());
    const auto numBars = stereo ? 2 : 1;
    const auto columns = MeterBarColumns::forLayout (layout, stereo);

    paintMeterFrame (g, layout);

    if (columns.barWidth > 0.0f)
    {
        for (int j = 0; j < numBars; ++j)
        {
            const auto x = columns.barX (j);
            paintMeterTrack (g, x, columns.barWidth, layout);

            const auto fraction = std::clamp (grDb[static_cast<size_t> (j)] / scaleTopDb, 0.0f, 1.0f);
            g.setColour (ConsolePalette::accent);
            g.fillRect (juce::Rectangle<float> (x, layout.barsY, columns.barWidth,
                                                std::max (layout.barsHeight * fraction, 0.0f)));
        }
    }

    paintScale (g, layout);
    paintReadouts (g, layout);
    paintMeterCaption (g, layout, caption);
}

void GRMeter::paintScale (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    g.setFont (meterScaleFont (layout));
    g.setColour (ConsolePalette::textDim);

    const auto textWidth = std::max (layout.scaleWidth - 3.0f, 0.0f);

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
        g.setColour (db > activeReadoutDb ? ConsolePalette::accent : ConsolePalette::textDim);
        g.drawText (readoutText (db), area, juce::Justification::centred, true);
    };

    const auto cw = layout.contentWidth, headHeight = layout.headHeight;

    if (stereo)
    {
        const auto leftWidth = std::min (cw, 0.5f * cw);
        drawReadout (grDb[0], { 5.0f, 5.0f, leftWidth, headHeight });
        drawReadout (grDb[1], { leftWidth + 5.0f, 5.0f, cw - leftWidth, headHeight });
    }
    else
    {
        drawReadout (grDb[0], { 5.0f, 5.0f, cw, headHeight });
    }
}
