#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <cmath>
#include <map>
#include <memory>

// What the processor does differently when JUCE's LV2 wrapper creates it: the host's enabled port
// reaches it as processBlockBypassed (no bypass parameter for the wrapper to overwrite), and it
// announces every parameter value to the wrapper after preparing and after a state restore.

using namespace testsignals;

namespace
{
double rms (const std::vector<float>& signal, size_t start, size_t end)
{
    double sum = 0.0;
    for (size_t n = start; n < end; ++n)
        sum += static_cast<double> (signal[n]) * signal[n];
    return std::sqrt (sum / static_cast<double> (end - start));
}

// A processor created as the given plug-in format creates it.
std::unique_ptr<MirovelChannelProcessor> createAs (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<MirovelChannelProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Listens the way JUCE's LV2 wrapper does: the last value announced for each parameter index.
struct AnnouncementRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> values;
};

void expectEveryValueAnnounced (const MirovelChannelProcessor& processor, const AnnouncementRecorder& recorder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (recorder.values.size(), static_cast<size_t> (parameters.size()));

    for (auto* parameter : parameters)
        EXPECT_EQ (recorder.values.at (parameter->getParameterIndex()), parameter->getValue())
            << parameter->getName (100);
}
} // namespace

TEST (Lv2Wrapper, HasNoBypassParameterToOverwrite)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                                juce::AudioProcessor::wrapperType_Standalone })
    {
        const auto processor = createAs (wrapper);
        EXPECT_EQ (processor->getBypassParameter(), processor->apvts.getParameter ("bypass")) << wrapper;
    }

    EXPECT_EQ (createAs (juce::AudioProcessor::wrapperType_LV2)->getBypassParameter(), nullptr);
}

// The host's bypass gives the parameter's cross-fade: 15 ms to the input delayed by the latency,
// and back, whatever the "bypass" parameter says.
TEST (Lv2Wrapper, ProcessBlockBypassedCrossFadesToTheDelayedInput)
{
    ProcessorHarness harness;
    harness.setNeutral();
    harness.set ("inputGain", 6.0f); // processed and dry differ
    harness.set ("osPhase", 1.0f);   // linear phase: processed is the delayed input, twice as loud
    harness.prepare (48000.0, 480);
    const auto latency = static_cast<size_t> (harness.processor.getLatencySamples());
    ASSERT_GT (latency, 0u);

    const auto input = sine (440.0, 48000.0, 48000, 0.25);
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += 480)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, 480);

        // Host bypass for the middle third.
        if (start >= 16000 && start < 32000)
            harness.processor.processBlockBypassed (buffer, midi);
        else
            harness.processor.processBlock (buffer, midi);

        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + 480,
                   output.begin() + static_cast<std::ptrdiff_t> (start));
    }

    const auto fadeLength = static_cast<size_t> (std::lround (0.015 * 48000.0));
    const auto bypassStart = size_t { 16320 }; // the first block at or after 16000
    for (size_t n = bypassStart + fadeLength; n < 32160; ++n)
        ASSERT_EQ (output[n], input[n - latency]) << n;

    EXPECT_NEAR (rms (output, bypassStart - 4800, bypassStart) / rms (input, 0, 4800), fromDb (6.0), 0.05);
    EXPECT_NEAR (rms (output, 43200, 48000) / rms (input, 0, 4800), fromDb (6.0), 0.05);

    // No click on the way in or out: no step larger than the louder (processed) sine has.
    const auto processedStep = 2.0 * 0.25 * std::sin (pi * 440.0 / 48000.0) * fromDb (6.2);
    EXPECT_LE (largestStep (output), processedStep + 1.0e-3);
}

TEST (Lv2Wrapper, AnnouncesEveryValueAfterPrepareAndAfterARestore)
{
    const auto processor = createAs (juce::AudioProcessor::wrapperType_LV2);
    AnnouncementRecorder recorder;
    processor->addListener (&recorder);

    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    expectEveryValueAnnounced (*processor, recorder);

    // A state with a few values changed: afterwards every value is announced again, changed or not.
    ProcessorHarness source;
    source.set ("lpfFreq", 5000.0f);
    source.set ("analogChannel", 12.0f);
    juce::MemoryBlock state;
    source.processor.getStateInformation (state);

    recorder.values.clear();
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    expectEveryValueAnnounced (*processor, recorder);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("lpfFreq")->load(), 5000.0f);

    processor->removeListener (&recorder);
}

TEST (Lv2Wrapper, OtherFormatsAnnounceNothingOnPrepare)
{
    const auto processor = createAs (juce::AudioProcessor::wrapperType_VST3);
    AnnouncementRecorder recorder;
    processor->addListener (&recorder);

    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (recorder.values.empty());

    processor->removeListener (&recorder);
}
