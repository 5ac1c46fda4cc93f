/*
 * These tests check the section toggle in its slide and LED looks, and in other combinations of
 * its constructor's three flags. Each click flips the bound bool and sends exactly one gesture.
 * Host changes reach the cached state on the shared timer tick, and a paint during a pending
 * change resets that state to -1. The slide's thumb moves right and the bare track glows in the
 * accent when on. The LED lights in the accent when on. A missing parameter leaves the tree
 * untouched.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/SectionToggle.h"

using namespace ControlTestTools;

namespace
{
const std::vector<std::string> onePair { "begin", "value", "end" };

// The slide look passes no label and sets only the last flag. The tests give it ids other than the
// default.
std::unique_ptr<SectionToggle> makeSlide (MirovelChannelProcessor& processor, const char* id = "eqOn")
{
    auto toggle = std::make_unique<SectionToggle> (processor.apvts, id, ConsolePalette::accent, "", false, false, true);
    toggle->setSize (34, 18);
    return toggle;
}

// The LED look passes the label "LINK" and sets only the middle flag, at 50 x 18.
std::unique_ptr<SectionToggle> makeLed (MirovelChannelProcessor& processor, const char* id = "compLink")
{
    auto toggle = std::make_unique<SectionToggle> (processor.apvts, id, ConsolePalette::accent, "LINK", false, true,
                                                   false);
    toggle->setSize (50, 18);
    return toggle;
}
} // namespace

TEST (SectionToggle, EachClickTogglesAsOneGestureInEitherLook)
{
    MirovelChannelProcessor processor;

    // compOn runs in the slide look and compLink in the LED look. Both start off.
    for (const auto* id : { "compOn", "compLink" })
    {
        SCOPED_TRACE (id);
        auto& parameter = *processor.apvts.getParameter (id);
        auto toggle = juce::String (id) == "compOn" ? makeSlide (processor, id) : makeLed (processor, id);

        // From off, the sequence 1, 0, 1 shows each click flipping the value, not only setting it.
        for (const float expected : { 1.0f, 0.0f, 1.0f })
        {
            HostView host (parameter);
            // Point (10, 9) lies on the body of both looks.
            toggle->mouseDown (mouseEvent (*toggle, { 10, 9 }, leftButton, { 10, 9 }));

            EXPECT_EQ (host.events, onePair);
            EXPECT_EQ (parameter.getValue(), expected);
            EXPECT_EQ (toggle->getLastState(), (int) expected);
        }
    }
}

TEST (SectionToggle, HostChangeShowsAfterOneTimerTick)
{
    MirovelChannelProcessor processor;
    auto toggle = makeSlide (processor, "compOn");
    EXPECT_EQ (toggle->getSharedTimerInterval(), 83);

    // The first tick primes the cached state with 0. The change to 1 shows on the next tick.
    toggle->sharedTimerCallback();
    EXPECT_EQ (toggle->getLastState(), 0);
    setPlain (processor.apvts, "compOn", 1.0f);
    toggle->sharedTimerCallback();
    EXPECT_EQ (toggle->getLastState(), 1);

    setPlain (processor.apvts, "compOn", 0.0f);
    render (*toggle);
    // The paint came while the change back to 0 was pending, so the state reads -1 until the next
    // tick takes 0.
    EXPECT_EQ (toggle->getLastState(), -1);
    toggle->sharedTimerCallback();
    EXPECT_EQ (toggle->getLastState(), 0);
}

TEST (SectionToggle, SlideThumbMovesRightAndTheTrackGlowsWhenOn)
{
    MirovelChannelProcessor processor;
    auto toggle = makeSlide (processor, "compOn");

    // 34 x 18: thumb 17.6 px wide at x 2.5 (off) or 13.9 (on); the left and right ends of the
    // track are either thumb or bare track.
    const juce::Rectangle<int> leftEnd { 4, 7, 4, 4 }, rightEnd { 27, 7, 4, 4 };

    const auto off = render (*toggle);
    setPlain (processor.apvts, "compOn", 1.0f);
    const auto on = render (*toggle);

    // When off, the thumb end is brighter than the bare right end, and turning on lights that
    // right end.
    EXPECT_GT (meanBrightness (off, leftEnd), meanBrightness (off, rightEnd) + 0.08f);
    EXPECT_GT (meanBrightness (on, rightEnd), meanBrightness (off, rightEnd) + 0.08f);
    // When on, the left end is bare track and leans green over red.
    EXPECT_GT (meanLean (on, leftEnd, 1, 0), 20.0f); // uncovered track glows green
    EXPECT_LT (std::abs (meanLean (off, leftEnd, 1, 0)), 15.0f);
}

TEST (SectionToggle, LedLightsInTheAccentWhenOn)
{
    MirovelChannelProcessor processor;
    auto toggle = makeLed (processor, "compLink");

    // 50 x 18: LED of radius 2.2 centred at x 9.6, y 9 (10.7 when the face sinks).
    const juce::Rectangle<int> led { 7, 8, 5, 5 };

    const auto off = meanLean (render (*toggle), led, 1, 0);
    setPlain (processor.apvts, "compLink", 1.0f);
    const auto on = meanLean (render (*toggle), led, 1, 0);

    EXPECT_LT (std::abs (off), 15.0f);
    EXPECT_GT (on, off + 25.0f);
}

TEST (SectionToggle, WithoutItsParameterItDrawsOffAndIgnoresClicks)
{
    MirovelChannelProcessor processor;
    const auto before = processor.apvts.copyState().toXmlString();
    auto toggle = makeSlide (processor, "noSuchParameter");

    toggle->mouseDown (mouseEvent (*toggle, { 10, 9 }, leftButton, { 10, 9 }));
    toggle->sharedTimerCallback();

    // Even after a tick, the state stays at 0, because there is no parameter to read.
    EXPECT_EQ (toggle->getLastState(), 0);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST (SectionToggle, PaintsEveryLookInBothStatesAtAwkwardSizes)
{
    MirovelChannelProcessor processor;

    struct Look
    {
        // These three flags are passed in order as the constructor's last three arguments.
        bool first, led, slide;
        juce::Point<int> designSize;
    };

    // The looks are slide only, LED only, the first flag only, none set and all set. Looks with
    // the slide flag use the slide's 34 x 18 size.
    const Look looks[] = { { false, false, true, { 34, 18 } },
                           { false, true, false, { 50, 18 } },
                           { true, false, false, { 50, 18 } },
                           { false, false, false, { 50, 18 } },
                           { true, true, true, { 34, 18 } } };

    for (const auto& look : looks)
    {
        for (const float value : { 0.0f, 1.0f })
        {
            // The value is set before building the toggle, so it starts in that state.
            setPlain (processor.apvts, "eqOn", value);
            SectionToggle toggle (processor.apvts, "eqOn", ConsolePalette::accent, "LABEL", look.first, look.led,
                                  look.slide);
            paintAtAwkwardSizes (toggle, look.designSize);
        }
    }
}
