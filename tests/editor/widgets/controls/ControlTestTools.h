#pragma once

#include "shell/MirovelChannelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

// Helpers for the knob, switch and selector tests: what a host sees of a parameter, synthetic
// mouse events, and rendering into images.
namespace ControlTestTools
{
// Records the gestures and values a host would see from one parameter, in order.
class HostView : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostView (juce::RangedAudioParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~HostView() override { parameter.removeListener (this); }

    // "begin", "value" and "end", in the order they arrived.
    std::vector<std::string> events;
    std::vector<float> values; // normalised values of the "value" events

    int count (const std::string& kind) const { return (int) std::count (events.begin(), events.end(), kind); }

private:
    void parameterValueChanged (int, float newValue) override
    {
        events.push_back ("value");
        values.push_back (newValue);
    }

    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::RangedAudioParameter& parameter;
};

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier
                                                 | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys ctrlOnly { juce::ModifierKeys::ctrlModifier };

// A mouse event from the desktop's main mouse source, as the component would receive it.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition = {},
                                    juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &target,
             &target,
             time,
             downPosition,
             time,
             1,
             false };
}

inline juce::MouseWheelDetails wheel (float deltaX, float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    return details;
}

// The whole component rendered at its own size on a transparent image.
inline juce::Image render (juce::Component& component, float scale = 1.0f)
{
    const auto width = std::max (1, juce::roundToInt ((float) component.getWidth() * scale));
    const auto height = std::max (1, juce::roundToInt ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Mean of (channel a - channel b) over the area, channels 0 red, 1 green, 2 blue: how strongly
// the area leans towards a hue.
inline float meanLean (const juce::Image& image, juce::Rectangle<int> area, int a, int b)
{
    const auto channel = [] (juce::Colour c, int index) {
        return index == 0 ? (float) c.getRed() : index == 1 ? (float) c.getGreen() : (float) c.getBlue();
    };

    area = area.getIntersection (image.getBounds());
    float sum = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += channel (c, a) - channel (c, b);
        }

    return area.isEmpty() ? 0.0f : sum / (float) (area.getWidth() * area.getHeight());
}

inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    float sum = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();

    return area.isEmpty() ? 0.0f : sum / (float) (area.getWidth() * area.getHeight());
}

// Paints the component, through paintEntireComponent and by calling paint directly, at sizes a
// layout can give it: empty, a few pixels, fractional on the device (20 x 32 at scale 0.1 is
// 2 x 3.2 device px), and its design size at 1x and 2x. Under the sanitizers this catches
// negative sizes, divisions by zero and non-finite geometry.
inline void paintAtAwkwardSizes (juce::Component& component, juce::Point<int> designSize)
{
    struct Size
    {
        int width, height;
        float scale;
    };

    const Size sizes[] = { { 0, 0, 1.0f },
                           { 1, 1, 1.0f },
                           { 2, 3, 1.0f },
                           { 3, 3, 1.0f },
                           { 20, 32, 0.1f },
                           { 33, 33, 0.1f },
                           { designSize.x, designSize.y, 1.0f },
                           { designSize.x, designSize.y, 2.0f } };

    for (const auto& size : sizes)
    {
        component.setSize (size.width, size.height);
        render (component, size.scale);

        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (size.scale));
        component.paint (g);
    }

    component.setSize (designSize.x, designSize.y);
}

inline void setPlain (juce::AudioProcessorValueTreeState& tree, const char* id, float plainValue)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return tree.getRawParameterValue (id)->load();
}
} // namespace ControlTestTools
