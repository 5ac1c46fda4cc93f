/*
 * These tests check the push selector, a row of labelled segments bound to a choice parameter. A
 * click picks a segment by dividing the whole width equally, and sends one gesture even when that
 * segment is already lit. The lit segment glows in its own colour, or in the accent when no
 * colours are given. Host changes show after one tick of the shared timer. A parameter that is not
 * a choice, or is missing, or an empty label list, leaves the tree alone. Painting must survive
 * every selection and widths narrower than the gaps.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsolePalette.h"
#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/PushSelector.h"

using namespace ControlTestTools;

namespace
{
const std::vector<std::string> onePair { "begin", "value", "end" };

// There is one colour per label, in the same order as the labels.
const juce::Array<juce::Colour> bloomColours { juce::Colour (0xff9098a4), juce::Colour (0xffd9554a),
                                               juce::Colour (0xff5a83b0) };

std::unique_ptr<PushSelector> makeBloomSelector (MirovelChannelProcessor& processor, const char* id = "bloomMode")
{
    auto selector = std::make_unique<PushSelector> (processor.apvts, id, juce::StringArray { "OFF", "AIR", "BODY" },
                                                    ConsolePalette::accent, 10.0f, bloomColours);
    // This 110 x 18 design size is the one that segmentLean and the click table assume.
    selector->setSize (110, 18);
    return selector;
}

int selectedIndex (MirovelChannelProcessor& processor, const char* id)
{
    // The plain value is rounded to the nearest index, so a value that reads 1.9999 still gives 2.
    return (int) (plainValue (processor.apvts, id) + 0.5f);
}

// Lean of segment i's face (of three in 110 px) towards a hue.
float segmentLean (const juce::Image& image, int segment, int towards, int awayFrom)
{
    // Segments are 34.67 px wide with 3 px gaps, so they start at 0, 37.67 and 75.33. The box
    // starts 6 px in and is 22 px wide, for example x 80 to 102 for segment 2, so it stays on the
    // face.
    return meanLean (image, { segment * 37 + 6, 6, 22, 8 }, towards, awayFrom);
}
} // namespace

TEST (PushSelector, ClicksMapByEqualDivisionsOfTheWholeWidth)
{
    // 110 px, three labels: divisions of 36.67 px, gaps included; segments are 34.67 px wide
    // with 3 px gaps, so x = 36 lies in a gap but in the first division.
    const std::pair<float, int> cases[] = { { -5.0f, 0 },  { 0.0f, 0 },    { 34.0f, 0 },  { 36.0f, 0 },
                                            { 36.5f, 0 },  { 37.0f, 1 },   { 73.0f, 1 },  { 74.0f, 2 },
                                            { 109.0f, 2 }, { 109.99f, 2 }, { 110.0f, 2 }, { 500.0f, 2 } };

    MirovelChannelProcessor processor;
    auto& parameter = *processor.apvts.getParameter ("bloomMode");
    auto selector = makeBloomSelector (processor);

    for (const auto& [x, index] : cases)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (selector->segmentAt (x), index);

        // Each click is one gesture, also when the segment is already selected.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            // A fresh log for each click keeps the earlier events out of the comparison.
            HostView host (parameter);
            selector->mouseDown (mouseEvent (*selector, { x, 9.0f }, leftButton, { x, 9.0f }));

            EXPECT_EQ (host.events, onePair);
            EXPECT_EQ (selectedIndex (processor, "bloomMode"), index);
            EXPECT_EQ (selector->getLastIndex(), index);
        }
    }
}

TEST (PushSelector, LitSegmentGlowsInItsOwnColour)
{
    MirovelChannelProcessor processor;
    auto selector = makeBloomSelector (processor);

    // AIR glows red, BODY blue; the unlit segments stay grey.
    setPlain (processor.apvts, "bloomMode", 1.0f);
    auto image = render (*selector);
    // AIR must lean red over green by more than 30. BODY must stay within 15 of neutral on blue
    // against red.
    EXPECT_GT (segmentLean (image, 1, 0, 1), 30.0f);
    EXPECT_LT (std::abs (segmentLean (image, 2, 2, 0)), 15.0f);

    setPlain (processor.apvts, "bloomMode", 2.0f);
    image = render (*selector);
    // Once BODY is selected, it leans blue over red by more than 20, while AIR goes back to grey.
    EXPECT_GT (segmentLean (image, 2, 2, 0), 20.0f);
    EXPECT_LT (std::abs (segmentLean (image, 1, 0, 1)), 15.0f);
}

TEST (PushSelector, WithoutSegmentColoursTheAccentLights)
{
    MirovelChannelProcessor processor;
    // An empty colour array makes the selector use the accent. It is measured here as green
    // (channel 1) over red.
    PushSelector selector (processor.apvts, "vuSource", { "IN", "OUT", "GR" }, ConsolePalette::accent, 10.0f, {});
    selector.setSize (110, 18);

    setPlain (processor.apvts, "vuSource", 2.0f);
    const auto image = render (selector);
    EXPECT_GT (segmentLean (image, 2, 1, 0), 20.0f);
    EXPECT_LT (std::abs (segmentLean (image, 0, 1, 0)), 15.0f);
}

TEST (PushSelector, HostChangeShowsAfterOneTimerTick)
{
    MirovelChannelProcessor processor;
    auto selector = makeBloomSelector (processor);
    EXPECT_EQ (selector->getSharedTimerInterval(), 83);

    // The first tick primes 0. Index 2 appears only on the tick after the change.
    selector->sharedTimerCallback();
    EXPECT_EQ (selector->getLastIndex(), 0);
    setPlain (processor.apvts, "bloomMode", 2.0f);
    selector->sharedTimerCallback();
    EXPECT_EQ (selector->getLastIndex(), 2);

    setPlain (processor.apvts, "bloomMode", 1.0f);
    render (*selector);
    // This paint ran while the change to 1 was still pending, so the index reads -1. The next tick
    // then takes the new value.
    EXPECT_EQ (selector->getLastIndex(), -1);
    selector->sharedTimerCallback();
    EXPECT_EQ (selector->getLastIndex(), 1);
}

TEST (PushSelector, OnlyAChoiceParameterBindsIt)
{
    // "eqOn" exists but is not a choice parameter, and "noSuchParameter" does not exist at all.
    // Neither may bind the selector.
    for (const auto* id : { "eqOn", "noSuchParameter" })
    {
        SCOPED_TRACE (id);
        MirovelChannelProcessor processor;
        ASSERT_EQ (plainValue (processor.apvts, "eqOn"), 1.0f); // a bool at 1: index 1 if it were read
        const auto before = processor.apvts.copyState().toXmlString();
        PushSelector selector (processor.apvts, id, { "IN", "OUT", "GR" }, ConsolePalette::accent, 10.0f, {});
        selector.setSize (110, 18);

        // On a bound selector, x 100 would pick segment 2.
        selector.mouseDown (mouseEvent (selector, { 100, 9 }, leftButton, { 100, 9 }));
        selector.sharedTimerCallback();

        // The index must stay at 0 even though eqOn reads 1, so the bool was never read as an
        // index.
        EXPECT_EQ (selector.getLastIndex(), 0);
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

        // It shows its default: the first segment lit.
        const auto image = render (selector);
        EXPECT_GT (segmentLean (image, 0, 1, 0), 20.0f);
        EXPECT_LT (std::abs (segmentLean (image, 1, 1, 0)), 15.0f);
    }
}

TEST (PushSelector, WithoutLabelsItIgnoresClicks)
{
    MirovelChannelProcessor processor;
    // With no labels there are no divisions, so a click has nothing to map to.
    PushSelector selector (processor.apvts, "bloomMode", {}, ConsolePalette::accent, 10.0f, {});
    selector.setSize (110, 18);
    HostView host (*processor.apvts.getParameter ("bloomMode"));

    selector.mouseDown (mouseEvent (selector, { 100, 9 }, leftButton, { 100, 9 }));

    // The parameter must see not even a begin.
    EXPECT_TRUE (host.events.empty());
    // Painting with zero segments must still complete.
    render (selector);
}

TEST (PushSelector, PaintsEverySelectionAtAwkwardSizes)
{
    MirovelChannelProcessor processor;

    for (const float index : { 0.0f, 1.0f, 2.0f })
    {
        // The value is set before each selector is built, so it starts with that segment lit.
        setPlain (processor.apvts, "bloomMode", index);
        auto selector = makeBloomSelector (processor);
        paintAtAwkwardSizes (*selector, { 110, 18 });

        // Narrower than its gaps: segments of no width, never negative.
        selector->setSize (4, 18);
        // A width of 4 px is less than the two 3 px gaps together.
        render (*selector);
    }
}
