#pragma once

// Helpers for the display tests: synthetic mouse events, a parameter listener that records
// gestures and values, and pixel access on rendered images.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace displaytest
{
// A mouse event on `component` at `position`, as JUCE delivers it (left button unless `mods`
// says otherwise).
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1, juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, downPosition, now, clicks, false);
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// Records what a parameter tells its listeners, in order.
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind
        {
            begin,
            end,
            value
        } kind;
        float normalisedValue = 0.0f;
    };

    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    int count (Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    bool allValuesFinite() const
    {
        for (const auto& e : events)
            if (e.kind == Event::value && ! std::isfinite (e.normalisedValue))
                return false;
        return true;
    }

    // True when every value change lies inside a begin..end pair and the pairs do not nest.
    bool valuesOnlyInsideGestures() const
    {
        bool open = false;
        for (const auto& e : events)
        {
            if (e.kind == Event::begin)
            {
                if (open)
                    return false;
                open = true;
            }
            else if (e.kind == Event::end)
            {
                if (! open)
                    return false;
                open = false;
            }
            else if (! open)
                return false;
        }
        return ! open;
    }

    std::vector<Event> events;

private:
    void parameterValueChanged (int, float newValue) override { events.push_back ({ Event::value, newValue }); }
    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back ({ starting ? Event::begin : Event::end, 0.0f });
    }

    juce::AudioProcessorParameter& parameter;
};

// Paints a component into an image of its own size (at least 1 x 1) by calling its paint().
inline juce::Image render (juce::Component& component, int minimumSize = 1)
{
    juce::Image image (juce::Image::ARGB, std::max (minimumSize, component.getWidth()),
                       std::max (minimumSize, component.getHeight()), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}
} // namespace displaytest
