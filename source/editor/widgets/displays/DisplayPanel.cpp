/*
 * Paints the shared display backdrop: the panel colour first, then the border stroked over it,
 * both with 4 px corners.
 */
#include "editor/widgets/displays/DisplayPanel.h"

#include <algorithm>

namespace DisplayPanel
{
void paint (juce::Graphics& g, float width, float height)
{
    constexpr float corner = 4.0f;
    const float fillWidth = std::max (0.0f, width - 4.0f);
    const float fillHeight = std::max (0.0f, height - 4.0f);

    g.setColour (fill);
    g.fillRoundedRectangle (2.0f, 2.0f, fillWidth, fillHeight, corner);

    g.setColour (border);
    // Inset half a pixel inside the fill and 1 px smaller, so the 1 px stroke covers whole pixels.
    g.drawRoundedRectangle (2.5f, 2.5f, std::max (0.0f, fillWidth - 1.0f), std::max (0.0f, fillHeight - 1.0f), corner,
                            1.0f);
}
} // namespace DisplayPanel
