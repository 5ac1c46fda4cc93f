/*
 * Derives the geometry both meters share from a component size and paints their common parts.
 * forSize nests the areas: a frame inset by 2 px, content inset by 3 px more, a head band on top,
 * a foot band at the bottom, a scale column at the right and the bar area. forLayout then splits
 * the bar area into one or two columns. The painting and font helpers take every size from the
 * layout.
 */
#include "editor/widgets/meters/MeterFrame.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"

#include <algorithm>

namespace
{
const juce::Colour frameFill { 0xff0a0c0f };
const juce::Colour frameEdge { 0xff34383f };
} // namespace

MeterFrameLayout MeterFrameLayout::forSize (int width, int height) noexcept
{
    MeterFrameLayout l;
    // Sizes are clamped at zero, so a component smaller than its insets yields empty areas.
    l.innerWidth = static_cast<float> (std::max (width - 4, 0));
    l.innerHeight = static_cast<float> (std::max (height - 4, 0));
    l.contentWidth = std::max (l.innerWidth - 6.0f, 0.0f);
    l.contentHeight = std::max (l.innerHeight - 6.0f, 0.0f);

    const auto cw = l.contentWidth, ch = l.contentHeight;
    // For a height of 204: inner 200, content 194, head 16 (10 % capped), rest 178, foot 16, barsY
    // 23 and barsHeight 158.
    l.headHeight = std::min (ch, std::min (0.1f * ch, 16.0f));
    const auto rest = ch - l.headHeight;
    l.footHeight = std::min (rest, std::min (0.12f * rest, 16.0f));
    l.footY = 5.0f + ch - l.footHeight;

    // The scale column takes 40 % of the content width, capped at 24 px.
    l.scaleWidth = std::min (cw, std::min (0.4f * cw, 24.0f));
    l.scaleX = cw + 5.0f - l.scaleWidth;

    l.barsWidth = std::max (cw - l.scaleWidth - 4.0f, 0.0f);
    // Content starts at 5, so the bars begin 2 px below the head band.
    l.barsY = l.headHeight + 7.0f;
    l.barsHeight = std::max (rest - l.footHeight - 4.0f, 0.0f);
    return l;
}

MeterBarColumns MeterBarColumns::forLayout (const MeterFrameLayout& layout, bool stereo) noexcept
{
    MeterBarColumns columns;
    columns.gap = stereo ? 3.0f : 0.0f;
    // In stereo the two bars share what the 3 px gap leaves; this goes negative when barsWidth is
    // under 3.
    columns.barWidth = stereo ? (layout.barsWidth - columns.gap) / 2.0f : layout.barsWidth;
    return columns;
}

void paintMeterFrame (juce::Graphics& g, const MeterFrameLayout& layout)
{
    g.setColour (frameFill);
    g.fillRoundedRectangle (2.0f, 2.0f, layout.innerWidth, layout.innerHeight, 4.0f);

    g.setColour (frameEdge);
    // A 1 px stroke at a half-pixel offset lies along pixel centres, inside the filled frame.
    g.drawRoundedRectangle (2.5f, 2.5f, std::max (layout.innerWidth - 1.0f, 0.0f),
                            std::max (layout.innerHeight - 1.0f, 0.0f), 4.0f, 1.0f);
}

void paintMeterTrack (juce::Graphics& g, float x, float width, const MeterFrameLayout& layout)
{
    g.setColour (ConsolePalette::surface);
    g.fillRoundedRectangle (x, layout.barsY, width, layout.barsHeight, 3.0f);
}

void paintMeterCaption (juce::Graphics& g, const MeterFrameLayout& layout, const juce::String& caption)
{
    g.setFont (makeFont (10.0f, true));
    g.setColour (ConsolePalette::text);
    g.drawText (caption, juce::Rectangle<float> (5.0f, layout.footY, layout.contentWidth, layout.footHeight),
                juce::Justification::centred, true);
}

juce::Font meterScaleFont (const MeterFrameLayout& layout)
{
    // The font grows with the scale column up to 9 px.
    return makeFont (std::min (0.42f * layout.scaleWidth, 9.0f), false);
}

juce::Font meterReadoutFont (const MeterFrameLayout& layout)
{
    // The font is 2 px smaller than the head band, capped at 9 px.
    return makeFont (std::min (layout.headHeight - 2.0f, 9.0f), true);
}
