/*
 * Checks the processor's fixed answers to a host. It accepts only matching mono or stereo bus
 * layouts and reports one named input and output bus, no MIDI, one unnamed program and default
 * editor settings. It also checks that prepareToPlay writes the sample rate and channel count into
 * the meter state. The meter state is held through a shared_ptr, so it lives on after the
 * processor only while another owner keeps it.
 */
#include <gtest/gtest.h>

#include "shell/MirovelChannelProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// One bus layout, with one input set, one output set and whether it must be accepted.
struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};
} // namespace

// A layout passes only when input and output are the same set and that set is mono or stereo.
// Disabled, mismatched and multichannel sets fail, as does a layout with no buses at all.
TEST (ProcessorObject, AcceptsOnlyMatchingMonoOrStereo)
{
    const LayoutCase cases[] {
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "disabled/stereo", Set::disabled(), Set::stereo(), false },
        { "disabled/mono", Set::disabled(), Set::mono(), false },
        { "stereo/disabled", Set::stereo(), Set::disabled(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
        { "LCR/LCR", Set::createLCR(), Set::createLCR(), false },
        { "quad/stereo", Set::quadraphonic(), Set::stereo(), false },
    };

    MirovelChannelProcessor processor;

    for (const auto& layoutCase : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.input);
        layout.outputBuses.add (layoutCase.output);
        // One processor answers every case, so its answer depends on the layout alone and not on
        // earlier queries.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), layoutCase.accepted) << layoutCase.name;
    }

    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses));
}

TEST (ProcessorObject, BusesAndProgramAnswers)
{
    MirovelChannelProcessor processor;

    EXPECT_EQ (processor.getName(), "Mirovel Channel");
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // The main input defaults to two channels, that is stereo.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getPageFileName(), "MirovelPages.xml");
    EXPECT_EQ (processor.compactView.load(), false);
    EXPECT_EQ (processor.uiScalePct.load(), 100);
}

TEST (ProcessorObject, PrepareRecordsRateAndChannelsInTheMeterState)
{
    MirovelChannelProcessor processor;
    // The play configuration is set to one channel in and out before prepare, so the meter state
    // must record 1 rather than the stereo default.
    processor.setPlayConfigDetails (1, 1, 96000.0, 256);
    processor.prepareToPlay (96000.0, 256);

    EXPECT_EQ (processor.meterState->sampleRate.load(), 96000.0);
    EXPECT_EQ (processor.meterState->numChannels.load(), 1);
}

TEST (ProcessorObject, MeterStateOutlivesTheProcessorOnlyWhileHeld)
{
    // Watches the meter state without owning it, so expiry shows when the last owner lets go.
    std::weak_ptr<MeterState> watched;
    std::shared_ptr<MeterState> held;

    {
        MirovelChannelProcessor processor;
        watched = processor.meterState;
        held = processor.meterState;
    }

    // The processor is gone, yet the state survives because held still owns it.
    EXPECT_FALSE (watched.expired());
    held.reset();
    // Once held is reset the state is freed, so no other owner was left behind.
    EXPECT_TRUE (watched.expired());
}
