/*
 * Decides whether a component's pending paint would be fully hidden by opaque child layers, so
 * that it can skip painting. It starts from the graphics clip bounds and subtracts the whole-pixel
 * rectangle each shown layer covers. It answers true only when no leftover piece meets the
 * context's actual clip region. A fractional pixel scale or a layer edge off the device pixel grid
 * answers false.
 */
#include "editor/widgets/meters/LayerOcclusion.h"

#include <cmath>

namespace
{
bool isNearWhole (float value) noexcept
{
    return std::abs (value - std::round (value)) < 0.001f;
}

// The layer and every component above it up to and including `painted` are visible.
bool isShownWithin (const juce::Component& layer, const juce::Component& painted) noexcept
{
    for (auto* c = &layer; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        // Reaching `painted` through visible components only means the layer is shown there;
        // running out of parents first means it is not inside `painted`.
        if (c == &painted)
            return true;
    }

    return false;
}
} // namespace

bool isPaintCoveredByLayers (juce::Graphics& g, const juce::Component& painted,
                             const juce::Array<juce::Component*>& layers)
{
    const auto clip = g.getClipBounds();

    if (clip.isEmpty() || layers.isEmpty())
        return false;

    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();

    // A scale such as 1.5 is refused.
    if (! isNearWhole (scale))
        return false;

    juce::RectangleList<int> remaining (clip);

    for (auto* layer : layers)
    {
        if (layer == nullptr || ! isShownWithin (*layer, painted))
            continue;

        const auto area = painted.getLocalArea (layer, layer->getLocalBounds().toFloat());

        for (const auto edge : { area.getX(), area.getY(), area.getRight(), area.getBottom() })
            if (! isNearWhole (edge * scale))
                return false;

        // Ceil on the left and top and floor on the right and bottom keep only pixels the layer
        // covers completely.
        const auto x1 = static_cast<int> (std::ceil (area.getX())), y1 = static_cast<int> (std::ceil (area.getY()));
        const auto x2 = static_cast<int> (std::floor (area.getRight())),
                   y2 = static_cast<int> (std::floor (area.getBottom()));

        if (x2 > x1 && y2 > y1)
            remaining.subtract (juce::Rectangle<int> (x1, y1, x2 - x1, y2 - y1));
    }

    // The clip bounds can be larger than the clip region, so each leftover piece is tested against
    // the region itself.
    for (const auto& rest : remaining)
        if (context.clipRegionIntersects (rest))
            return false;

    return true;
}
