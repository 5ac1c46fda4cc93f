/*
 * These tests check the polarity dot. Each click toggles the "polarity" parameter and sends
 * exactly one begin/value/end sequence to a HostView. A change made on the host side reaches the
 * dot's cached state only when its shared timer ticks, and the dot asks for that interval as 83.
 * The face must lean towards amber when the parameter is on. A missing parameter leaves the tree
 * untouched and draws as off. Both values must paint at awkward sizes.
 */
#include <gtest/gtest.h>

#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/PolarityDot.h"

using namespace ControlTestTools;

namespace
{
// This is the whole event sequence one click must produce. It is compared as a vector, so an extra
// value or a missing end fails.
const std::vector<std::string> onePair { "begin", "value", "end" };

// Amber lean (red over blue) of the 30 x 30 dot's face, around the symbol.
float amberLean (const juce::Image& image)
{
    // The box runs from x 7 to 23 and y 8 to 24, the middle of a 30 x 30 dot. Channel 0 (red) is
    // measured against channel 2 (blue).
    return meanLean (image, { 7, 8, 16, 16 }, 0, 2);
}
} // namespace

TEST (PolarityDot, EachClickTogglesAsOneGesture)
{
    MirovelChannelProcessor processor;
    auto& parameter = *processor.apvts.getParameter ("polarity");
    PolarityDot dot (processor.apvts, "polarity");
    dot.setSize (30, 30);

    // The parameter starts off, so the first click must give 1. The third pass shows that a click
    // turns it back on, rather than only setting it once.
    for (const float expected : { 1.0f, 0.0f, 1.0f })
    {
        // Each pass uses a fresh log, so its events hold only this click.
        HostView host (parameter);
        dot.mouseDown (mouseEvent (dot, { 15, 15 }, leftButton, { 15, 15 }));

        EXPECT_EQ (host.events, onePair);
        EXPECT_EQ (parameter.getValue(), expected);
        // The click updates the cached state at once, without waiting for a timer tick.
        EXPECT_EQ (dot.getLastState(), (int) expected);
    }
}

TEST (PolarityDot, HostChangeShowsAfterOneTimerTick)
{
    MirovelChannelProcessor processor;
    PolarityDot dot (processor.apvts, "polarity");
    EXPECT_EQ (dot.getSharedTimerInterval(), 83);

    // The first tick primes the cached state with 0. The change made after it stays unseen until
    // the next tick.
    dot.sharedTimerCallback();
    setPlain (processor.apvts, "polarity", 1.0f);
    EXPECT_EQ (dot.getLastState(), 0);
    dot.sharedTimerCallback();
    EXPECT_EQ (dot.getLastState(), 1);

    // Painted before the timer saw the next change: one more repaint is due.
    dot.setSize (30, 30);
    setPlain (processor.apvts, "polarity", 0.0f);
    render (dot);
    // After a paint that raced a pending change, the state reads -1. Neither 0 nor 1 equals that,
    // so the next tick counts any value as a change.
    EXPECT_EQ (dot.getLastState(), -1);
}

TEST (PolarityDot, LitInAmberWhenOn)
{
    MirovelChannelProcessor processor;
    PolarityDot dot (processor.apvts, "polarity");
    dot.setSize (30, 30);

    const auto off = amberLean (render (dot));
    setPlain (processor.apvts, "polarity", 1.0f);
    const auto on = amberLean (render (dot));

    // While off, the lean stays within 15 either side, which means a near-neutral face.
    EXPECT_LT (std::abs (off), 15.0f);
    EXPECT_GT (on, off + 30.0f);
}

TEST (PolarityDot, WithoutItsParameterItDrawsOffAndIgnoresClicks)
{
    MirovelChannelProcessor processor;
    // This snapshot of the whole tree reveals any write the click might make.
    const auto before = processor.apvts.copyState().toXmlString();
    PolarityDot dot (processor.apvts, "noSuchParameter");
    dot.setSize (30, 30);

    dot.mouseDown (mouseEvent (dot, { 15, 15 }, leftButton, { 15, 15 }));
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    // Without a parameter, the dot must meet the same neutral bound as an off dot.
    EXPECT_LT (std::abs (amberLean (render (dot))), 15.0f);
}

TEST (PolarityDot, PaintsBothStatesAtAwkwardSizes)
{
    MirovelChannelProcessor processor;

    for (const float value : { 0.0f, 1.0f })
    {
        // The value is set before the dot is built, so the dot starts in that state.
        setPlain (processor.apvts, "polarity", value);
        PolarityDot dot (processor.apvts, "polarity");
        paintAtAwkwardSizes (dot, { 30, 30 });
    }
}
