/*
 * Tests a two-half switch bound to one parameter. A click on either half writes 0 or 1, swapped
 * when `invert` is set, as a single begin/value/end gesture. A shared timer polling every 66 ms
 * records the last state it saw, painting reads the parameter directly, and a caption takes a
 * strip at the bottom. The tests call mouseDown and sharedTimerCallback by hand and render to
 * images, judging which half is lit from the green lean of a box inside each half.
 */
#include <gtest/gtest.h>

#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/FreqSwitch.h"

using namespace ControlTestTools;

namespace
{
// The exact host event sequence expected from one click, whether or not the value changes.
const std::vector<std::string> onePair { "begin", "value", "end" };

// Sends only a press and no release, so the tests show the switch acts on mouse-down. The default
// y of 10 lies inside the halves of a 40 px high switch.
void click (juce::Component& control, float x, float y = 10.0f)
{
    control.mouseDown (mouseEvent (control, { x, y }, leftButton, { x, y }));
}

// Green lean of the two halves' faces of a 72 x 40 switch with a caption (halves 20 px high).
std::pair<float, float> halfGlow (const juce::Image& image)
{
    // Each box stays clear of the split at x = 36: the left box spans x 6 to 30 and the right box
    // x 43 to 67. Both span y 5 to 17, inside the 20 px halves.
    return { meanLean (image, { 6, 5, 24, 12 }, 1, 0), meanLean (image, { 43, 5, 24, 12 }, 1, 0) };
}
} // namespace

// Each case starts from both 0 and 1, so a click that lands on the half already set must still
// send the full begin/value/end sequence.
TEST (FreqSwitch, ClickSetsTheHalfClickedAsOneGestureEvenWhenUnchanged)
{
    struct Case
    {
        bool invert;
        float x;
        float expected;
    };

    // Width 72: the middle (x = 36) belongs to the left half, which writes 0 plain and 1 inverted.
    const Case cases[] = { { false, 0.0f, 0.0f },  { false, 20.0f, 0.0f }, { false, 36.0f, 0.0f },
                           { false, 36.1f, 1.0f }, { false, 71.9f, 1.0f }, { true, 0.0f, 1.0f },
                           { true, 36.0f, 1.0f },  { true, 36.1f, 0.0f },  { true, 71.9f, 0.0f } };

    MirovelChannelProcessor processor;
    auto& parameter = *processor.apvts.getParameter ("lfFreqHi");
    FreqSwitch control (processor.apvts, "lfFreqHi", "60", "150", "LF FREQ");
    control.setSize (72, 40);

    for (const auto& c : cases)
    {
        for (const float before : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (c.invert ? "inverted " : "plain ") + "x = " + juce::String (c.x) + " from "
                          + juce::String (before));
            control.invert = c.invert;
            parameter.setValueNotifyingHost (before);
            // Created after the starting value is set, so it records only the click's own events.
            HostView host (parameter);

            click (control, c.x);

            EXPECT_EQ (host.events, onePair);
            EXPECT_EQ (parameter.getValue(), c.expected);
            EXPECT_EQ (control.getLastState(), (int) c.expected);
        }
    }
}

// -1 means the timer has seen no state yet. A parameter change moves the last state only on the
// next tick, not when it is set.
TEST (FreqSwitch, HostChangeShowsAfterOneTimerTick)
{
    MirovelChannelProcessor processor;
    FreqSwitch control (processor.apvts, "hfFreqHi", "8k", "16k", "HF FREQ");
    EXPECT_EQ (control.getLastState(), -1);
    EXPECT_TRUE (control.isSharedTimerRunning());
    EXPECT_EQ (control.getSharedTimerInterval(), 66);

    control.sharedTimerCallback();
    EXPECT_EQ (control.getLastState(), 0);

    setPlain (processor.apvts, "hfFreqHi", 1.0f);
    EXPECT_EQ (control.getLastState(), 0);
    control.sharedTimerCallback();
    EXPECT_EQ (control.getLastState(), 1);
}

// Paint reads the parameter itself and sets the last state back to -1 when it differs, so the
// following tick counts as a change. Here it goes 0, then -1 after the paint, then 1 after the
// tick.
TEST (FreqSwitch, PaintBeforeTheTimerSawAChangeAsksForOneMoreRepaint)
{
    MirovelChannelProcessor processor;
    FreqSwitch control (processor.apvts, "hfFreqHi", "8k", "16k", "HF FREQ");
    control.setSize (72, 40);
    control.sharedTimerCallback();

    setPlain (processor.apvts, "hfFreqHi", 1.0f);
    const auto image = render (control);
    EXPECT_EQ (control.getLastState(), -1);

    // It drew the new state already.
    const auto [left, right] = halfGlow (image);
    // A margin of 20 in green lean separates the lit half from the unlit one.
    EXPECT_GT (right, left + 20.0f);

    control.sharedTimerCallback();
    EXPECT_EQ (control.getLastState(), 1);
}

TEST (FreqSwitch, LitHalfFollowsTheValueAndInvert)
{
    struct Case
    {
        bool invert;
        float value;
        bool leftLit;
    };

    // With `invert` the lit half swaps: value 0 lights the left half plain and the right half
    // inverted.
    const Case cases[] = { { false, 0.0f, true }, { false, 1.0f, false }, { true, 0.0f, false }, { true, 1.0f, true } };

    MirovelChannelProcessor processor;
    FreqSwitch control (processor.apvts, "lfFreqHi", "60", "150", "LF FREQ");
    control.setSize (72, 40);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.invert ? "inverted, " : "plain, ") + juce::String (c.value));
        control.invert = c.invert;
        setPlain (processor.apvts, "lfFreqHi", c.value);

        const auto [left, right] = halfGlow (render (control));
        EXPECT_GT (c.leftLit ? left : right, (c.leftLit ? right : left) + 20.0f);
    }
}

TEST (FreqSwitch, CaptionTakesTheBottomWithAGapAbove)
{
    MirovelChannelProcessor processor;
    FreqSwitch withCaption (processor.apvts, "lfFreqHi", "60", "150", "LF FREQ");
    FreqSwitch without (processor.apvts, "compPreEq", "PRE", "POST", "");
    withCaption.setSize (72, 40);
    without.setSize (72, 40);

    // With the caption the halves are 20 px high (40 - 2 - 13 - 5), then a 5 px gap, then the
    // caption text; without one they fill the height less 2 px.
    const auto captioned = render (withCaption);
    // Halves run about from y 1 to 21, the gap from 21 to 26, and the caption below that. Row 12
    // is inside a half, row 24 is in the empty gap, and the caption scan starts at row 26.
    EXPECT_EQ (captioned.getPixelAt (10, 12).getAlpha(), 255);
    EXPECT_EQ (captioned.getPixelAt (10, 24).getAlpha(), 0);

    bool captionDrawn = false;

    for (int y = 26; y < 40; ++y)
        for (int x = 0; x < 72; ++x)
            captionDrawn = captionDrawn || captioned.getPixelAt (x, y).getAlpha() > 100;

    EXPECT_TRUE (captionDrawn);

    const auto plain = render (without);
    // Without a caption, rows 24 and 36 both fall inside the halves.
    EXPECT_EQ (plain.getPixelAt (10, 24).getAlpha(), 255);
    EXPECT_EQ (plain.getPixelAt (10, 36).getAlpha(), 255);
}

// A switch whose id names no parameter writes nothing on a click. Its timer reports 0, and it
// paints the left half lit, as for value 0.
TEST (FreqSwitch, WithoutItsParameterItDrawsOffAndIgnoresClicks)
{
    MirovelChannelProcessor processor;
    const auto before = processor.apvts.copyState().toXmlString();
    FreqSwitch control (processor.apvts, "noSuchParameter", "A", "B", "GHOST");
    control.setSize (72, 40);

    click (control, 60.0f);
    control.sharedTimerCallback();

    EXPECT_EQ (control.getLastState(), 0);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

    const auto [left, right] = halfGlow (render (control));
    EXPECT_GT (left, right + 20.0f);
}

// Makes no pixel checks: the test passes as long as painting completes at every size and state.
TEST (FreqSwitch, PaintsBothStatesAtAwkwardSizes)
{
    MirovelChannelProcessor processor;

    for (const bool invert : { false, true })
    {
        for (const float value : { 0.0f, 1.0f })
        {
            setPlain (processor.apvts, "compPreEq", value);
            FreqSwitch captioned (processor.apvts, "compPreEq", "PRE", "POST", "CAPTION");
            FreqSwitch bare (processor.apvts, "compPreEq", "PRE", "POST", "");
            captioned.invert = bare.invert = invert;

            paintAtAwkwardSizes (captioned, { 72, 40 });
            paintAtAwkwardSizes (bare, { 62, 18 });
            // 15 - 2 - 13 - 5 is negative, so the caption leaves the halves no height at all.
            captioned.setSize (72, 15); // caption and no room for the halves
            render (captioned);
        }
    }
}
