/*
 * Checks how the toolbar picks the instance's channel, through the arrows, setChannel, the random
 * button and the auto button, and how it shows the result in channelLabel and shownChannel. A mono
 * rig may take channels 1 to 72; a stereo rig (channel count 2) may take 1 to 71, because its
 * label names the next channel up as the right one. Auto draws come from nextAutoChannel, one
 * counter shared by every instance and thread. Each draw advances it by one and yields the counter
 * mod 72 plus 1. Tests that rely on the sequence store a known start value first, because earlier
 * tests leave the counter wherever they stopped.
 */
#include <gtest/gtest.h>

#include "editor/toolbar/ChannelAssignment.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <set>
#include <thread>

namespace
{
using Recorder = ParameterEventRecorder;

// The 0 to 1 value the parameter reports for a channel number, which is what a recorded gesture
// carries.
float normalisedChannel (ToolbarRig& rig, int channel)
{
    return rig.harness.processor.apvts.getParameter ("analogChannel")->convertTo0to1 (static_cast<float> (channel));
}

int channelOf (ToolbarRig& rig)
{
    // The channel as the parameter holds it, truncated to an int.
    return static_cast<int> (rig.harness.get ("analogChannel"));
}
} // namespace

TEST (ToolbarChannel, ArrowsStepAndStopAtTheEndsWithoutWrapping)
{
    struct Case
    {
        // Channel count handed to ToolbarRig: 1 for mono, 2 for stereo.
        int channels;
        int start;
        int delta;
        int expected;
        const char* label;
    };

    // Steps clamp at 1 and at the highest channel of the instance, so channel 72 on mono with +1
    // stays 72.
    const Case cases[] = {
        { 1, 5, +1, 6, "CH 6" },
        { 1, 5, -1, 4, "CH 4" },
        { 1, 1, -1, 1, "CH 1" },
        { 1, 72, +1, 72, "CH 72" },
        { 1, 71, +1, 72, "CH 72" },
        { 2, 5, +1, 6, "L6 R7" },
        { 2, 1, -1, 1, "L1 R2" },
        { 2, 71, +1, 71, "L71 R72" },
        { 2, 70, +1, 71, "L71 R72" },
        // 72 on a stereo instance can only come from the host; either arrow brings it back to 71.
        { 2, 72, +1, 71, "L71 R72" },
        { 2, 72, -1, 71, "L71 R72" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, from " + juce::String (c.start) + " by "
                      + juce::String (c.delta));
        ToolbarRig rig (c.channels);
        rig.harness.set ("analogChannel", static_cast<float> (c.start));
        // Created after the preset value is written, so only the click's parameter events are
        // recorded.
        Recorder recorder (rig.harness.processor);

        // A positive delta clicks the up arrow and a negative one the down arrow.
        auto& arrow = c.delta > 0 ? rig.toolbar->channelUpButton : rig.toolbar->channelDownButton;
        arrow.onClick();

        EXPECT_EQ (channelOf (rig), c.expected);
        EXPECT_EQ (rig.toolbar->channelLabel.getText(), c.label);
        EXPECT_EQ (rig.toolbar->shownChannel, c.expected);
        // Even a step that stays at an end is one gesture, as hosts expect from a click.
        EXPECT_EQ (recorder.events,
                   Recorder::gesture (rig.indexOf ("analogChannel"), normalisedChannel (rig, c.expected)));
    }
}

TEST (ToolbarChannel, SetChannelClampsIntoTheInstancesRange)
{
    struct Case
    {
        int channels;
        int requested;
        int expected;
    };

    // Mono clamps into 1 to 72 and stereo into 1 to 71, so 73 on stereo gives 71, not 72.
    const Case cases[] = {
        { 1, 0, 1 },   { 1, -40, 1 }, { 1, 73, 72 }, { 1, 1000, 72 }, { 1, 72, 72 },
        { 2, 72, 71 }, { 2, 73, 71 }, { 2, 0, 1 },   { 2, 71, 71 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, set " + juce::String (c.requested));
        ToolbarRig rig (c.channels);

        rig.toolbar->setChannel (c.requested);

        EXPECT_EQ (channelOf (rig), c.expected);
    }
}

TEST (ToolbarChannel, LabelNamesBothChannelsOfAStereoInstanceButNeverChannel73)
{
    struct Case
    {
        int channels;
        int channel;
        const char* label;
    };

    // A stereo 72, which only a host can set, shows as L72 R72 and keeps shownChannel at 72. The
    // label caps the right channel and leaves the parameter alone.
    const Case cases[] = {
        { 1, 5, "CH 5" },     { 2, 5, "L5 R6" },    { 1, 72, "CH 72" },
        { 2, 71, "L71 R72" }, { 2, 72, "L72 R72" }, { 2, 1, "L1 R2" },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig (c.channels);
        rig.harness.set ("analogChannel", static_cast<float> (c.channel));

        // The value was written through the harness, so the label is refreshed explicitly before
        // it is read.
        rig.toolbar->refreshChannelLabel();

        EXPECT_EQ (rig.toolbar->channelLabel.getText(), c.label);
        EXPECT_EQ (rig.toolbar->shownChannel, c.channel);
    }
}

TEST (ToolbarChannel, ConstructionShowsTheChannelOfTheInstance)
{
    ProcessorHarness harness (2);
    harness.prepare (48000.0, 256);
    harness.set ("analogChannel", 33.0f);

    // Built after the parameter is set, so the label must come from the constructor alone.
    const InspectableToolbar toolbar (harness.processor.apvts, harness.processor, harness.processor.meterState);

    EXPECT_EQ (toolbar.channelLabel.getText(), "L33 R34");
    EXPECT_EQ (toolbar.shownChannel, 33);
}

TEST (ToolbarChannel, RandomDrawsCoverTheWholeRangeAndStayInIt)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ToolbarRig rig (channels);
        // The highest channel a draw may give: 71 on stereo, 72 on mono.
        const auto highest = channels == 2 ? 71 : 72;
        std::set<int> seen;

        for (int draw = 0; draw < 3000; ++draw)
        {
            rig.toolbar->randomButton.onClick();
            const auto channel = channelOf (rig);
            ASSERT_GE (channel, 1);
            ASSERT_LE (channel, highest);
            seen.insert (channel);
        }

        // 3000 uniform draws miss a given channel with a probability below 1e-18.
        EXPECT_EQ (static_cast<int> (seen.size()), highest);
    }
}

TEST (ToolbarChannel, AutoHandsOutSuccessiveChannelsAcrossInstancesAndWraps)
{
    // Two instances take turns with one shared counter. Clicks 1 to 72 hand out channels 1 to 72,
    // and the 73rd wraps back to 1.
    ToolbarRig first, second;
    nextAutoChannel.store (0);
    std::vector<int> handedOut;

    for (int click = 0; click < 73; ++click)
    {
        auto& rig = click % 2 == 0 ? first : second;
        rig.toolbar->autoButton.onClick();
        handedOut.push_back (channelOf (rig));
    }

    std::vector<int> expected;
    for (int channel = 1; channel <= 72; ++channel)
        expected.push_back (channel);
    expected.push_back (1);

    EXPECT_EQ (handedOut, expected);
}

TEST (ToolbarChannel, AutoOnAStereoInstanceTurnsDraw72Into71)
{
    ToolbarRig rig (2);
    // A counter of 71 draws channel 72, which a stereo rig lowers to 71. The next draw, at counter
    // 72, wraps to channel 1.
    nextAutoChannel.store (71);

    rig.toolbar->autoButton.onClick();
    EXPECT_EQ (channelOf (rig), 71);
    EXPECT_EQ (rig.toolbar->channelLabel.getText(), "L71 R72");

    rig.toolbar->autoButton.onClick();
    EXPECT_EQ (channelOf (rig), 1);
}

TEST (ToolbarChannel, AutoCounterKeepsCountingPast32Bits)
{
    // The counter wraps in unsigned arithmetic; 2^32 is not a multiple of 72, so the sequence
    // jumps there, but every draw stays a channel.
    nextAutoChannel.store (0xffffffffu);

    EXPECT_EQ (ChannelAssignment::takeAutoChannel(), 40); // (2^32 - 1) mod 72 = 39
    // After the counter wraps from 0xffffffff to 0, the next draw is channel 1.
    EXPECT_EQ (ChannelAssignment::takeAutoChannel(), 1);
}

TEST (ToolbarChannelConcurrent, AutoDrawsFromSeveralThreadsHandOutEveryChannelEquallyOften)
{
    nextAutoChannel.store (0);
    constexpr int threads = 4;
    // Each thread draws 3600 times, so 4 threads make 14400 draws, exactly 200 of each channel.
    constexpr int drawsPerThread = 72 * 50;
    // Each thread writes only its own row, so counting needs no locking. Rows are 73 long so
    // channel numbers index them directly, leaving slot 0 unused.
    std::vector<std::vector<int>> counts (threads, std::vector<int> (73, 0));
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&counts, t]
            {
            for (int i = 0; i < drawsPerThread; ++i)
                ++counts[static_cast<size_t> (t)][static_cast<size_t> (ChannelAssignment::takeAutoChannel())];
        });

    for (auto& worker : workers)
        worker.join();

    // A lost increment would hand one channel out twice and leave the totals uneven.
    for (int channel = 1; channel <= 72; ++channel)
    {
        int total = 0;
        for (const auto& perThread : counts)
            total += perThread[static_cast<size_t> (channel)];
        EXPECT_EQ (total, threads * 50) << channel;
    }

    // The counter must have advanced by exactly one for every draw across all threads.
    EXPECT_EQ (nextAutoChannel.load(), static_cast<std::uint32_t> (threads * drawsPerThread));
}
