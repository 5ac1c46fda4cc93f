/*
 * Implements BarMeter's painting and its partial repaints. Each setter passes readings to the
 * ballistics, then repaintIfChanged compares a copy taken before takeRepaint with the state after
 * it. Only the union of bar columns and head cells that differ is repainted, or the whole meter if
 * a channel has not been painted yet. paint draws the frame, tracks, scale and caption through the
 * LayerCache, then the live head band and bars on top. setStereo invalidates that cache because
 * the tracks depend on the channel count.
 */
#include "editor/widgets/meters/BarMeter.h"

#include "editor/look/ConsolePalette.h"
#include "editor/look/GradientFill.h"
#include "editor/widgets/meters/MeterFrame.h"

#include <algorithm>

namespace
{
const juce::Colour levelLow { 0xff4caf6e };
const juce::Colour levelMid { 0xfff2c14c };
const juce::Colour levelHigh { 0xffe05a4e };
// The clip light uses the same colour as the top of the level range.
const juce::Colour clipLit = levelHigh;
const juce::Colour rmsShade = ConsolePalette::white.withAlpha (static_cast<juce::uint8> (0x38));
const juce::Colour readoutClipped = ConsolePalette::text.withAlpha (static_cast<juce::uint8> (0xe6));

// The mid colour sits at 75 % of the bar height.
constexpr float levelMidProportion = 0.75f;
// Scale labels step down from maxDb every 12 dB. With a range of 0 to -60, they read 0, -12, -24,
// -36, -48 and -60.
constexpr float scaleStepDb = 12.0f;

// The peak-hold marker's colour by absolute level, whatever the scale.
juce::Colour peakMarkerColour (float peakDb)
{
    // Fixed thresholds: -3 dB gives the high colour, -10 dB the mid colour and -20 dB the low
    // colour, whatever minDb and maxDb are.
    if (peakDb > -6.0f)
        return levelHigh;

    return peakDb > -18.0f ? levelMid : levelLow;
}
} // namespace

BarMeter::BarMeter (juce::String meterCaption, float minDb, float maxDb)
    : caption (std::move (meterCaption)),
      ballistics (minDb, maxDb)
{
}

BarMeter::~BarMeter() = default;

void BarMeter::setPeak (float left, float right)
{
    ballistics.setPeak (left, right);
    repaintIfChanged();
}

void BarMeter::setRms (float left, float right)
{
    ballistics.setRms (left, right);
    repaintIfChanged();
}

void BarMeter::setOverCounts (std::uint32_t left, std::uint32_t right)
{
    ballistics.setOverCounts (left, right);
    repaintIfChanged();
}

void BarMeter::repaintIfChanged()
{
    // A copy of the ballistics taken before takeRepaint, so changedArea can compare the old
    // painted values with the new ones.
    const auto painted = ballistics;

    if (ballistics.takeRepaint())
        repaint (changedArea (painted));
}

juce::Rectangle<int> BarMeter::changedArea (const BarMeterBallistics& painted) const
{
    const auto layout = MeterFrameLayout::forSize (getWidth(), getHeight());
    const auto columns = MeterBarColumns::forLayout (layout, stereo);
    const auto numChannels = stereo ? 2 : 1;
    // Maps a dB value to a y position: a scale fraction of 0 lands on the bars' bottom, and 1
    // lands barsHeight above it.
    const auto positionOf = [&] (float db)
    { return layout.barsBottom() - ballistics.scaleFraction (db) * layout.barsHeight; };

    juce::Rectangle<float> area;
    // Head cells start at x = 5 and split contentWidth evenly, as paintHeadBand does, so the
    // repaint hits the same cells.
    auto headX = 5.0f;
    auto remaining = layout.contentWidth;

    for (int i = 0; i < numChannels; ++i)
    {
        const auto c = static_cast<size_t> (i);

        // A channel that has never been painted has no old area to compare, so the whole meter is
        // repainted.
        if (painted.paintedLevelDb[c] == BarMeterBallistics::unpainted)
            return getLocalBounds();

        const auto& now = ballistics;
        const auto headWidth = std::min (remaining, layout.contentWidth / static_cast<float> (numChannels));

        if (now.paintedLevelDb[c] != painted.paintedLevelDb[c] || now.paintedPeakDb[c] != painted.paintedPeakDb[c]
            || now.paintedRmsDb[c] != painted.paintedRmsDb[c])
        {
            // The level fill, the RMS shade and the 2 px peak marker between their old and new
            // heights, with a pixel of edge on each side.
            const auto ys = { positionOf (now.paintedLevelDb[c]), positionOf (painted.paintedLevelDb[c]),
                              positionOf (now.paintedPeakDb[c]),  positionOf (painted.paintedPeakDb[c]),
                              positionOf (now.paintedRmsDb[c]),   positionOf (painted.paintedRmsDb[c]) };
            // The span between the lowest and highest of the six positions, with 2 px added at
            // each end to cover the 2 px peak marker.
            const auto top = std::min (ys) - 2.0f, bottom = std::max (ys) + 2.0f;
            area = area.getUnion ({ columns.barX (i) - 1.0f, top, columns.barWidth + 2.0f, bottom - top });
        }

        if (now.paintedPeakDb[c] != painted.paintedPeakDb[c] || now.paintedClip[c] != painted.paintedClip[c])
            area = area.getUnion ({ headX, 5.0f, headWidth, layout.headHeight + 1.0f });

        headX += headWidth;
        remaining -= headWidth;
    }

    // Rounded out to whole pixels, widened by 1 px and kept inside the component.
    return area.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

void BarMeter::setStereo (bool shouldBeStereo)
{
    // Setting the same value does nothing, so the cached static layer is kept.
    if (stereo == shouldBeStereo)
        return;

    stereo = shouldBeStereo;
    // The tracks in the static layer depend on the channel count.
    staticLayer.invalidate();
    repaint();
}

void BarMeter::mouseDown (const juce::MouseEvent&)
{
    // A click clears both the clip lights and the peak holds, which touch the head band and the
    // bars, so everything is repainted.
    ballistics.clearClipsAndHolds();
    repaint();
}

//==============================================================================
void BarMeter::paint (juce::Graphics& g)
{
    const auto layout = MeterFrameLayout::forSize (getWidth(), getHeight());
    const auto numChannels = stereo ? 2 : 1;

    // The static parts go through the cached layer, which setStereo invalidates when the layout
    // changes.
    staticLayer.draw (g, *this, getLocalBounds(),
                      [this, &layout] (juce::Graphics& layer) { paintStaticParts (layer, layout); });

    paintHeadBand (g, layout, numChannels);

    const auto columns = MeterBarColumns::forLayout (layout, stereo);

    // Bars are skipped when the layout leaves them no width.
    if (columns.barWidth > 0.0f)
        for (int j = 0; j < numChannels; ++j)
            paintBar (g, layout, j, columns.barX (j), columns.barWidth);
}

void BarMeter::paintStaticParts (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    paintMeterFrame (g, layout);

    const auto columns = MeterBarColumns::forLayout (layout, stereo);

    if (columns.barWidth > 0.0f)
        for (int j = 0; j < (stereo ? 2 : 1); ++j)
            paintMeterTrack (g, columns.barX (j), columns.barWidth, layout);

    paintScale (g, layout);
    paintMeterCaption (g, layout, caption);
}

void BarMeter::paintHeadBand (juce::Graphics& g, const MeterFrameLayout& layout, int numChannels) const
{
    const auto contentWidth = layout.contentWidth, headHeight = layout.headHeight;
    const auto readoutFont = meterReadoutFont (layout);
    auto x = 5.0f;
    auto remaining = contentWidth;

    for (int i = 0; i < numChannels; ++i)
    {
        const auto c = static_cast<size_t> (i);
        // Equal shares of the content width, each limited to what is left.
        const auto w = std::min (remaining, contentWidth / static_cast<float> (numChannels));
        // The clip light's width: 6 px at most, and never more than the head height or the cell
        // width.
        const auto s = std::min (w, std::min (headHeight, 6.0f));
        const auto clipped = ballistics.clip[c];

        g.setColour (clipped ? clipLit : ConsolePalette::outline);
        g.fillRoundedRectangle (x + 1.0f, 6.0f, std::max (s - 2.0f, 0.0f), std::max (headHeight - 2.0f, 0.0f), 2.0f);

        const auto peak = ballistics.peakDb[c];
        // One decimal place, for example "-12.0". At or below minDb, it shows "-inf".
        const auto text = peak > ballistics.minDb ? juce::String (peak, 1) : juce::String ("-inf");
        g.setColour (clipped ? readoutClipped : ConsolePalette::textDim);
        g.setFont (readoutFont);
        g.drawText (
            text,
            juce::Rectangle<float> (x + s + 1.0f, 5.0f, std::max (w - s - 2.0f, 0.0f), std::max (headHeight, 0.0f)),
            juce::Justification::centredRight, true);

        x += w;
        remaining -= w;
    }
}

void BarMeter::paintBar (juce::Graphics& g, const MeterFrameLayout& layout, int channel, float x, float width) const
{
    const auto c = static_cast<size_t> (channel);
    const auto barsY = layout.barsY, barsBottom = layout.barsBottom();
    const auto positionOf = [&] (float db) { return barsBottom - ballistics.scaleFraction (db) * layout.barsHeight; };

    // The gradient spans the whole bar area, so a colour marks a height, not a share of the bar.
    juce::ColourGradient gradient (levelLow, x, barsBottom, levelHigh, x, barsY, false);
    gradient.addColour (levelMidProportion, levelMid);
    applyGradientFill (g, gradient);
    const auto levelY = positionOf (ballistics.levelDb[c]);
    g.fillRect (juce::Rectangle<float> (x, levelY, width, barsBottom - levelY));

    // The RMS shade and the peak marker are drawn only above the scale's floor.
    if (ballistics.rmsDb[c] > ballistics.minDb)
    {
        const auto rmsY = positionOf (ballistics.rmsDb[c]);
        g.setColour (rmsShade);
        g.fillRect (juce::Rectangle<float> (x, rmsY, width, barsBottom - rmsY));
    }

    if (ballistics.peakDb[c] > ballistics.minDb)
    {
        const auto peakY = positionOf (ballistics.peakDb[c]);
        g.setColour (peakMarkerColour (ballistics.peakDb[c]));
        // A 2 px marker centred on the peak-hold height.
        g.fillRect (juce::Rectangle<float> (x, peakY - 1.0f, width, 2.0f));
    }
}

void BarMeter::paintScale (juce::Graphics& g, const MeterFrameLayout& layout) const
{
    g.setFont (meterScaleFont (layout));
    g.setColour (ConsolePalette::textDim);

    const auto minDb = ballistics.minDb, maxDb = ballistics.maxDb;

    // This negated test also returns when either bound is NaN.
    if (! (maxDb >= minDb))
        return;

    const auto textWidth = std::max (layout.scaleWidth - 3.0f, 0.0f);

    for (auto v = maxDb; v >= minDb; v -= scaleStepDb)
    {
        const auto y = layout.barsBottom() - ballistics.scaleFraction (v) * layout.barsHeight;
        // The int cast truncates the dB value. Each label's 14 px box is centred on the height of
        // its dB value.
        g.drawText (juce::String (static_cast<int> (v)),
                    juce::Rectangle<float> (layout.scaleX + 2.0f, y - 7.0f, textWidth, 14.0f),
                    juce::Justification::centredLeft, true);
    }
}
