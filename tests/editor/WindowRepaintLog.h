#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands in for the window system under a top-level component: JUCE reports every area that the
// component or any child asks to repaint to the component's cached image, and this one records
// them, then repaints exactly those areas into a picture of the window kept between updates, as
// a window's backing store is kept. Where nothing asked for a repaint the picture keeps what it
// showed before; after a resize the new part starts black, as a grown window does.
class WindowRepaintLog : public juce::CachedComponentImage
{
public:
    // Attaches a log to `window`, which owns it from then on.
    static WindowRepaintLog& attachTo (juce::Component& window)
    {
        auto* log = new WindowRepaintLog (window);
        window.setCachedComponentImage (log);
        log->clear();
        log->picture = juce::Image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true,
                                    juce::SoftwareImageType());
        log->dirty.add (window.getLocalBounds());
        return *log;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add (window.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    // The areas asked for since the last update or clear.
    const juce::RectangleList<int>& getDirty() const noexcept { return dirty; }
    void clear() { dirty.clear(); }

    // Repaints the recorded areas into the picture and returns it.
    const juce::Image& update()
    {
        if (picture.getWidth() != window.getWidth() || picture.getHeight() != window.getHeight())
        {
            juce::Image grown (juce::Image::ARGB, window.getWidth(), window.getHeight(), true,
                               juce::SoftwareImageType());
            grown.clear (grown.getBounds(), juce::Colours::black);
            juce::Graphics (grown).drawImageAt (picture, 0, 0);
            picture = grown;
        }

        auto areas = dirty;
        dirty.clear();
        areas.clipTo (picture.getBounds());

        if (! areas.isEmpty())
        {
            juce::Graphics g (picture);
            g.reduceClipRegion (areas);

            // A window's backing store is cleared before a repaint (JUCE does so on Linux).
            for (const auto& area : areas)
                picture.clear (area);

            window.paintEntireComponent (g, true);
        }

        return picture;
    }

private:
    explicit WindowRepaintLog (juce::Component& windowToWatch) : window (windowToWatch) {}

    juce::Component& window;
    juce::RectangleList<int> dirty;
    juce::Image picture;
};
