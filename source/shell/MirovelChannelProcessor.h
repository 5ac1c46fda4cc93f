#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "dsp/MeterState.h"
#include "shell/AaxClientExtensions.h"
#include "shell/ConsoleVST3Extensions.h"

// JUCE 7's VST3 wrapper finds the VST3 extensions by casting the processor, so the processor is
// itself a juce::VST3ClientExtensions and hands every call to the object that
// getVST3ClientExtensions returns.
class MirovelChannelProcessor : public juce::AudioProcessor,
                                public AaxClientExtensions,
                                public juce::VST3ClientExtensions
{
public:
    MirovelChannelProcessor();
    ~MirovelChannelProcessor() override;

    juce::String getPageFileName() const override;
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::VST3ClientExtensions* getVST3ClientExtensions();
    int32_t queryIEditController (const Steinberg::TUID interfaceId, void** result) override;

    juce::AudioProcessorValueTreeState apvts;
    std::shared_ptr<MeterState> meterState;

    // Editor settings saved with the session. The editor writes them on the message thread and a
    // state restore may write them on a host thread, hence atomics.
    std::atomic<bool> compactView { false };
    std::atomic<int> uiScalePct { 100 };

    // The host gain-reduction meter; owned by the processor's parameter list.
    juce::AudioParameterFloat* compGrMeter = nullptr;

private:
    std::unique_ptr<ConsoleVST3Extensions> vst3Extensions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirovelChannelProcessor)
};
