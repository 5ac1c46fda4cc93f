#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// Counts the repaints a component asks for. JUCE hands every repaint request of a visible component
// to its cached image first; this one only counts them (and paints nothing, so install it only on
// components whose pixels the test does not look at).
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& component)
    {
        component.setCachedComponentImage (new Counter (count));
        *count = 0; // installing it asks for one repaint
    }

    int get() const noexcept { return *count; }

    // The requests since the last call.
    int take() noexcept
    {
        const auto n = *count;
        *count = 0;
        return n;
    }

private:
    struct Counter : juce::CachedComponentImage
    {
        explicit Counter (std::shared_ptr<int> target) : requests (std::move (target)) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++*requests > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++*requests > 0; }
        void releaseResources() override {}

        std::shared_ptr<int> requests;
    };

    std::shared_ptr<int> count = std::make_shared<int> (0);
};

// The component with its children, painted into a cleared image at `scale` device pixels per
// logical pixel, as JUCE's software renderer paints a window at that display scale.
inline juce::Image renderComponent (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       std::max (1, static_cast<int> (std::ceil (static_cast<float> (component.getWidth()) * scale))),
                       std::max (1, static_cast<int> (std::ceil (static_cast<float> (component.getHeight()) * scale))),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Colour distance in the largest channel difference, alpha included.
inline int colourDistance (juce::Colour a, juce::Colour b) noexcept
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 3) noexcept
{
    return colourDistance (a, b) <= tolerance;
}

// Counts the pixels of the area that are within `tolerance` of the colour.
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}
