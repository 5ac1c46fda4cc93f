#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "editor/toolbar/ToolbarTestSupport.h"
#include "editor/widgets/controls/ControlTestTools.h"
#include "editor/widgets/controls/FreqSwitch.h"
#include "editor/widgets/controls/PolarityDot.h"
#include "editor/widgets/controls/PushSelector.h"
#include "editor/widgets/controls/SectionToggle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
void setChannels (EditorRig& rig, int channels)
{
    rig.meters().numChannels.store (channels);
}

juce::String channelLabelText (MirovelChannelEditor& editor)
{
    auto* label = findChild<juce::Label> (editor.getToolbar());
    return label != nullptr ? label->getText() : juce::String ("<no label>");
}

TEST (EditorTimer, VuCalibrationSetsTheReferenceLevel)
{
    EditorRig rig;

    for (const auto& [choice, reference] : { std::pair { 1, -20.0f }, { 2, -14.0f }, { 0, -18.0f } })
    {
        rig.harness.set ("vuCalibration", (float) choice);
        rig.tick();
        EXPECT_EQ (rig.page().vuMeter->getReferenceDb(), reference) << choice;
    }
}

// The VU reads RMS levels in dBFS with a floor of -60, and the gain reduction as it is.
TEST (EditorTimer, VuTargetsFollowTheSourceInDecibels)
{
    struct Case
    {
        int source;
        float rms;
        float expectedDb;
    };

    const Case cases[] = {
        { 0, 0.0f, -60.0f },    { 0, -0.5f, -60.0f },          { 0, 1.0f, 0.0f },     { 0, 0.1f, -20.0f },
        { 0, 1.0e-4f, -60.0f }, { 0, std::nanf (""), -60.0f }, { 1, 0.5f, -6.0206f }, { 1, 0.0f, -60.0f },
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.harness.set ("vuSource", (float) c.source);
        auto& meters = rig.meters();
        // The other source reads something else, so a mix-up shows.
        meters.inRms.store (c.source == 0 ? c.rms : 0.25f);
        meters.outRms.store (c.source == 1 ? c.rms : 0.25f);

        rig.tick();

        auto& vu = *rig.page().vuMeter;
        EXPECT_EQ (vu.getSource(), c.source);
        EXPECT_NEAR (vu.getTargetDb (0), c.expectedDb, 1e-3f) << c.source << " " << c.rms;
        EXPECT_NEAR (vu.getTargetDb (1), c.expectedDb, 1e-3f);
        // The needle starts at rest and moves 30 % of the way on the first tick.
        EXPECT_NEAR (vu.getNeedleDb (0), -60.0f + 0.3f * (c.expectedDb + 60.0f), 1e-3f);
    }
}

TEST (EditorTimer, GainReductionReachesTheVuUnconverted)
{
    EditorRig rig (2);
    rig.harness.set ("vuSource", 2.0f);
    setChannels (rig, 1);
    rig.meters().grDb.store (5.5f);
    rig.tick();

    EXPECT_EQ (rig.page().vuMeter->getTargetDb (0), 5.5f);
    EXPECT_EQ (rig.page().vuMeter->getTargetDb (1), 5.5f);

    setChannels (rig, 2);
    rig.meters().grPair.store (3.0f, 7.25f);
    rig.tick();

    EXPECT_TRUE (rig.page().vuMeter->isStereo());
    EXPECT_EQ (rig.page().vuMeter->getTargetDb (0), 3.0f);
    EXPECT_EQ (rig.page().vuMeter->getTargetDb (1), 7.25f);
}

TEST (EditorTimer, StereoVuReadsEachChannelOfThePair)
{
    EditorRig rig (2);
    rig.meters().inRmsPair.store (1.0f, 0.1f);
    rig.meters().inRms.store (0.5f); // the mono value must not be used in stereo
    rig.tick();

    EXPECT_NEAR (rig.page().vuMeter->getTargetDb (0), 0.0f, 1e-4f);
    EXPECT_NEAR (rig.page().vuMeter->getTargetDb (1), -20.0f, 1e-4f);
}

TEST (EditorTimer, BypassDimsTheVu)
{
    EditorRig rig;
    rig.tick();
    EXPECT_TRUE (rig.page().vuMeter->isLit());

    rig.harness.set ("bypass", 1.0f);
    rig.tick();
    EXPECT_FALSE (rig.page().vuMeter->isLit());
}

// An LV2 host bypasses through its enabled port: the processor runs bypassed blocks while the
// "bypass" parameter stays off, and the VU still goes dark, then lights again.
TEST (EditorTimer, HostBypassedBlocksDimTheVu)
{
    EditorRig rig;
    juce::AudioBuffer<float> buffer (1, 64);
    juce::MidiBuffer midi;
    buffer.clear();

    rig.harness.processor.processBlockBypassed (buffer, midi);
    rig.tick();
    EXPECT_FALSE (rig.page().vuMeter->isLit());

    rig.harness.processor.processBlock (buffer, midi);
    rig.tick();
    EXPECT_TRUE (rig.page().vuMeter->isLit());
}

// Every peak and RMS source of the meter state holds a level of its own, so a bar fed from the
// wrong field (the other meter's, the other channel's, a pair in mono or a mono value in stereo)
// shows a level it should not.
TEST (EditorTimer, BarMetersTakeThePairsInStereoAndTheMonoValuesInMono)
{
    struct Case
    {
        int channels;
        float inPeak[2], inRms[2], outPeak[2], outRms[2]; // expected dB per bar, left and right
    };

    const Case cases[] = { { 2, { -6.02f, -12.04f }, { -9.0f, -15.0f }, { -18.06f, 0.0f }, { -21.0f, -27.0f } },
                           { 1, { -3.0f, -3.0f }, { -30.0f, -30.0f }, { -36.0f, -36.0f }, { -42.0f, -42.0f } } };

    const auto amplitude = [] (float db) { return juce::Decibels::decibelsToGain (db); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        EditorRig rig (c.channels);
        setChannels (rig, c.channels);
        auto& meters = rig.meters();

        meters.inPeakPair.store (amplitude (-6.02f), amplitude (-12.04f));
        meters.inRmsPair.store (amplitude (-9.0f), amplitude (-15.0f));
        meters.outPeakPair.store (amplitude (-18.06f), amplitude (0.0f));
        meters.outRmsPair.store (amplitude (-21.0f), amplitude (-27.0f));
        meters.inPeak.store (amplitude (-3.0f));
        meters.inRms.store (amplitude (-30.0f));
        meters.outPeak.store (amplitude (-36.0f));
        meters.outRms.store (amplitude (-42.0f));

        // The RMS shade halves its distance to a higher reading on each tick: after 40 it is there.
        rig.tick (40);

        const auto& in = rig.page().inputMeter.getBallistics();
        const auto& out = rig.page().outputMeter.getBallistics();
        EXPECT_EQ (rig.page().inputMeter.isStereo(), c.channels == 2);
        EXPECT_EQ (rig.page().outputMeter.isStereo(), c.channels == 2);

        for (size_t bar = 0; bar < 2; ++bar)
        {
            SCOPED_TRACE (bar == 0 ? "left" : "right");
            EXPECT_NEAR (in.levelDb[bar], c.inPeak[bar], 0.01f);
            EXPECT_NEAR (in.rmsDb[bar], c.inRms[bar], 0.01f);
            EXPECT_NEAR (out.levelDb[bar], c.outPeak[bar], 0.01f);
            EXPECT_NEAR (out.rmsDb[bar], c.outRms[bar], 0.01f);
        }
    }
}

// An over that happened between two ticks lights the clip flag even though the peak the tick
// reads is long below full scale.
TEST (EditorTimer, OversBetweenTicksLatchTheClipFlags)
{
    EditorRig rig (2);
    auto& meters = rig.meters();
    meters.inPeakPair.store (0.1f, 0.1f);
    rig.tick();

    meters.inOverBlocks[1].fetch_add (1);
    meters.outOverBlocks[0].fetch_add (1);
    rig.tick();

    EXPECT_FALSE (rig.page().inputMeter.getBallistics().clip[0]);
    EXPECT_TRUE (rig.page().inputMeter.getBallistics().clip[1]);
    EXPECT_TRUE (rig.page().outputMeter.getBallistics().clip[0]);
    EXPECT_FALSE (rig.page().outputMeter.getBallistics().clip[1]);
}

// In mono the processor counts an over on both counters of a meter; during stereo they differ.
// A switch of layout is no over: neither switch latches a clip flag, and an over after the switch
// still does.
TEST (EditorTimer, AMonoStereoSwitchLatchesNoClip)
{
    EditorRig rig (2);
    auto& meters = rig.meters();
    meters.inOverBlocks[0].store (5);
    meters.inOverBlocks[1].store (2);
    meters.outOverBlocks[0].store (1);
    meters.outOverBlocks[1].store (7);
    rig.tick();

    const auto clips = [&rig]
    {
        const auto& in = rig.page().inputMeter.getBallistics();
        const auto& out = rig.page().outputMeter.getBallistics();
        return std::array<bool, 4> { in.clip[0], in.clip[1], out.clip[0], out.clip[1] };
    };

    const std::array<bool, 4> none {};

    for (const auto channels : { 1, 2, 1 })
    {
        SCOPED_TRACE (channels);
        setChannels (rig, channels);
        rig.tick (2);
        EXPECT_EQ (clips(), none);
    }

    // Mono now: an over counted on both counters lights the bars as before.
    meters.outOverBlocks[0].fetch_add (1);
    meters.outOverBlocks[1].fetch_add (1);
    rig.tick();
    EXPECT_EQ (clips(), (std::array<bool, 4> { false, false, true, true }));
}

TEST (EditorTimer, GainReductionShowsOneBarWhenLinkedAndTwoWhenNot)
{
    EditorRig rig (2);
    rig.meters().grPair.store (3.0f, 7.0f);
    rig.meters().grDb.store (5.0f);

    rig.harness.set ("compLink", 0.0f);
    rig.tick();
    EXPECT_TRUE (rig.page().reductionMeter.isStereo());
    EXPECT_EQ (rig.page().reductionMeter.getGainReduction()[0], 3.0f);
    EXPECT_EQ (rig.page().reductionMeter.getGainReduction()[1], 7.0f);

    rig.harness.set ("compLink", 1.0f);
    rig.tick();
    EXPECT_FALSE (rig.page().reductionMeter.isStereo());

    setChannels (rig, 1);
    rig.harness.set ("compLink", 0.0f);
    rig.tick();
    EXPECT_FALSE (rig.page().reductionMeter.isStereo());
    EXPECT_EQ (rig.page().reductionMeter.getGainReduction()[0], 5.0f);
    EXPECT_EQ (rig.page().reductionMeter.getGainReduction()[1], 5.0f);
}

TEST (EditorTimer, BloomCaptionNamesTheModeAndMarksSatin)
{
    struct Case
    {
        int mode, engine;
        const char* caption;
        bool fitWidth;
    };

    const Case cases[] = {
        { 1, 1, "AMOUNT - AIR (SATIN)", true },  { 0, 1, "AMOUNT - OFF", false }, { 2, 0, "AMOUNT - BODY", false },
        { 2, 1, "AMOUNT - BODY (SATIN)", true }, { 1, 0, "AMOUNT - AIR", false },
    };

    EditorRig rig;
    auto& knob = *rig.page().bloomAmount;
    const juce::Colour captionColour { 0xff80858e };

    for (const auto& c : cases)
    {
        // The label left in another colour (the value's) with the knob at rest: the new caption
        // brings its own colour back.
        knob.label.setColour (juce::Label::textColourId, juce::Colour (0xffe2e4e8));
        ASSERT_EQ (knob.flashState, 0);

        rig.harness.set ("bloomMode", (float) c.mode);
        rig.harness.set ("bloomEngine", (float) c.engine);
        rig.tick();

        EXPECT_EQ (knob.caption, c.caption);
        EXPECT_EQ (knob.label.getText(), c.caption);
        EXPECT_EQ (knob.label.getProperties().contains ("fitWidth"), c.fitWidth) << c.caption;
        EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), captionColour) << c.caption;
        EXPECT_EQ (rig.page().shownBloomState, std::make_pair (c.mode, c.engine));
    }
}

// While the knob shows its value the caption changes underneath; the value stays until the flash
// ends, and the flash then returns to the new caption.
TEST (EditorTimer, BloomCaptionWaitsForTheValueFlash)
{
    EditorRig rig;
    auto& knob = *rig.page().bloomAmount;
    rig.tick();
    ASSERT_EQ (knob.caption, "AMOUNT - OFF");

    knob.showValue();
    const auto valueText = knob.label.getText();
    const auto valueColour = knob.label.findColour (juce::Label::textColourId);
    ASSERT_NE (valueText, "AMOUNT - OFF");
    ASSERT_NE (valueColour, juce::Colour (0xff80858e));

    rig.harness.set ("bloomMode", 2.0f);
    rig.tick();

    EXPECT_EQ (knob.caption, "AMOUNT - BODY");
    EXPECT_EQ (knob.label.getText(), valueText);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), valueColour);

    for (int i = 0; i < 200 && knob.flashState != 0; ++i)
        knob.timerCallback();

    EXPECT_EQ (knob.label.getText(), "AMOUNT - BODY");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), juce::Colour (0xff80858e));
}

// A stereo instance uses channel n and n + 1: a mono instance on 72 that turns stereo moves to
// 71 without a gesture (a correction, not a user edit) and turning mono again keeps 71.
TEST (EditorTimer, ChannelSeventyTwoMovesToSeventyOneWhenTheInstanceTurnsStereo)
{
    EditorRig rig (1);
    rig.harness.set ("analogChannel", 72.0f);
    rig.tick();
    EXPECT_EQ (channelLabelText (*rig.editor), "CH 72");

    ParameterEventRecorder recorder (rig.harness.processor);
    setChannels (rig, 2);
    rig.tick();

    EXPECT_EQ (rig.harness.get ("analogChannel"), 71.0f);
    EXPECT_EQ (channelLabelText (*rig.editor), "L71 R72");

    const auto index = rig.harness.processor.apvts.getParameter ("analogChannel")->getParameterIndex();
    ASSERT_EQ (recorder.events.size(), 1u);
    EXPECT_EQ (recorder.events[0].index, index);
    EXPECT_EQ (recorder.events[0].kind, ParameterEventRecorder::Kind::value);

    setChannels (rig, 1);
    rig.tick();

    EXPECT_EQ (rig.harness.get ("analogChannel"), 71.0f);
    EXPECT_EQ (channelLabelText (*rig.editor), "CH 71");
    EXPECT_EQ (recorder.events.size(), 1u);
}

TEST (EditorTimer, ChannelLabelFollowsTheParameter)
{
    EditorRig rig (2);
    rig.tick();

    rig.harness.set ("analogChannel", 12.0f);
    EXPECT_EQ (channelLabelText (*rig.editor), "L1 R2");
    rig.tick();
    EXPECT_EQ (channelLabelText (*rig.editor), "L12 R13");
}

TEST (EditorTimer, StereoControlsAppearWithTheStereoBoundsAndGoAgainInMono)
{
    EditorRig rig (1);
    auto& p = rig.page();
    rig.tick();
    EXPECT_FALSE (p.linkToggle->isVisible());
    const auto compTitleMono = p.titleRects[ChannelPage::compSection];

    setChannels (rig, 2);
    rig.tick();

    EXPECT_TRUE (p.linkToggle->isVisible() && p.stWidth->isVisible() && p.monoMakerHz->isVisible());
    EXPECT_EQ (p.stWidth->getBounds(), juce::Rectangle<int> (1089, 459, 86, 86));
    EXPECT_EQ (p.monoMakerHz->getBounds(), juce::Rectangle<int> (1187, 459, 86, 86));
    EXPECT_EQ (p.vuMeter->getBounds(), juce::Rectangle<int> (886, 356, 187, 200));
    EXPECT_EQ (p.linkToggle->getX(), p.preEqSwitch->getRight() + 6);
    EXPECT_EQ (p.linkToggle->getWidth(), 50);

    // The COMP group widens by LINK and stays centred: its title moves left by half of 56.
    EXPECT_EQ (p.titleRects[ChannelPage::compSection].getX(), compTitleMono.getX() - 28);

    setChannels (rig, 1);
    rig.tick();

    EXPECT_FALSE (p.linkToggle->isVisible() || p.stWidth->isVisible() || p.monoMakerHz->isVisible());
    EXPECT_EQ (p.vuMeter->getBounds(), juce::Rectangle<int> (886, 406, 187, 100));
    EXPECT_EQ (p.titleRects[ChannelPage::compSection], compTitleMono);
}

// The meter state a real processor fills: a -6 dBFS sine through a stereo instance reaches the
// VU's input needle at about -9 dBFS RMS (the sine's crest factor) within ten ticks.
TEST (EditorTimer, ASineThroughTheProcessorMovesTheInputNeedle)
{
    EditorRig rig (2);
    rig.harness.setNeutral();
    rig.playSine (0.5f, 2);
    rig.tick (20);

    const auto expected = 20.0f * std::log10 (0.5f / std::sqrt (2.0f));
    EXPECT_NEAR (rig.page().vuMeter->getTargetDb (0), expected, 0.1f);
    EXPECT_NEAR (rig.page().vuMeter->getNeedleDb (1), expected, 0.1f);
    EXPECT_NEAR (rig.page().inputMeter.getBallistics().levelDb[0], -6.02f, 0.05f);
}
} // namespace

namespace
{
// The last polled state of every parameter poller in the window, by polling period.
std::map<int, std::vector<int>> polledStates (juce::Component& root)
{
    std::map<int, std::vector<int>> states;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* s = dynamic_cast<PushSelector*> (&c))
            states[s->getSharedTimerInterval()].push_back (s->getLastIndex());
        else if (auto* t = dynamic_cast<SectionToggle*> (&c))
            states[t->getSharedTimerInterval()].push_back (t->getLastState());
        else if (auto* d = dynamic_cast<PolarityDot*> (&c))
            states[d->getSharedTimerInterval()].push_back (d->getLastState());
        else if (auto* f = dynamic_cast<FreqSwitch*> (&c))
            states[f->getSharedTimerInterval()].push_back (f->getLastState());

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (root);
    return states;
}

bool allPolled (const std::vector<int>& states)
{
    return std::none_of (states.begin(), states.end(), [] (int s) { return s < 0; });
}
} // namespace

// The window's periodic work wakes the message thread once per period: a single tick of the 83 ms
// clock polls every 83 ms control, of the 66 ms clock every 66 ms one, and of the 33 ms clock
// moves the needles and runs the spectrum's transforms.
TEST (EditorTimer, OneTickOfEachSharedClockDrivesEverythingOfThatPeriod)
{
    EditorRig rig (2);
    rig.harness.setNeutral();
    rig.playSine (0.5f, 2);

    auto states = polledStates (*rig.editor);
    ASSERT_EQ (states.size(), 2u);
    ASSERT_GE (states[83].size(), 4u);
    ASSERT_GE (states[66].size(), 2u);
    EXPECT_FALSE (allPolled (states[83]));
    EXPECT_FALSE (allPolled (states[66]));

    SharedTimer::getClockFor (83)->timerCallback();
    states = polledStates (*rig.editor);
    EXPECT_TRUE (allPolled (states[83]));
    EXPECT_FALSE (allPolled (states[66]));

    SharedTimer::getClockFor (66)->timerCallback();
    EXPECT_TRUE (allPolled (polledStates (*rig.editor)[66]));

    auto& eq = rig.page().eqCurve;
    const auto transformsBefore = eq.getTransformCount();
    SharedTimer::getClockFor (MirovelChannelEditor::timerIntervalMs)->timerCallback();
    EXPECT_GT (rig.page().vuMeter->getNeedleDb (0), AnalogVU::restingDb);
    EXPECT_GT (eq.getTransformCount(), transformsBefore);
}
