#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's background: brushed dark metal plates on a darker chassis, at two image pixels
// per design pixel. The full layout has a display plate above a control plate; the compact one
// only the control plate. The control plate has one recessed well per section; the display plate
// a shallow pocket around the display row. The header strip and the display row are painted over
// at run time, and the page draws its own frames, titles and emblem over the plates.
namespace artgen
{
enum class PanelLayout
{
    full,    // 1524 x 680 design pixels
    compact, // 1524 x 404 design pixels
};

constexpr int panelPixelsPerDesignPixel = 2;

juce::Point<int> panelImageSize (PanelLayout layout) noexcept;

juce::Image renderPanelRegion (PanelLayout layout, juce::Rectangle<int> region);
} // namespace artgen
