#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Where a component's pixels fall on the device: the scale from its logical pixels to device
// pixels and the device position of its top-left corner, whole part and fraction. A component of
// the window scaled to 150 % may start half-way into a device pixel.
struct DevicePlacement
{
    float scale = 1.0f;
    juce::Point<int> whole;
    juce::Point<float> fraction;

    // The placement of `component` in the paint that `g` belongs to: the context's pixel scale,
    // and the component's position in its top-level window at that scale.
    static DevicePlacement of (juce::Graphics& g, const juce::Component& component);

    // The device pixels the component's area covers, partly or fully, in device coordinates.
    juce::Rectangle<int> devicePixelsOf (juce::Rectangle<float> localArea) const noexcept;

    bool sameAs (const DevicePlacement& other) const noexcept;
};

// Static artwork of a component kept as an image at device resolution. It is rendered once for a
// device placement (scale and sub-pixel offset), a size and a content version, and afterwards
// copied pixel for pixel, without resampling, on every paint that needs it: a meter tick then
// costs a copy of the frame, the scale texts and the caption instead of drawing them again.
class LayerCache
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    // Draws the layer of `area` (in the component's coordinates), rendering it with
    // `paintContent` first when nothing fits: no image yet, another placement or size, or an
    // invalidate since.
    void draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area,
               const Painter& paintContent);

    // The next draw renders the layer again (the content changed).
    void invalidate() noexcept { valid = false; }

    void release() noexcept
    {
        image = {};
        valid = false;
    }

    // How often the layer has been rendered: a test of the cache reads it.
    int getRenderCount() const noexcept { return renderCount; }

    // Process-wide: when off, every layer draws its content straight into the paint instead of
    // copying an image, so that a test can compare both ways of drawing. On by default.
    static void setCachingEnabled (bool enabled) noexcept;
    static bool isCachingEnabled() noexcept;

private:
    void render (const DevicePlacement& placement, juce::Rectangle<int> area, const Painter& paintContent);

    juce::Image image;
    DevicePlacement renderedFor;
    juce::Rectangle<int> renderedArea;
    bool valid = false;
    int renderCount = 0;
};
