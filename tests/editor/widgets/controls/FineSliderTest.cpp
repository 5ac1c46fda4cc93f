/*
 * Tests how FineSlider steps a knob in fine increments. It checks the per-kind step tables from
 * makeFineSteps, the rotary sweep, the copy of the attached parameter's range, and how Ctrl-drag
 * and Ctrl-wheel move a real parameter one grid value at a time. TreeKnob builds a
 * MirovelChannelProcessor, puts a LabeledKnob on its parameter tree, sends synthetic mouse and
 * wheel events straight to the slider, and reads the result back in plain units. HostView records
 * the begin, value and end events a host would receive. Call press before dragTo or release,
 * because those two reuse the stored press position. Wheel tests stamp events with wheelTime,
 * because two wheel events with the same time count as one.
 */
#include <gtest/gtest.h>

#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/FineSlider.h"
#include "editor/widgets/controls/LabeledKnob.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace ControlTestTools;

namespace
{
// Serves as the upTo bound of a table's last row, so that row covers every value above the row
// before it.
constexpr auto infinity = std::numeric_limits<double>::infinity();

// Its fields are copied onto the slider's hasDetent, detentValue and detentAbove. The wheel cases
// below expect a step past the detent to land on a value beyond it, such as compRelease going from
// 500 to 560 rather than to 501.
struct Detent
{
    double value;
    bool above;
};

// A knob on the real parameter tree, set up as the channel page sets it up.
struct TreeKnob
{
    // parameter and knob are both built from processor's tree, which works only because processor
    // is declared before them. kind picks the step table, and no unit functions are passed, so
    // steps run on plain values.
    TreeKnob (const char* id, int kind, std::optional<Detent> detent = {})
        : parameter (*processor.apvts.getParameter (id)),
          knob (createLabeledKnob (processor.apvts, id, "CAPTION", juce::Colours::transparentBlack))
    {
        knob->setSize (86, 86);
        knob->slider.setFineStepKind (kind, {}, {});

        if (detent.has_value())
        {
            knob->slider.hasDetent = true;
            knob->slider.detentValue = detent->value;
            knob->slider.detentAbove = detent->above;
        }
    }

    // Goes through setValueNotifyingHost so the slider attached to the tree follows. value() turns
    // the normalised value back into plain units for comparison.
    void set (float plain) { parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain)); }
    float value() const { return parameter.convertFrom0to1 (parameter.getValue()); }
    FineSlider& slider() { return knob->slider; }

    // Keeps the press position, because every later drag and release event must report it as the
    // mouse-down position.
    void press (juce::Point<float> at, juce::ModifierKeys mods)
    {
        downAt = at;
        slider().mouseDown (mouseEvent (slider(), at, mods, at));
    }

    void dragTo (juce::Point<float> to, juce::ModifierKeys mods)
    {
        slider().mouseDrag (mouseEvent (slider(), to, mods, downAt));
    }
    void release (juce::Point<float> at) { slider().mouseUp (mouseEvent (slider(), at, leftButton, downAt)); }

    // Defaults to Ctrl with no button, the plain fine-wheel case. The default time is "now", so a
    // test that sends several wheel events on one knob passes wheelTime values to keep each event
    // distinct.
    void turnWheel (float deltaY, juce::ModifierKeys mods = ctrlOnly, juce::Time time = juce::Time::getCurrentTime())
    {
        slider().mouseWheelMove (mouseEvent (slider(), { 43.0f, 35.0f }, mods, {}, time), wheel (0.0f, deltaY));
    }

    MirovelChannelProcessor processor;
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<LabeledKnob> knob;
    juce::Point<float> downAt;
};

// The same point turnWheel uses, so presses and wheel events land in one place on the slider.
const juce::Point<float> centre { 43.0f, 35.0f };

// Distinct wheel event times, as a host stamps them.
juce::Time wheelTime (int n)
{
    // Each n gives a time 10 ms from the next. Passing the same n twice gives identical times,
    // which a test uses to deliver one event twice.
    return juce::Time (1'700'000'000'000LL + n * 10);
}
} // namespace

// Each row is (upTo, step): values up to upTo move by step. Kind 2, for example, steps 0.1 up to
// 10 and 1 above. Kinds 0, 5 and -1 lie outside 1 to 4 and must give no table at all.
TEST (FineStep, KindsGiveTheirTablesAndOtherKindsNone)
{
    struct Case
    {
        int kind;
        std::vector<std::pair<double, double>> rows;
    };

    const Case cases[] = { { 1, { { infinity, 0.1 } } },
                           { 2, { { 10.0, 0.1 }, { infinity, 1.0 } } },
                           { 3, { { infinity, 1.0 } } },
                           { 4, { { 1000.0, 1.0 }, { infinity, 10.0 } } },
                           { 0, {} },
                           { 5, {} },
                           { -1, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto table = makeFineSteps (c.kind);
        ASSERT_EQ (table.size(), c.rows.size());

        for (size_t i = 0; i < table.size(); ++i)
        {
            EXPECT_EQ (table[i].upTo, c.rows[i].first);
            EXPECT_EQ (table[i].step, c.rows[i].second);
        }
    }
}

TEST (FineSlider, SweepsFromMinus135ToPlus135Degrees)
{
    FineSlider slider;
    const auto rotary = slider.getRotaryParameters();

    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

// The fine range must match the parameter's NormalisableRange field by field and map values
// exactly like the slider's own conversion. The offsets 0.0013 and 0.037 move the samples off
// round points, and std::min keeps the last samples inside the range.
TEST (FineSlider, RangeCopyConvertsExactlyAsTheAttachedSlider)
{
    for (const auto* id : { "inputGain", "outputGain", "hpfFreq", "lpfFreq", "mfFreq", "compRelease", "compScHpf",
                            "bloomAmount", "monoMakerHz" })
    {
        SCOPED_TRACE (id);
        TreeKnob knob (id, 1);
        auto& slider = knob.slider();
        const auto range = slider.getFineRange();
        const auto& parameterRange = knob.parameter.getNormalisableRange();

        EXPECT_EQ (range.start, (double) parameterRange.start);
        EXPECT_EQ (range.end, (double) parameterRange.end);
        EXPECT_EQ (range.interval, (double) parameterRange.interval);
        EXPECT_EQ (range.skew, (double) parameterRange.skew);

        for (int i = 0; i <= 100; ++i)
        {
            const auto p = i / 100.0 + 0.0013;
            const auto v = range.start + (range.end - range.start) * (i / 100.0) + 0.037;
            EXPECT_EQ (range.convertFrom0to1 (std::min (p, 1.0)), slider.proportionOfLengthToValue (std::min (p, 1.0)));
            EXPECT_EQ (range.convertTo0to1 (std::min (v, range.end)),
                       slider.valueToProportionOfLength (std::min (v, range.end)));
        }
    }
}

TEST (FineSlider, WithoutAParameterTheRangeIsTheSlidersOwn)
{
    FineSlider slider;
    slider.setRange (-5.0, 15.0, 0.5);
    slider.setSkewFactor (0.5);

    const auto range = slider.getFineRange();
    EXPECT_EQ (range.start, -5.0);
    EXPECT_EQ (range.end, 15.0);
    EXPECT_EQ (range.interval, 0.5);
    EXPECT_EQ (range.skew, 0.5);
}

// With kind 4 (step 1 up to 1000, step 10 above), mfFreq shows how the grid row is chosen. From
// 1000 up uses the 10 row and gives 1010, while from 1000 down uses the 1 row and gives 999. An
// off-grid 999 or 1005 moves to the nearest grid value in the step's direction, giving 1000 both
// times.
TEST (FineSlider, OneCtrlWheelStepLandsOnTheNextGridValueOfTheRealParameters)
{
    struct Case
    {
        const char* id;
        int kind;
        std::optional<Detent> detent;
        float from;
        float deltaY;
        double expected;
        const char* shown; // the value text after the step, when it matters
    };

    // Detent values for the cases: hpfFreq and outputGain sit near their low end, compRelease and
    // lpfFreq near their high end, with above set to match.
    const Detent hpfOff { 20.5, false }, outputMute { -59.5, false }, releaseAuto { 500.5, true },
        lpfOff { 19500.0, true };

    const Case cases[] = {
        { "mfFreq", 4, {}, 999.0f, 1.0f, 1000.0, nullptr },
        { "mfFreq", 4, {}, 1000.0f, 1.0f, 1010.0, nullptr },
        { "mfFreq", 4, {}, 1010.0f, -1.0f, 1000.0, nullptr },
        { "mfFreq", 4, {}, 1005.0f, -1.0f, 1000.0, nullptr },
        { "mfFreq", 4, {}, 1000.0f, -1.0f, 999.0, nullptr },
        { "hpfFreq", 4, hpfOff, 21.5f, -1.0f, 21.0, "21 Hz" },
        { "hpfFreq", 4, hpfOff, 21.0f, -1.0f, 20.0, "OFF" },
        { "hpfFreq", 4, hpfOff, 20.3f, -1.0f, 20.0, "OFF" },
        { "hpfFreq", 4, hpfOff, 20.0f, 1.0f, 21.0, "21 Hz" },
        { "outputGain", 1, outputMute, -59.4f, -1.0f, -60.0, "-inf dB" },
        { "outputGain", 1, outputMute, -60.0f, 1.0f, -59.4, "-59.4 dB" },
        { "compRelease", 2, releaseAuto, 500.0f, 1.0f, 560.0, "AUTO" },
        { "compRelease", 2, releaseAuto, 560.0f, -1.0f, 500.0, "500 ms" },
        { "lpfFreq", 4, lpfOff, 19490.0f, 1.0f, 20000.0, "OFF" },
        { "lpfFreq", 4, lpfOff, 20000.0f, -1.0f, 19490.0, "19.49 kHz" },
        { "inputGain", 1, {}, 0.0f, 1.0f, 0.1, "+0.1 dB" },
        { "bloomAmount", 3, {}, 30.0f, -1.0f, 29.0, "29 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.from) + (c.deltaY > 0 ? " up" : " down"));
        TreeKnob knob (c.id, c.kind, c.detent);
        knob.set (c.from);
        // Created after set(), so the setup write is not recorded and the events hold only the
        // wheel step.
        HostView host (knob.parameter);

        knob.turnWheel (c.deltaY);

        EXPECT_NEAR (knob.value(), c.expected, 1.0e-3);
        // Each Ctrl-wheel step outside a press is a gesture of its own: exactly one begin, one
        // value, one end.
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value", "end" }));

        if (c.shown != nullptr)
        {
            EXPECT_EQ (knob.knob->label.getText(), c.shown);
        }
    }
}

// At the end of the range a step in that direction must leave the value alone and send nothing to
// the host, not even an empty begin/end pair.
TEST (FineSlider, AStepAtTheRangeEndStaysThereAndSendsNothing)
{
    struct Case
    {
        const char* id;
        int kind;
        std::optional<Detent> detent;
        float at;
        float deltaY;
    };

    const Case cases[] = { { "inputGain", 1, {}, 24.0f, 1.0f },
                           { "inputGain", 1, {}, -12.0f, -1.0f },
                           { "hpfFreq", 4, Detent { 20.5, false }, 20.0f, -1.0f },
                           { "lpfFreq", 4, Detent { 19500.0, true }, 20000.0f, 1.0f },
                           { "mfFreq", 4, {}, 7000.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        TreeKnob knob (c.id, c.kind, c.detent);
        knob.set (c.at);
        HostView host (knob.parameter);

        knob.turnWheel (c.deltaY);

        EXPECT_NEAR (knob.value(), c.at, 1.0e-3);
        EXPECT_TRUE (host.events.empty());
    }
}

// fineAccum holds drag travel not yet turned into steps. At 24 dB a 10 px Ctrl-drag would be two 4
// px steps up, but the value cannot rise, so the travel must be dropped rather than kept.
TEST (FineSlider, CtrlDragAtTheRangeEndStaysAndClearsTheRemainder)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (24.0f);

    knob.press (centre, ctrlLeftButton);
    knob.dragTo (centre.translated (10.0f, 0.0f), ctrlLeftButton);

    EXPECT_NEAR (knob.value(), 24.0, 1.0e-4);
    EXPECT_EQ (knob.slider().fineAccum, 0.0f);

    // Nothing was saved up: the first move back steps only once it covers a whole step.
    knob.dragTo (centre.translated (6.5f, 0.0f), ctrlLeftButton);
    // Back to 6.5 px is 3.5 px of travel, short of the 4 px threshold. Back to 5.5 px is 4.5 px,
    // one step down to 23.9.
    EXPECT_NEAR (knob.value(), 24.0, 1.0e-4);
    knob.dragTo (centre.translated (5.5f, 0.0f), ctrlLeftButton);
    EXPECT_NEAR (knob.value(), 23.9, 1.0e-4);
}

TEST (FineSlider, CtrlDragMovesOneStepPerThresholdOfTravel)
{
    // The threshold is twice the ordinary drag's distance for the step, at least 4 px: 4 px for
    // 0.1 dB of inputGain (1.4 px ordinary), 5 px for 1 % of bloomAmount (2.5 px ordinary), and
    // 24.3 px from 21 to 22 Hz on hpfFreq's skewed range (12.1 px ordinary).
    struct Move
    {
        float dx, dy;
        double expected;
    };

    struct Case
    {
        const char* id;
        int kind;
        float from;
        std::vector<Move> moves; // positions relative to the press, one drag event each
    };

    // Travel leftover is carried between events rather than measured from the press. In the first
    // inputGain case, 4.1 px takes one step with 0.1 px left; +7.8 px makes 7.9 px, one more step
    // with 3.9 px left; +0.2 px makes 4.1 px, a third step to 0.3; and −4.2 px makes −4.1 px, one
    // step back to 0.2. Upward drags count as increases, so −4.1 px in y gives +0.1.
    const Case cases[] = {
        { "inputGain",
          1,
          0.0f,
          { { 3.9f, 0, 0.0 }, { 4.1f, 0, 0.1 }, { 11.9f, 0, 0.2 }, { 12.1f, 0, 0.3 }, { 7.9f, 0, 0.2 } } },
        { "inputGain", 1, 0.0f, { { 0, -4.1f, 0.1 }, { 0, 3.9f, 0.0 }, { 0, 8.2f, -0.2 } } },
        { "bloomAmount", 3, 30.0f, { { 4.8f, 0, 30.0 }, { 5.2f, 0, 31.0 }, { 15.3f, 0, 33.0 } } },
        { "hpfFreq", 4, 21.0f, { { 24.0f, 0, 21.0 }, { 24.6f, 0, 22.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        TreeKnob knob (c.id, c.kind);
        knob.set (c.from);
        knob.press (centre, ctrlLeftButton);

        for (const auto& move : c.moves)
        {
            SCOPED_TRACE (juce::String (move.dx) + ", " + juce::String (move.dy));
            knob.dragTo (centre.translated (move.dx, move.dy), ctrlLeftButton);
            EXPECT_NEAR (knob.value(), move.expected, 1.0e-3);
        }

        knob.release (centre);
    }
}

TEST (FineSlider, ReleasingCtrlMidDragCarriesOnFromTheFineValue)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (0.0f);

    knob.press (centre, ctrlLeftButton);
    // 40.5 px at 4 px per 0.1 dB is ten whole steps with 0.5 px left over.
    knob.dragTo (centre.translated (40.5f, 0.0f), ctrlLeftButton); // ten fine steps
    ASSERT_NEAR (knob.value(), 1.0, 1.0e-4);

    // Ctrl released where the mouse is: the value stays, although an ordinary drag of 40.5 px
    // from the press would mean +5.8 dB.
    knob.dragTo (centre.translated (40.5f, 0.0f), leftButton);
    EXPECT_NEAR (knob.value(), 1.0, 1.0e-4);

    // 25 px more of ordinary drag is 3.6 dB (36 dB over 250 px) on top of the fine value.
    knob.dragTo (centre.translated (65.5f, 0.0f), leftButton);
    EXPECT_NEAR (knob.value(), 4.6, 0.051);

    knob.release (centre.translated (65.5f, 0.0f));
    // Releasing the mouse must leave no fine state behind, so the next press starts from a plain
    // drag.
    EXPECT_FALSE (knob.slider().fineActive);
    EXPECT_EQ (knob.slider().dragOffset, 0.0f);
}

// With kind 0 the table is empty, and FineSlider must then match a plain juce::Slider event for
// event, Ctrl-drags and Ctrl-wheels included. Both sliders get identical setup and the same
// script.
TEST (FineSlider, WithoutAStepTableItIsAPlainJuceRotarySliderCtrlIncluded)
{
    const auto setUp = [] (juce::Slider& s)
    {
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        s.setRange (-12.0, 24.0, 0.1);
        s.setValue (0.0);
        s.setSize (86, 71);
    };

    FineSlider fine;
    juce::Slider plain;
    setUp (fine);
    setUp (plain);
    fine.setFineStepKind (0, {}, {});

    struct Step
    {
        enum Kind
        {
            down,
            drag,
            up,
            scroll
        } kind;
        float x, y;
        juce::ModifierKeys mods;
    };

    const Step script[] = { { Step::down, 43, 35, ctrlLeftButton }, { Step::drag, 50, 35, ctrlLeftButton },
                            { Step::drag, 70, 30, ctrlLeftButton }, { Step::drag, 60, 40, ctrlLeftButton },
                            { Step::drag, 65, 20, leftButton },     { Step::drag, 90, 35, ctrlLeftButton },
                            { Step::up, 90, 35, leftButton },       { Step::scroll, 0, 0.5f, ctrlOnly },
                            { Step::scroll, 0, -0.25f, ctrlOnly },  { Step::scroll, 0.3f, 0, juce::ModifierKeys() },
                            { Step::down, 43, 35, leftButton },     { Step::drag, 20, 35, leftButton },
                            { Step::drag, 20, 0, ctrlLeftButton },  { Step::up, 20, 0, leftButton } };

    juce::Point<float> downAt;
    int n = 0;

    for (const auto& step : script)
    {
        SCOPED_TRACE (n);
        // Both sliders receive the same time for a step, and each step a different one, so JUCE's
        // time-dependent handling sees identical input.
        const auto time = wheelTime (n++);

        // downAt is written once per slider on a press, but both writes store the same point.
        for (auto* s : { static_cast<juce::Slider*> (&fine), &plain })
        {
            const auto at = juce::Point<float> (step.x, step.y);

            switch (step.kind)
            {
                case Step::down:
                    downAt = at;
                    s->mouseDown (mouseEvent (*s, at, step.mods, at, time));
                    break;
                case Step::drag: s->mouseDrag (mouseEvent (*s, at, step.mods, downAt, time)); break;
                case Step::up: s->mouseUp (mouseEvent (*s, at, step.mods, downAt, time)); break;
                case Step::scroll:
                    s->mouseWheelMove (mouseEvent (*s, { 43, 35 }, step.mods, {}, time), wheel (step.x, step.y));
                    break;
            }
        }

        EXPECT_EQ (fine.getValue(), plain.getValue());
    }

    EXPECT_NE (fine.getValue(), 0.0); // the script did move the sliders
}

TEST (FineSlider, EachWheelEventIsOneStepWhateverItsSize)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (0.0f);

    // Only the wheel's sign counts: 5.0 and 0.01 each move exactly one 0.1 dB step.
    knob.turnWheel (5.0f, ctrlOnly, wheelTime (1));
    EXPECT_NEAR (knob.value(), 0.1, 1.0e-4);

    knob.turnWheel (0.01f, ctrlOnly, wheelTime (2));
    EXPECT_NEAR (knob.value(), 0.2, 1.0e-4);

    // The same event delivered twice moves once.
    knob.turnWheel (1.0f, ctrlOnly, wheelTime (3));
    knob.turnWheel (1.0f, ctrlOnly, wheelTime (3));
    EXPECT_NEAR (knob.value(), 0.3, 1.0e-4);

    // A zero delta does nothing.
    knob.turnWheel (0.0f, ctrlOnly, wheelTime (4));
    EXPECT_NEAR (knob.value(), 0.3, 1.0e-4);
}

TEST (FineSlider, HorizontalAndReversedWheelsStepTheWayTheyMean)
{
    struct Case
    {
        float deltaX, deltaY;
        bool reversed;
        double expected;
    };

    // In each case the larger of the two deltas decides the direction. Positive deltaX steps down,
    // negative deltaX steps up, and isReversed flips whichever axis decides.
    const Case cases[] = { { 1.0f, 0.2f, false, -0.1 }, // horizontal to the right: down
                           { -1.0f, 0.2f, false, 0.1 }, // horizontal to the left: up
                           { 0.2f, 1.0f, true, -0.1 },  // vertical, reversed
                           { 1.0f, 0.2f, true, 0.1 } }; // horizontal, reversed

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deltaX) + ", " + juce::String (c.deltaY) + (c.reversed ? " reversed" : ""));
        TreeKnob knob ("inputGain", 1);
        knob.set (0.0f);
        knob.slider().mouseWheelMove (mouseEvent (knob.slider(), centre, ctrlOnly, {}, wheelTime (1)),
                                      wheel (c.deltaX, c.deltaY, c.reversed));
        EXPECT_NEAR (knob.value(), c.expected, 1.0e-4);
    }
}

// A Ctrl-wheel during a plain press steps within the press's gesture. It also switches the slider
// into fine mode, so the following drag must start from the wheel's value.
TEST (FineSlider, CtrlWheelInsideADragAddsNoGestureOfItsOwn)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (0.0f);
    HostView host (knob.parameter);

    knob.press (centre, leftButton);
    knob.turnWheel (1.0f, ctrlLeftButton, wheelTime (1));
    knob.turnWheel (1.0f, ctrlLeftButton, wheelTime (2));
    EXPECT_NEAR (knob.value(), 0.2, 1.0e-4);
    EXPECT_TRUE (knob.slider().fineActive);

    // The next plain drag event re-anchors on the wheel's value instead of jumping.
    knob.dragTo (centre.translated (30.0f, 0.0f), leftButton);
    EXPECT_NEAR (knob.value(), 0.2, 1.0e-4);
    // 25 px past the re-anchoring point is 3.6 dB of ordinary drag (36 dB over 250 px), so 0.2
    // becomes about 3.8.
    knob.dragTo (centre.translated (55.0f, 0.0f), leftButton);
    EXPECT_NEAR (knob.value(), 3.8, 0.051);
    knob.release (centre.translated (55.0f, 0.0f));

    ASSERT_FALSE (host.events.empty());
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 1);
    EXPECT_EQ (host.events.front(), "begin");
    EXPECT_EQ (host.events.back(), "end");
    // At least one value event from each of the two wheel steps and one from the drag.
    EXPECT_GE (host.count ("value"), 3);
}

// JUCE can open a second drag notification inside a press (a double-click resets the knob inside
// one). Its end is not the press's end: the press goes on as a drag, in fine mode with Ctrl, and a
// Ctrl-wheel step belongs to the press's gesture instead of opening one of its own.
TEST (FineSlider, ANestedDragNotificationDoesNotEndThePress)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (3.0f);
    HostView host (knob.parameter);

    knob.press (centre, ctrlLeftButton);
    knob.slider().mouseDoubleClick (mouseEvent (knob.slider(), centre, ctrlLeftButton, centre));
    ASSERT_NEAR (knob.value(), 0.0, 1.0e-4); // the double-click's reset, inside the press
    // The double-click's reset adds a second begin and its own end inside the press, which is
    // still open.
    ASSERT_EQ (host.count ("begin"), 2);
    ASSERT_EQ (host.count ("end"), 1);

    // 4.1 px with Ctrl is one fine step; an ordinary drag would go back to 3 dB + 0.6 dB.
    knob.dragTo (centre.translated (4.1f, 0.0f), ctrlLeftButton);
    EXPECT_NEAR (knob.value(), 0.1, 1.0e-4);

    knob.turnWheel (1.0f, ctrlLeftButton, wheelTime (1));
    EXPECT_NEAR (knob.value(), 0.2, 1.0e-4);
    // The wheel step inside the press opens no new gesture.
    EXPECT_EQ (host.count ("begin"), 2);

    knob.release (centre.translated (4.1f, 0.0f));
    EXPECT_EQ (host.count ("begin"), 2);
    EXPECT_EQ (host.count ("end"), 2);
    EXPECT_EQ (host.events.back(), "end");

    // The press is over: a Ctrl-wheel step is a gesture of its own again.
    knob.turnWheel (1.0f, ctrlOnly, wheelTime (2));
    EXPECT_NEAR (knob.value(), 0.3, 1.0e-4);
    EXPECT_EQ (host.count ("begin"), 3);
    EXPECT_EQ (host.count ("end"), 3);
}

// Without Ctrl the wheel belongs to JUCE even when the slider has a step table. The reference
// slider uses the same attached range and the same event, and both must land together.
TEST (FineSlider, PlainWheelWithATableIsJucesOwn)
{
    TreeKnob knob ("inputGain", 1);
    knob.set (0.0f);

    juce::Slider reference;
    reference.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // makeAttachedSliderRange gives the reference the range an attachment would give, so only
    // wheel handling can differ.
    reference.setNormalisableRange (makeAttachedSliderRange (knob.parameter));
    reference.setValue (0.0);

    const auto event = mouseEvent (knob.slider(), centre, juce::ModifierKeys(), {}, wheelTime (1));
    knob.slider().mouseWheelMove (event, wheel (0.0f, 0.5f));
    reference.mouseWheelMove (mouseEvent (reference, centre, juce::ModifierKeys(), {}, wheelTime (1)),
                              wheel (0.0f, 0.5f));

    EXPECT_NEAR (knob.value(), reference.getValue(), 1.0e-4);
    EXPECT_GT (knob.value(), 1.0); // JUCE's wheel moves far more than one fine step
}

// Kind 3 steps 1 unit. With units of a tenth of the value, one step is 10, so 30 moves to 40 or
// 20. Without fromUnits the value for a unit is found by bisection, and both paths must agree.
TEST (FineSlider, StepUnitsMapTheGridIncludingTheBisectionInverse)
{
    // Steps laid out on a tenth of the value: a step of 1 unit moves the value by 10.
    const auto toUnits = [] (double v) { return v / 10.0; };
    const auto fromUnits = [] (double u) { return u * 10.0; };

    for (const bool withInverse : { true, false })
    {
        SCOPED_TRACE (withInverse ? "explicit inverse" : "bisection");
        FineSlider slider;
        slider.setRange (0.0, 100.0);
        slider.setValue (30.0);
        slider.setFineStepKind (3, toUnits, withInverse ? FineSlider::StepUnitFunction (fromUnits) : nullptr);

        EXPECT_NEAR (slider.nextFineValue (1), 40.0, 1.0e-5);
        EXPECT_NEAR (slider.nextFineValue (-1), 20.0, 1.0e-5);

        slider.setValue (95.0);
        // From 95 the step up has no full grid step left inside the range and lands on 100, the
        // range end.
        EXPECT_EQ (slider.nextFineValue (1), 100.0); // no grid value left: the range end
    }
}

TEST (FineSlider, DecreasingStepUnitsStillStepTheWayAsked)
{
    // Units running against the value (a period for a frequency, say): up stays up.
    FineSlider slider;
    slider.setRange (0.0, 100.0);
    slider.setValue (30.0);
    // The negating functions make the units fall as the value rises. The step direction must still
    // follow the value: 30 goes up to 31, not down to 29.
    slider.setFineStepKind (
        3, [] (double v) { return -v; }, [] (double u) { return -u; });

    EXPECT_NEAR (slider.nextFineValue (1), 31.0, 1.0e-5);
    EXPECT_NEAR (slider.nextFineValue (-1), 29.0, 1.0e-5);
}

TEST (FineSlider, SearchGivesUpOnAnEmptyTableOrANonFiniteStart)
{
    FineSlider slider;
    slider.setRange (0.0, 10.0);
    const auto range = slider.getFineRange();

    // With no table the search returns NaN instead of a value.
    EXPECT_TRUE (std::isnan (slider.searchFineValue (range, 5.0, 1, 5.0, false)));

    slider.setFineStepKind (1, {}, {});
    // With a table, a NaN start still gives NaN, while a finite start of 5.0 steps up by kind 1's
    // 0.1.
    EXPECT_TRUE (std::isnan (slider.searchFineValue (range, std::numeric_limits<double>::quiet_NaN(), 1, 5.0, false)));
    EXPECT_NEAR (slider.searchFineValue (range, 5.0, 1, 5.0, false), 5.1, 1.0e-6);
}

// The key swap to velocity drag stays available only while the step table is empty. Kind 9 is
// outside the table kinds, so it clears the steps and makes the swap available again.
TEST (FineSlider, KeySwapToVelocityDragOnlyWithoutATable)
{
    FineSlider slider;

    slider.setFineStepKind (1, {}, {});
    EXPECT_FALSE (slider.getVelocityModeIsSwappable());

    slider.setFineStepKind (9, {}, {});
    EXPECT_TRUE (slider.getVelocityModeIsSwappable());
    EXPECT_TRUE (slider.steps.empty());
}
