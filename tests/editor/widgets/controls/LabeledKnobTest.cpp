/*
 * Tests a knob with a caption label below it, made by createLabeledKnob and attached to a
 * parameter of the processor's tree. The attachment supplies the range, value text and
 * double-click default. Any value change (drag, press, wheel, host) shows the value in the label
 * for 54 timer ticks, fades it out over 10, swaps back to the caption and fades in over 10. Other
 * tests cover building under a host thread's message manager lock, choosing a filmstrip from the
 * colour, layout, host gestures closed on destruction, and vector pointer angles. Timer ticks are
 * driven by calling timerCallback directly.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsoleLookAndFeel.h"
#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/LabeledKnob.h"
#include "support/MessageQueue.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace ControlTestTools;

namespace
{
// The console look with no usable filmstrip, so knobs are drawn as vector knobs.
struct VectorKnobLookAndFeel : ConsoleLookAndFeel
{
    // All four strips are emptied, so no colour a test passes can reach a filmstrip.
    VectorKnobLookAndFeel()
    {
        for (auto* strip : { &mainStrip, &gainStrip, &freqStrip, &otherStrip })
            loadFilmstrip (*strip, juce::Image());
    }
};

struct KnobFixture
{
    // `processor` is declared before `knob`, so it is built first and the knob's initialiser can
    // use its tree. The knob is also destroyed before the processor, so the attachment never
    // outlives the tree.
    explicit KnobFixture (const char* id, const juce::String& caption = "TRIM",
                          juce::Colour colour = ConsolePalette::bronze)
        : knob (createLabeledKnob (processor.apvts, id, caption, colour))
    {
        knob->setSize (86, 86);
    }

    // Callers pass only ids the processor defines.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // Steps the flash animation without a running message loop; each call is one tick.
    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            knob->timerCallback();
    }

    MirovelChannelProcessor processor;
    std::unique_ptr<LabeledKnob> knob;
};

bool isBright (const juce::Image& image, juce::Point<float> at)
{
    // Floors to the pixel containing the point. A brightness above one half counts as part of the
    // pointer or marker.
    return image.getPixelAt ((int) std::floor (at.x), (int) std::floor (at.y)).getPerceivedBrightness() > 0.5f;
}

// Builds a knob as a Linux VST3 host opens the plug-in's window: on a thread of its own that
// holds the message manager's lock while the message thread goes on dispatching. `then` runs on
// that thread after the lock is released; the messages the two left behind are delivered before
// the knob is returned.
std::unique_ptr<LabeledKnob> buildOnAHostThread (juce::AudioProcessorValueTreeState& tree, const char* id,
                                                 const juce::String& caption, const std::function<void()>& then)
{
    // Written on the host thread and read only after join, which orders the two accesses.
    std::unique_ptr<LabeledKnob> knob;
    // Atomic, so the message thread's loop can poll it while the host thread sets it.
    std::atomic<bool> finished { false };

    std::thread host (
        [&]
        {
        {
            // Taking this lock needs the message thread to dispatch a message, which is why the
            // loop below keeps dispatching rather than just waiting.
            const juce::MessageManagerLock lock;
            knob = createLabeledKnob (tree, id, caption, ConsolePalette::slate);
        }
        then();
        finished = true;
    });

    // When no message was dispatched, it yields instead of spinning.
    while (! finished)
        if (! MessageQueue::dispatchNext (true))
            std::this_thread::yield();

    host.join();
    deliverPendingMessages();
    // Sized only after the leftover messages are delivered, so layout happens on this thread at
    // the design size.
    knob->setSize (86, 86);
    return knob;
}

// Degrees count clockwise from straight up. Screen y grows downward, hence the minus on cos. For
// example, 90 degrees at radius 10 from (43, 35.5) gives (53, 35.5).
juce::Point<float> onRay (juce::Point<float> centre, float radius, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}
} // namespace

TEST (LabeledKnob, StartsBoundWithItsCaptionAndNoFlash)
{
    KnobFixture fixture ("inputGain", "TRIM", ConsolePalette::bronze);
    auto& knob = *fixture.knob;

    EXPECT_TRUE (knob.isAttached());
    EXPECT_EQ (knob.label.getText(), "TRIM");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), ConsolePalette::textDim);
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (knob.flashState, 0);
    EXPECT_FALSE (knob.isTimerRunning());

    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), ConsolePalette::bronze);

    // The parameter's range, value text and default come from the attachment.
    EXPECT_EQ (knob.slider.getMinimum(), -12.0);
    EXPECT_EQ (knob.slider.getMaximum(), 24.0);
    EXPECT_EQ (knob.slider.getTextFromValue (3.0), "+3.0 dB");
    EXPECT_EQ (knob.slider.getDoubleClickReturnValue(), 0.0);
}

// An unsynced slider jumping from its range's low end to the parameter's value must not count as a
// change. Only a value the host thread sets after building should flash.
TEST (LabeledKnob, BuiltOffTheMessageThreadOpensOnItsCaptionAndFlashesOnlyARealChange)
{
    // mfFreq rests at 1 kHz, far from where an unsynced slider starts (its range's low end).
    struct Case
    {
        const char* name;
        float normalisedChange; // set by the host thread after building; negative: none
        const char* expectedText;
        int expectedFlashState;
    };

    for (const auto& test : { Case { "opened, nothing changed", -1.0f, "MID FREQ", 0 },
                              Case { "changed while opening", 1.0f, "7.00 kHz", 1 } })
    {
        SCOPED_TRACE (test.name);
        MirovelChannelProcessor processor;
        auto& parameter = *processor.apvts.getParameter ("mfFreq");

        const auto knob = buildOnAHostThread (processor.apvts, "mfFreq", "MID FREQ",
                                              [&]
                                              {
            if (test.normalisedChange >= 0.0f)
                parameter.setValueNotifyingHost (test.normalisedChange);
        });

        // Either way, the slider ends up showing the parameter's current value.
        EXPECT_EQ (knob->slider.getValue(), (double) parameter.convertFrom0to1 (parameter.getValue()));
        EXPECT_EQ (knob->label.getText(), juce::String (test.expectedText));
        EXPECT_EQ (knob->flashState, test.expectedFlashState);
    }
}

TEST (LabeledKnob, TransparentColourLeavesTheLookAndFeelsFill)
{
    MirovelChannelProcessor processor;
    // Built with the constructor rather than the factory, using a transparent colour.
    LabeledKnob knob (processor.apvts, "inputGain", "TRIM", juce::Colours::transparentBlack);

    EXPECT_FALSE (knob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
}

// Only exact opaque colours get a strip name. A colour one step off in its last byte, or one with
// alpha 0x80, gets no "filmstrip" property.
TEST (LabeledKnob, FactoryPicksTheFilmstripFromTheColour)
{
    const std::pair<juce::Colour, const char*> cases[] = {
        { juce::Colour (0xffb98a4e), "gain" },  { juce::Colour (0xff5b7e9c), "freq" },
        { juce::Colour (0xff5fa07a), "other" }, { juce::Colour (0xff4fae78), nullptr },
        { juce::Colour (0xffb98a4f), nullptr }, { juce::Colour (0x80b98a4e), nullptr },
    };

    MirovelChannelProcessor processor;

    for (const auto& [colour, strip] : cases)
    {
        SCOPED_TRACE (colour.toDisplayString (true));
        const auto knob = createLabeledKnob (processor.apvts, "lfGain", "LF GAIN", colour);
        const auto* property = knob->slider.getProperties().getVarPointer ("filmstrip");

        if (strip == nullptr)
        {
            EXPECT_EQ (property, nullptr);
        }
        else
        {
            EXPECT_EQ (property != nullptr ? property->toString() : juce::String(), strip);
        }

        EXPECT_EQ (knob->getParentComponent(), nullptr); // the caller adds it
    }
}

TEST (LabeledKnob, LabelTakesTheBottomFifteenPixelsAtMost)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label, slider;
    };

    // The label takes min(15, height) at the bottom and the slider gets the rest. At 86 high the
    // label sits at y 71 and the slider is 71 high. At 15 or 10 high the label fills the whole
    // height and the slider gets zero height at y 0.
    const Case cases[] = { { 86, 86, { 0, 71, 86, 15 }, { 0, 0, 86, 71 } },
                           { 60, 15, { 0, 0, 60, 15 }, { 0, 0, 60, 0 } },
                           { 40, 10, { 0, 0, 40, 10 }, { 0, 0, 40, 0 } },
                           { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } };

    KnobFixture fixture ("inputGain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        fixture.knob->setSize (c.width, c.height);
        EXPECT_EQ (fixture.knob->label.getBounds(), c.label);
        EXPECT_EQ (fixture.knob->slider.getBounds(), c.slider);
    }
}

// Timeline: a change sets state 1 and starts the timer. After 54 ticks the state is 2 and alpha
// falls by 0.1 per tick. At tick 64 the caption returns with alpha 0 and state 3. By tick 74 alpha
// is 1, the state is 0 and the timer stops.
TEST (LabeledKnob, ValueShowsFor54TicksThenFadesToTheCaptionAndBack)
{
    KnobFixture fixture ("hpfFreq", "HPF", ConsolePalette::slate);
    auto& knob = *fixture.knob;

    // Normalised 0 is the default 20 Hz, so this set is no change and starts no flash.
    fixture.parameter ("hpfFreq").setValueNotifyingHost (0.0f); // from the default 20 Hz: no change
    EXPECT_EQ (knob.flashState, 0);

    // The synchronous notification updates the label before the next line runs.
    knob.slider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.label.getText(), "100 Hz");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), ConsolePalette::text);
    EXPECT_TRUE (knob.isTimerRunning());

    fixture.tick (53);
    EXPECT_EQ (knob.flashState, 1);
    fixture.tick (1); // tick 54: the fade begins on the next tick
    EXPECT_EQ (knob.flashState, 2);
    EXPECT_EQ (knob.label.getAlpha(), 1.0f);

    fixture.tick (9); // tick 63: nearly faded, still the value
    EXPECT_EQ (knob.label.getText(), "100 Hz");
    EXPECT_NEAR (knob.label.getAlpha(), 0.1f, 0.005f); // components keep alpha in 8 bits

    fixture.tick (1); // tick 64: the caption is back, invisible
    EXPECT_EQ (knob.label.getText(), "HPF");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), ConsolePalette::textDim);
    EXPECT_EQ (knob.label.getAlpha(), 0.0f);
    EXPECT_EQ (knob.flashState, 3);

    fixture.tick (9); // tick 73: fading in
    EXPECT_NEAR (knob.label.getAlpha(), 0.9f, 0.005f);
    EXPECT_TRUE (knob.isTimerRunning());

    fixture.tick (1); // tick 74: opaque, at rest
    EXPECT_EQ (knob.label.getAlpha(), 1.0f);
    EXPECT_EQ (knob.flashState, 0);
    EXPECT_FALSE (knob.isTimerRunning());
}

TEST (LabeledKnob, ChangeMidFadeRestartsAtTheValue)
{
    // 58 ticks is 4 into the fade-out and 68 is 4 into the fade-in.
    for (const int ticksBefore : { 58, 68 }) // fading out, fading in
    {
        SCOPED_TRACE (ticksBefore);
        KnobFixture fixture ("inputGain");
        auto& knob = *fixture.knob;

        fixture.parameter ("inputGain").setValueNotifyingHost (0.5f);
        fixture.tick (ticksBefore);
        ASSERT_LT (knob.label.getAlpha(), 1.0f);

        // A host change reaches the knob through the attachment like a drag does.
        fixture.parameter ("inputGain").setValueNotifyingHost (0.75f);
        // 0.75 of the -12 to 24 range is -12 + 0.75 × 36 = 15, shown as "+15.0 dB".
        EXPECT_EQ (knob.label.getText(), "+15.0 dB");
        EXPECT_EQ (knob.label.getAlpha(), 1.0f);
        EXPECT_EQ (knob.flashState, 1);

        // 64 ticks bring back the caption, and 10 more reach rest.
        fixture.tick (54 + 10);
        EXPECT_EQ (knob.label.getText(), "TRIM");
        fixture.tick (10);
        EXPECT_EQ (knob.flashState, 0);
    }
}

TEST (LabeledKnob, PressShowsTheValueAndTheFlashReturnsToTheCurrentCaption)
{
    KnobFixture fixture ("compRelease", "RELEASE", ConsolePalette::sage);
    auto& knob = *fixture.knob;

    // A press on the knob itself flashes the current value without changing it.
    knob.mouseDown (mouseEvent (knob.slider, { 43.0f, 35.0f }, leftButton));
    EXPECT_EQ (knob.label.getText(), "200 ms");
    EXPECT_EQ (knob.flashState, 1);

    // The caption is read when the fade swaps back, not when the flash starts.
    knob.caption = "DECAY"; // replaced by the editor while the value shows
    fixture.tick (64);
    EXPECT_EQ (knob.label.getText(), "DECAY");
}

// Without a parameter the knob still moves, steps and flashes, but the tree's state stays
// identical.
TEST (LabeledKnob, WithoutItsParameterItTurnsFlashesAndStepsButChangesNothing)
{
    MirovelChannelProcessor processor;
    const auto before = processor.apvts.copyState().toXmlString();
    const auto knob = createLabeledKnob (processor.apvts, "noSuchParameter", "GHOST", ConsolePalette::bronze);
    knob->setSize (86, 86);
    knob->slider.setFineStepKind (1, {}, {});

    EXPECT_FALSE (knob->isAttached());
    EXPECT_EQ (knob->slider.getFineRange().start, knob->slider.getMinimum());

    // A Ctrl wheel step moves the value by the fine step of 0.1.
    knob->slider.mouseWheelMove (mouseEvent (knob->slider, { 43, 35 }, ctrlOnly, {}, juce::Time (1000)), wheel (0, 1));
    EXPECT_NEAR (knob->slider.getValue(), 0.1, 1.0e-6);
    EXPECT_EQ (knob->flashState, 1);

    knob->slider.mouseDown (mouseEvent (knob->slider, { 43, 35 }, leftButton, { 43, 35 }));
    knob->slider.mouseDrag (mouseEvent (knob->slider, { 60, 35 }, leftButton, { 43, 35 }));
    EXPECT_GT (knob->slider.getValue(), 0.5);

    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

// Destroying the knob mid-drag closes the press's open gesture with exactly one end and no new
// begin. This holds even after a double-click has opened and closed a gesture of its own inside
// the press.
TEST (LabeledKnob, DestroyedMidDragClosesTheHostGestureOnce)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool doubleClickInsideThePress; // JUCE's own begin and end of gesture, nested in the press's
    };

    for (const auto& c : { Case { "plain drag", leftButton, false }, Case { "fine drag", ctrlLeftButton, false },
                           Case { "plain drag after a nested gesture", leftButton, true },
                           Case { "fine drag after a nested gesture", ctrlLeftButton, true } })
    {
        SCOPED_TRACE (c.name);
        KnobFixture fixture ("inputGain");
        fixture.knob->slider.setFineStepKind (1, {}, {});
        HostView host (fixture.parameter ("inputGain"));
        auto& slider = fixture.knob->slider;

        slider.mouseDown (mouseEvent (slider, { 43, 35 }, c.mods, { 43, 35 }));

        if (c.doubleClickInsideThePress)
            slider.mouseDoubleClick (mouseEvent (slider, { 43, 35 }, c.mods, { 43, 35 }));

        slider.mouseDrag (mouseEvent (slider, { 63, 35 }, c.mods, { 43, 35 }));
        // Counted before the reset, so only the events the destruction sends are compared.
        const auto beginsBefore = host.count ("begin");
        const auto endsBefore = host.count ("end");
        ASSERT_EQ (beginsBefore - endsBefore, 1); // the press's gesture is open

        fixture.knob.reset();

        EXPECT_EQ (host.count ("begin"), beginsBefore);
        EXPECT_EQ (host.count ("end"), endsBefore + 1);
        EXPECT_EQ (host.events.front(), "begin");
        EXPECT_EQ (host.events.back(), "end");
    }
}

// JUCE delivers a double-click after the second press's release: the knob goes back to the
// parameter's default in a gesture of its own, after the two presses' own pairs.
TEST (LabeledKnob, DoubleClickResetsToTheDefaultInOneGesture)
{
    KnobFixture fixture ("compThresh", "THRESH");
    auto& parameter = fixture.parameter ("compThresh");
    // Moved away from the default so the double-click makes a real change.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (-30.0f));
    ASSERT_NE (parameter.getValue(), parameter.getDefaultValue());

    HostView host (parameter);
    auto& slider = fixture.knob->slider;
    const juce::Point<float> at { 43, 35 };

    for (int press = 0; press < 2; ++press)
    {
        slider.mouseDown (mouseEvent (slider, at, leftButton, at));
        slider.mouseUp (mouseEvent (slider, at, leftButton, at));
    }

    // Each press and release makes its own begin/end pair with no value.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "end", "begin", "end" }));
    EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), -30.0f); // a press is no change

    slider.mouseDoubleClick (mouseEvent (slider, at, leftButton, at));

    EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue());
    // The 4 events from the presses plus 3 from the reset's gesture make 7.
    ASSERT_EQ (host.events.size(), 7u);
    EXPECT_EQ (std::vector<std::string> (host.events.begin() + 4, host.events.end()),
               (std::vector<std::string> { "begin", "value", "end" }));
    EXPECT_EQ (host.values.back(), parameter.getDefaultValue());
    // The reset flashes the default's text in the label.
    EXPECT_EQ (fixture.knob->label.getText(), parameter.getText (parameter.getDefaultValue(), 0));
}

TEST (LabeledKnob, DestroyedAtRestSendsNothing)
{
    KnobFixture fixture ("inputGain");
    HostView host (fixture.parameter ("inputGain"));

    fixture.knob.reset();
    EXPECT_TRUE (host.events.empty());
}

TEST (LabeledKnob, VectorKnobPointsAtItsValueOnTheConsoleSweep)
{
    // Pointer angles in degrees from straight up, clockwise: the sweep runs from -135 to +135,
    // so the pointer meets the zero marker and the ends of the tick scale.
    struct Case
    {
        const char* id;
        float value;
        float pointerDegrees;
        bool onZeroMarker;
    };

    // For inputGain, 0 is (0 + 12) / 36 = one third of the range, so the angle is -135 + 270 / 3 =
    // -45.
    const Case cases[] = { { "lfGain", 0.0f, 0.0f, true },      // -12..12 at 0: straight up
                           { "inputGain", 0.0f, -45.0f, true }, // -12..24 at 0: a third of the sweep
                           { "lfGain", -12.0f, -135.0f, false },
                           { "lfGain", 12.0f, 135.0f, false } };

    VectorKnobLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        KnobFixture fixture (c.id);
        fixture.knob->setLookAndFeel (&lookAndFeel);
        fixture.parameter (c.id).setValueNotifyingHost (fixture.parameter (c.id).convertTo0to1 (c.value));

        const auto image = render (*fixture.knob);
        // Detached right after rendering, so the knob never keeps a pointer to the look.
        fixture.knob->setLookAndFeel (nullptr);

        // Slider 86 x 71 inside the knob: knob box inset by 4, centre (43, 35.5), R = 31.5; the
        // pointer runs from 0.41 R to 0.74 R, the zero marker from 0.86 R to 0.99 R.
        const juce::Point<float> centre { 43.0f, 35.5f };

        // Radii 14 to 20 fall within the pointer's span of 12.9 to 23.3 px (0.41 R to 0.74 R).
        // Points 15 degrees to either side must be dark, so the pointer lies at the expected
        // angle.
        for (const auto radius : { 14.0f, 16.0f, 18.0f, 20.0f })
        {
            SCOPED_TRACE (radius);
            EXPECT_TRUE (isBright (image, onRay (centre, radius, c.pointerDegrees)));
            EXPECT_FALSE (isBright (image, onRay (centre, radius, c.pointerDegrees - 15.0f)));
            EXPECT_FALSE (isBright (image, onRay (centre, radius, c.pointerDegrees + 15.0f)));
        }

        if (c.onZeroMarker)
        {
            // Radius 28 lies within the zero marker's span of 27.1 to 31.2 px.
            EXPECT_TRUE (isBright (image, onRay (centre, 28.0f, c.pointerDegrees)));
        }
    }
}

TEST (LabeledKnob, PaintsAtAnySizeWithOrWithoutFilmstrips)
{
    struct Size
    {
        int width, height;
        float scale;
    };

    // Empty, tiny, fractional on the device (20 x 32 at 0.1 is 2 x 3.2 device px), design size,
    // and design size on a 2x display.
    const Size sizes[] = { { 0, 0, 1.0f },   { 2, 3, 1.0f },   { 3, 3, 1.0f },  { 20, 32, 0.1f },
                           { 33, 33, 0.1f }, { 86, 86, 1.0f }, { 86, 86, 2.0f } };

    ConsoleLookAndFeel filmstrips;
    VectorKnobLookAndFeel vectors;

    for (auto* lookAndFeel :
         { static_cast<juce::LookAndFeel*> (&filmstrips), static_cast<juce::LookAndFeel*> (&vectors) })
    {
        for (const auto normalised : { 0.0f, 1.0f })
        {
            for (const auto& size : sizes)
            {
                SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height) + " at "
                              + juce::String (size.scale));
                KnobFixture fixture ("lfGain");
                fixture.knob->setLookAndFeel (lookAndFeel);
                fixture.parameter ("lfGain").setValueNotifyingHost (normalised);
                fixture.knob->setSize (size.width, size.height);

                // The sizes include empty, tiny and fractional device sizes. Only the design width
                // of 86 is checked for brightness; the others only have to paint.
                const auto image = render (*fixture.knob, size.scale);
                // A 4 x 4 target smaller than the slider, painted by calling paint on the slider
                // directly.
                juce::Image direct (juce::Image::ARGB, 4, 4, true);
                juce::Graphics g (direct);
                fixture.knob->slider.paint (g);

                if (size.width == 86)
                {
                    EXPECT_GT (meanBrightness (image, image.getBounds()), 0.01f);
                }

                fixture.knob->setLookAndFeel (nullptr);
            }
        }
    }
}
