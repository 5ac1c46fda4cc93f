/*
 * Draws the gain-reduction history panel. A shared timer calls refresh every 33 ms: it copies the
 * GRHistory model, pushes the newest meter reading, and compares the copy with the result to find
 * the rectangle that changed. The callback then repaints only that rectangle. paint builds a
 * GRHistoryLayout for the current size and draws the panel, grid and footer through staticLayer.
 * It then draws the level line, the red reduction fill and the readout over them on every paint.
 * refresh must take its copy before the push, because changedArea measures the change against it.
 */
#include "editor/widgets/displays/GRHistoryDisplay.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/widgets/displays/DisplayPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
// At this interval the timer fires about 30 times a second, so the 90 points span roughly 2.97 s.
constexpr int timerIntervalMs = 33;
// A grid line and label every 10 dB, from 0 dB down to GRHistory::floorDb (-40).
constexpr int gridLevelsDb[] = { 0, -10, -20, -30, -40 };

// The fill's alpha is far lower than the stroke's, so the grid and level line stay visible through
// the reduction area.
const juce::Colour levelLineColour = ConsolePalette::steel.withAlpha (static_cast<juce::uint8> (0xbf));
const juce::Colour reductionFill = ConsolePalette::red.withAlpha (static_cast<juce::uint8> (0x1f));
const juce::Colour reductionStroke = ConsolePalette::red.withAlpha (static_cast<juce::uint8> (0xe6));

// Builds one open polyline through all GRHistory::length points. x comes from layout.xForPoint,
// and y comes from the caller's functor given the point's index. Both the level line and the
// reduction use it.
template <typename PointY>
juce::Path historyPath (const GRHistoryLayout& layout, PointY&& yOfPoint)
{
    juce::Path path;

    for (int i = 0; i < GRHistory::length; ++i)
    {
        const juce::Point<float> point (layout.xForPoint (i), yOfPoint (static_cast<size_t> (i)));

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}
} // namespace

GRHistoryDisplay::GRHistoryDisplay (std::shared_ptr<MeterState> state) : meterState (std::move (state))
{
    // The timer runs from construction; a null state only makes every reading the flat default.
    startSharedTimer (timerIntervalMs);
}

GRHistoryDisplay::~GRHistoryDisplay()
{
    // The timer is stopped first so no callback reaches refresh while the state is being released.
    stopSharedTimer();
    meterState.reset();
}

bool GRHistoryDisplay::refresh()
{
    // This copy is what changedArea compares against, so it must be taken before the push below.
    const auto before = history;
    // The area is cleared first, so a tick on which nothing moved leaves it empty.
    areaToRepaint = {};

    // For example, with a silent input every point is 0 dB reduction and -40 dB level, so push
    // returns false and nothing is repainted.
    if (! history.push (GRHistory::read (meterState.get())))
        return false;

    areaToRepaint = changedArea (before);
    return true;
}

void GRHistoryDisplay::sharedTimerCallback()
{
    if (refresh())
        repaint (areaToRepaint);
}

juce::Rectangle<int> GRHistoryDisplay::changedArea (const GRHistory& before) const
{
    // The layout is built the same way paint builds it, so the computed area matches what paint
    // draws.
    const auto layout = GRHistoryLayout::forSize (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    juce::Rectangle<float> area;

    // A band across the plot from the highest to the lowest point either line had before or has
    // now, with the strokes' width and a pixel of edge.
    const auto band = [&layout] (float top, float bottom)
    {
        return juce::Rectangle<float>::leftTopRightBottom (layout.plotLeft - 2.0f, top - 2.0f,
                                                           layout.plotRight() + 2.0f, bottom + 2.0f);
    };

    if (before.levelHistory != history.levelHistory)
    {
        // The range starts inverted (top at the plot's bottom), so the first min/max take real
        // values. For example, with plotTop 18 and plotHeight 100, levels from -40 to -10 span y
        // 118 to 43, and the band covers 41..120.
        auto top = layout.plotBottom(), bottom = layout.plotTop;

        for (size_t i = 0; i < history.levelHistory.size(); ++i)
            for (const auto db : { before.levelHistory[i], history.levelHistory[i] })
            {
                top = std::min (top, layout.yForLevel (db));
                bottom = std::max (bottom, layout.yForLevel (db));
            }

        area = area.getUnion (band (top, bottom));
    }

    // The reduction is filled from the plot's top down to its line.
    if (before.grHistory != history.grHistory)
    {
        // Only the lowest y matters here, since the fill always reaches up to plotTop.
        auto bottom = layout.plotTop;

        for (size_t i = 0; i < history.grHistory.size(); ++i)
            for (const auto db : { before.grHistory[i], history.grHistory[i] })
                bottom = std::max (bottom, layout.yForReduction (db));

        area = area.getUnion (band (layout.plotTop, bottom));
    }

    // This is the readout box of paintReadout, one pixel taller; it is repainted only when the
    // newest reduction changed.
    if (before.newestReductionDb() != history.newestReductionDb())
        area = area.getUnion ({ 9.0f, GRHistoryLayout::innerTop, std::max (0.0f, layout.innerWidth - 8.0f),
                                std::max (0.0f, layout.stripHeight) + 1.0f });

    // The area is rounded outward to whole pixels and clipped, so the 2 px margins never reach
    // outside the component.
    return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

void GRHistoryDisplay::paint (juce::Graphics& g)
{
    const auto layout = GRHistoryLayout::forSize (static_cast<float> (getWidth()), static_cast<float> (getHeight()));

    // The static parts are painted through staticLayer by the lambda; everything after it is
    // painted fresh on top.
    staticLayer.draw (g, *this, getLocalBounds(),
                      [this, &layout] (juce::Graphics& layer) { paintStaticParts (layer, layout); });

    // The order sets the stacking: the reduction fill covers the level line, and the readout lies
    // above both.
    paintLevelLine (g, layout);
    paintReduction (g, layout);
    paintReadout (g, layout);
}

void GRHistoryDisplay::paintStaticParts (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    DisplayPanel::paint (g, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    paintGrid (g, layout);
    paintFooter (g, layout);
}

void GRHistoryDisplay::paintGrid (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    g.setFont (makeFont (8.0f, false));

    for (const int db : gridLevelsDb)
    {
        const float y = layout.yForLevel (static_cast<float> (db));

        // With no plot width the line is skipped, but its label is still drawn.
        if (layout.plotWidth > 0.0f)
        {
            // The 0 dB line is drawn brighter; y is truncated so the 1 px line falls on a whole
            // pixel row.
            g.setColour (db == 0 ? ConsolePalette::outline.brighter (0.3f) : ConsolePalette::outline);
            g.fillRect (layout.plotLeft, std::trunc (y), layout.plotWidth, 1.0f);
        }

        g.setColour (ConsolePalette::textDim);
        // The label box is 12 px tall, centred on the line, and right-aligned 2 px short of the
        // plot.
        g.drawText (juce::String (db),
                    juce::Rectangle<float> (GRHistoryLayout::innerLeft, y - 6.0f,
                                            std::max (0.0f, layout.labelWidth - 2.0f), 12.0f),
                    juce::Justification::centredRight, true);
    }
}

void GRHistoryDisplay::paintLevelLine (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    const auto path = historyPath (layout, [&] (size_t i) { return layout.yForLevel (history.levelHistory[i]); });
    g.setColour (levelLineColour);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void GRHistoryDisplay::paintReduction (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    const auto path = historyPath (layout, [&] (size_t i) { return layout.yForReduction (history.grHistory[i]); });

    // The copy is closed along the plot's top: from the newest point to the top right, the top
    // left, and back to the oldest point. This encloses the area above the reduction line.
    auto area = path;
    area.lineTo (layout.plotRight(), layout.plotTop);
    area.lineTo (layout.plotLeft, layout.plotTop);
    area.closeSubPath();

    g.setColour (reductionFill);
    g.fillPath (area);
    g.setColour (reductionStroke);
    g.strokePath (path, juce::PathStrokeType (1.4f));
}

void GRHistoryDisplay::paintFooter (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    const juce::Rectangle<float> footer (GRHistoryLayout::innerLeft, layout.footerY, layout.innerWidth,
                                         layout.footerHeight);
    g.setColour (ConsolePalette::text);

    g.setFont (makeFont (10.0f, true));
    g.drawText ("GR HISTORY", footer, juce::Justification::centred, false);

    // The span of the history: 90 ticks of 33 ms.
    g.setFont (makeFont (8.0f, false));
    g.drawText (juce::String (3) + " s", footer, juce::Justification::centredRight, false);
}

void GRHistoryDisplay::paintReadout (juce::Graphics& g, const GRHistoryLayout& layout) const
{
    // The colour switches to red only above the 0.05 dB readout threshold, matching the readout
    // text.
    const float reduction = history.newestReductionDb();
    const juce::Rectangle<float> box (9.0f, GRHistoryLayout::innerTop, std::max (0.0f, layout.innerWidth - 8.0f),
                                      std::max (0.0f, layout.stripHeight));

    g.setFont (makeFont (11.0f, true));
    g.setColour (grReadoutShowsReduction (reduction) ? ConsolePalette::red : ConsolePalette::textDim);
    g.drawText (grReadoutText (reduction), box, juce::Justification::centredRight, false);
}
