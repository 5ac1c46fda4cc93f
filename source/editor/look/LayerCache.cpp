#include "editor/look/LayerCache.h"

#include <atomic>
#include <cmath>

namespace
{
constexpr float placementTolerance = 1.0e-3f;

std::atomic<bool> cachingEnabled { true };

// The ratio of device pixels to the top-level window's logical pixels: the context's scale over
// the scale the component transforms between it and the window add.
float windowToDeviceScale (float contextScale, const juce::Component& component)
{
    const auto componentScale = juce::Component::getApproximateScaleFactorForComponent (&component);
    return componentScale > 0.0f ? contextScale / componentScale : contextScale;
}
} // namespace

DevicePlacement DevicePlacement::of (juce::Graphics& g, const juce::Component& component)
{
    DevicePlacement placement;
    placement.scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    const auto* top = component.getTopLevelComponent();
    const auto originInWindow = top != nullptr && top != &component
                                    ? top->getLocalPoint (&component, juce::Point<float>())
                                    : juce::Point<float>();
    const auto device = originInWindow * windowToDeviceScale (placement.scale, component);

    // Fractions within a thousandth of a pixel of a whole one are whole: the scale products leave
    // rounding dust.
    const auto split = [] (float v, int& wholePart, float& fractionPart)
    {
        const auto nearest = std::round (v);

        if (std::abs (v - nearest) < placementTolerance)
        {
            wholePart = static_cast<int> (nearest);
            fractionPart = 0.0f;
            return;
        }

        wholePart = static_cast<int> (std::floor (v));
        fractionPart = v - static_cast<float> (wholePart);
    };

    split (device.x, placement.whole.x, placement.fraction.x);
    split (device.y, placement.whole.y, placement.fraction.y);
    return placement;
}

juce::Rectangle<int> DevicePlacement::devicePixelsOf (juce::Rectangle<float> localArea) const noexcept
{
    const auto device = localArea.transformedBy (juce::AffineTransform::scale (scale).translated (fraction));
    return device.getSmallestIntegerContainer().translated (whole.x, whole.y);
}

bool DevicePlacement::sameAs (const DevicePlacement& other) const noexcept
{
    return std::abs (scale - other.scale) < placementTolerance
           && std::abs (fraction.x - other.fraction.x) < placementTolerance
           && std::abs (fraction.y - other.fraction.y) < placementTolerance;
}

void LayerCache::setCachingEnabled (bool enabled) noexcept
{
    cachingEnabled.store (enabled);
}

bool LayerCache::isCachingEnabled() noexcept
{
    return cachingEnabled.load();
}

void LayerCache::draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area,
                       const Painter& paintContent)
{
    if (area.isEmpty())
        return;

    if (! isCachingEnabled())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        paintContent (g);
        return;
    }

    const auto placement = DevicePlacement::of (g, component);

    if (! (valid && image.isValid() && area == renderedArea && placement.sameAs (renderedFor)))
        render (placement, area, paintContent);

    // Image pixel (0, 0) lies on the device pixel that holds the area's top-left corner: undo the
    // sub-pixel offset and the scale, so the copy lands on whole device pixels.
    const auto local = area.getPosition().toFloat();
    const auto offset = juce::Point<float> (std::floor (local.x * placement.scale + placement.fraction.x),
                                            std::floor (local.y * placement.scale + placement.fraction.y))
                        - placement.fraction;
    const auto toLocal = juce::AffineTransform::translation (offset).scaled (1.0f / placement.scale);

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, toLocal);
}

void LayerCache::render (const DevicePlacement& placement, juce::Rectangle<int> area, const Painter& paintContent)
{
    const auto pixels = placement.devicePixelsOf (area.toFloat());
    const auto firstPixel = pixels.getPosition() - placement.whole;

    if (! (image.isValid() && image.getWidth() == pixels.getWidth() && image.getHeight() == pixels.getHeight()))
        image = juce::Image (juce::Image::ARGB, std::max (1, pixels.getWidth()), std::max (1, pixels.getHeight()), true,
                             juce::SoftwareImageType());
    else
        image.clear (image.getBounds());

    {
        juce::Graphics layer (image);
        // Component point p lands on image pixel p * scale + fraction - firstPixel, as it lands on
        // the device.
        layer.addTransform (
            juce::AffineTransform::scale (placement.scale).translated (placement.fraction - firstPixel.toFloat()));
        layer.reduceClipRegion (area);
        paintContent (layer);
    }

    renderedFor = placement;
    renderedArea = area;
    valid = true;
    ++renderCount;
}
