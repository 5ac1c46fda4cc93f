#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "dsp/BypassCrossfade.h"
#include "dsp/ChannelLevel.h"
#include "dsp/FilterPair.h"
#include "dsp/MeterPeakWindow.h"
#include "dsp/MeterState.h"
#include "dsp/StereoWidth.h"
#include "dsp/StripPasses.h"
#include "dsp/bloom/BloomEngine.h"
#include "dsp/compressor/ChannelCompressor.h"
#include "dsp/compressor/CompressorLookAhead.h"
#include "dsp/eq/ChannelEq.h"
#include "editor/look/FilmstripCache.h"
#include "shell/AaxClientExtensions.h"
#include "shell/BlockParameters.h"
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

    // A host that bypasses by calling this instead of processBlock gets the same cross-fade to the
    // delayed dry signal as the "bypass" parameter gives.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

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

    // True while the host runs the plug-in through its own bypass (an LV2 host's enabled port),
    // which never shows in the "bypass" parameter; the editor dims the VU by it.
    std::atomic<bool> hostBypassActive { false };

    // One reference to the process-wide image cache for the processor's lifetime, so images
    // decoded for one editor stay decoded for the next while the plug-in is loaded.
    std::shared_ptr<FilmstripCacheImpl> filmstripCache { getFilmstripCache() };

    // The host gain-reduction meter; owned by the processor's parameter list.
    juce::AudioParameterFloat* compGrMeter = nullptr;

    // The signal chain and the per-block state the driver works on.
    FilterPair filters;
    ChannelEq eq;
    bool eqWasOn = false;
    ChannelCompressor compressor;
    BloomEngine bloom;
    BypassCrossfade bypassFade;
    ChannelLevel variationLevel;
    StereoWidth stereo;
    juce::SmoothedValue<float> inputGainSmoothed { 1.0f };
    juce::SmoothedValue<float> outputGainSmoothed { 1.0f };
    float polarityFactor = 1.0f;
    float lastMeterGrDb = -1.0f;
    int reportedLatency = -1;
    double sampleRate = 44100.0;
    CompressorLookAhead lookAhead;
    MeterPeakWindow peakWindow; // what the meter state's peak fields and over counters publish

private:
    struct Levels
    {
        float peak = 0.0f, rms = 0.0f;
        LevelPair::Values peakPair, rmsPair;
    };

    void runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void applyBlockSettings (const BlockParameters& parameters);
    void updateLatency (int total);
    int surveyOversamplingLatencies() noexcept;
    void applyOversampling (const BlockParameters& parameters) noexcept;
    void publishEngineValues (int numSamples) noexcept;
    void applyInputTrim (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void runChain (const BlockParameters& parameters, juce::AudioBuffer<float>& buffer, int numSamples);
    void applyOutputTrim (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    Levels conditionInput (juce::AudioBuffer<float>& buffer, int numSamples);
    Levels finishOutput (juce::AudioBuffer<float>& buffer, int numSamples);
    void writeMeters (const Levels& input, const Levels& output, float gr, float grLeft, float grRight,
                      int numSamples) noexcept;
    void pushOutputRing (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void updateHostMeter (float gr);

    static Levels measure (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    static Levels levelsFrom (const StripPasses::ChannelLevels& channelLevels, int numChannels, int numSamples,
                              const juce::AudioBuffer<float>& measured) noexcept;
    static void scrub (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    ParameterHandles parameterHandles { apvts };
    bool prepared = false;
    std::unique_ptr<ConsoleVST3Extensions> vst3Extensions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirovelChannelProcessor)
};
