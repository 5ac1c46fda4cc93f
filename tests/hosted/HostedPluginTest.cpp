#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>

// What a real host sees: the built VST3 and LV2 bundles are loaded through JUCE's own hosting
// code, with nothing of the plug-in's code linked into this program.

namespace
{
enum class Format
{
    vst3,
    lv2
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

LoadedPlugin load (Format kind)
{
    LoadedPlugin plugin;
    juce::String fileOrIdentifier;

    if (kind == Format::vst3)
    {
        plugin.format = std::make_unique<juce::VST3PluginFormat>();
        fileOrIdentifier = MIROVEL_VST3_BUNDLE;
    }
    else
    {
        // Scan only the build folder, so an installed copy in ~/.lv2 cannot stand in for it.
        const auto bundleFolder = juce::File (MIROVEL_LV2_BUNDLE).getParentDirectory();
        plugin.format = std::make_unique<juce::LV2PluginFormat>();
        const auto uris = plugin.format->searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()),
                                                                false);
        EXPECT_TRUE (uris.contains (MIROVEL_LV2_URI)) << uris.joinIntoString (", ");
        fileOrIdentifier = MIROVEL_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    plugin.format->findAllTypesForFile (found, fileOrIdentifier);

    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << fileOrIdentifier << ", found " << found.size();
        return plugin;
    }

    plugin.description = *found[0];
    juce::String error;
    plugin.instance = plugin.format->createInstanceFromDescription (plugin.description, 48000.0, 512, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

// LV2 parameter changes travel as messages in the audio callback, in both directions, so a host
// and its plug-in agree on the parameters only after a block has run.
void runOneBlock (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, 48000.0, 64);
    plugin.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    // A host releases before it prepares again: JUCE's VST3 wrapper sizes its scratch buffers
    // in prepare and trusts the announced block size.
    plugin.releaseResources();
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = load (GetParam());
        ASSERT_NE (plugin.instance, nullptr);
    }

    void TearDown() override
    {
        plugin.instance.reset();
        plugin.format.reset();
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    LoadedPlugin plugin;
};

struct HostedParameterRow
{
    const char* id;
    const char* name;
    const char* defaultText;    // the plug-in's own text, as a VST3 host shows it
    const char* lv2DefaultText; // LV2 carries no value texts: JUCE's LV2 host shows the plain value,
                                // "On"/"Off" for a boolean, the index for an integer; null: not a
                                // host parameter there (read-only)
    bool automatable;
};

juce::AudioProcessorParameter* findByName (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                           const juce::String& name, int skip = 0)
{
    for (auto* parameter : parameters)
        if (parameter->getName (100) == name && skip-- == 0)
            return parameter;

    return nullptr;
}

const HostedParameterRow hostedParameters[] {
    { "inputGain", "Input Trim", "0.0 dB", "0", true },
    { "polarity", "Polarity", "Off", "Off", true },
    { "outputGain", "Output Trim", "0.0 dB", "0", true },
    { "hpfFreq", "HPF", "OFF", "20", true },
    { "lpfFreq", "LPF", "OFF", "20000", true },
    { "eqOn", "EQ On", "On", "On", true },
    { "lfGain", "LF Gain", "0.0 dB", "0", true },
    { "lfFreqHi", "LF Freq", "Off", "Off", true },
    { "mfFreq", "MF Freq", "1.00 kHz", "1000", true },
    { "mfGain", "MF Gain", "0.0 dB", "0", true },
    { "hfGain", "HF Gain", "0.0 dB", "0", true },
    { "hfFreqHi", "HF Freq", "Off", "Off", true },
    { "compOn", "Comp On", "Off", "Off", true },
    { "compThresh", "Comp Threshold", "+20.0 dB", "20", true },
    { "compRelease", "Comp Release", "200 ms", "200", true },
    { "compMakeup", "Comp Makeup", "0.0 dB", "0", true },
    { "compScHpf", "Comp SC HPF", "0 Hz", "0", true },
    { "compPreEq", "Comp Pre-EQ", "Off", "Off", true },
    { "compLink", "Comp Stereo Link", "Off", "Off", true },
    { "compDetect", "Comp Detect", "RMS", "0", true },
    { "compTopology", "Comp Topology", "Feed-Forward", "0", true },
    { "compLookAhead", "Look-Ahead", "Off", "0", false },
    { "bloomMode", "Bloom", "Off", "0", true },
    { "bloomAmount", "Amount", "30 %", "30", true },
    { "analogChannel", "Channel", "1", "1", true },
    { "stWidth", "Width", "100 %", "100", true },
    { "monoMakerHz", "Mono Maker", "OFF", "20", true },
    { "vuSource", "VU Source", "In", "0", true },
    { "vuCalibration", "VU Calibration", "-18 dBFS", "0", true },
    { "osRealtime", "Oversampling", "2x", "1", false },
    { "osOffline", "Oversampling (Offline)", "Same as Realtime", "0", false },
    { "bypass", "Bypass", "Off", "Off", true },
    { "bloomEngine", "Bloom Engine", "Iron", "0", false },
    { "osPhase", "Oversampling Phase", "Minimum", "0", false },
    { "compGrMeter", "Comp GR", "0.00", nullptr, false },
};
} // namespace

TEST_P (HostedPlugin, DescribesItself)
{
    const auto& description = plugin.description;
    EXPECT_EQ (description.name, "Mirovel Channel");
    EXPECT_EQ (description.manufacturerName, "TALVO Audio");
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.1.1"); // JUCE's LV2 host does not read the bundle's version
    }
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance().getName(), "Mirovel Channel");
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
    EXPECT_TRUE (instance().hasEditor());

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.category, "Fx|EQ|Dynamics");
    }
}

TEST_P (HostedPlugin, AcceptsMonoAndStereoOnly)
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        Set input, output;
        bool accepted;
    };

    // The LV2 wrapper fixes its ports at the default stereo layout, so only the VST3 host can
    // renegotiate buses.
    const std::vector<LayoutCase> cases = GetParam() == Format::vst3
                                              ? std::vector<LayoutCase> { { Set::mono(), Set::mono(), true },
                                                                          { Set::stereo(), Set::stereo(), true },
                                                                          { Set::mono(), Set::stereo(), false },
                                                                          { Set::stereo(), Set::mono(), false },
                                                                          { Set::create5point1(), Set::create5point1(),
                                                                            false } }
                                              : std::vector<LayoutCase> { { Set::stereo(), Set::stereo(), true } };

    for (const auto& layoutCase : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.input);
        layout.outputBuses.add (layoutCase.output);
        EXPECT_EQ (instance().checkBusesLayoutSupported (layout), layoutCase.accepted)
            << layoutCase.input.getDescription() << " -> " << layoutCase.output.getDescription();
    }
}

TEST_P (HostedPlugin, Exposes35ParametersInOrder)
{
    const auto& parameters = instance().getParameters();

    if (GetParam() == Format::vst3)
    {
        ASSERT_EQ (parameters.size(), static_cast<int> (std::size (hostedParameters)));

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto& row = hostedParameters[i];
            SCOPED_TRACE (row.id);
            auto* parameter = parameters[i];
            auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            ASSERT_NE (withId, nullptr);

            // JUCE's VST3 wrapper derives each parameter's 31-bit ID from its string ID.
            EXPECT_EQ (withId->getParameterID(), juce::String (juce::String (row.id).hashCode() & 0x7fffffff));
            EXPECT_EQ (parameter->getName (100), juce::String (row.name));
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), juce::String (row.defaultText));
            EXPECT_EQ (parameter->isAutomatable(), row.automatable);
        }
    }
    else
    {
        // The LV2 host lists the writable properties by URI and adds its own "Bypass" (the
        // enabled port) in front; every writable one of ours must be there with its default.
        const auto readOnly = std::count_if (std::begin (hostedParameters), std::end (hostedParameters),
                                             [] (const auto& row) { return row.lv2DefaultText == nullptr; });
        EXPECT_EQ (parameters.size(),
                   static_cast<int> (std::size (hostedParameters) - static_cast<size_t> (readOnly)) + 1);

        for (const auto& row : hostedParameters)
        {
            SCOPED_TRACE (row.id);
            const auto* parameter = findByName (parameters, row.name, juce::String (row.name) == "Bypass" ? 1 : 0);

            if (row.lv2DefaultText == nullptr)
            {
                EXPECT_EQ (parameter, nullptr);
                continue;
            }

            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), juce::String (row.lv2DefaultText));
        }
    }
}

TEST_P (HostedPlugin, ValueTextsFollowTheParameter)
{
    const auto& parameters = instance().getParameters();

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (findByName (parameters, "HPF")->getText (1.0f, 100), "250 Hz");
        EXPECT_EQ (findByName (parameters, "Output Trim")->getText (0.0f, 100), "-inf dB");
        EXPECT_EQ (findByName (parameters, "Comp Release")->getText (1.0f, 100), "AUTO");
    }

    const auto* oversampling = findByName (parameters, "Oversampling");
    const auto* bloom = findByName (parameters, "Bloom");
    ASSERT_NE (oversampling, nullptr);
    ASSERT_NE (bloom, nullptr);

    if (GetParam() == Format::lv2)
    {
        // An LV2 choice is an integer property: JUCE's host steps through the indices (the
        // labels are scale points, which Lv2Host checks).
        EXPECT_EQ (oversampling->getNumSteps(), 4);
        EXPECT_EQ (oversampling->getText (1.0f / 3.0f, 100), "1");
        EXPECT_EQ (bloom->getText (0.5f, 100), "1");
        return;
    }

    // Choices map every index to its own entry.
    EXPECT_EQ (oversampling->getText (0.0f, 100), "Off");
    EXPECT_EQ (oversampling->getText (1.0f / 3.0f, 100), "2x");
    EXPECT_EQ (oversampling->getText (2.0f / 3.0f, 100), "4x");
    EXPECT_EQ (oversampling->getText (1.0f, 100), "8x");
    EXPECT_EQ (bloom->getText (0.5f, 100), "Air");
}

TEST_P (HostedPlugin, PassesAudio)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    instance().setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance().prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double inputSquares = 0.0, outputSquares = 0.0;
    int phase = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (int n = 0; n < blockSize; ++n, ++phase)
        {
            const auto sample = 0.25f
                                * static_cast<float> (
                                    std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / sampleRate));
            buffer.setSample (0, n, sample);
            buffer.setSample (1, n, sample);
        }

        if (block >= 20)
            inputSquares += buffer.getRMSLevel (0, 0, blockSize);

        instance().processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < blockSize; ++n)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, n)));

        if (block >= 20)
            outputSquares += buffer.getRMSLevel (0, 0, blockSize);
    }

    instance().releaseResources();
    EXPECT_NEAR (outputSquares / inputSquares, 1.0, 0.05);
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHost)
{
    auto& parameters = instance().getParameters();
    std::vector<float> written;

    // Every tree parameter away from its default, on its own grid (the meter is read-only).
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        if (parameter->getName (100) == "Comp GR")
            continue;

        const auto steps = parameter->getNumSteps();
        const auto target = parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
        const auto snapped = steps > 1 && steps < 0x7fffffff
                                 ? std::round (target * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1)
                                 : target;
        parameter->setValueNotifyingHost (snapped);
    }

    for (auto* parameter : parameters)
        written.push_back (parameter->getValue());

    runOneBlock (instance());
    juce::MemoryBlock state;
    instance().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = load (GetParam());
    ASSERT_NE (restored.instance, nullptr);
    restored.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    runOneBlock (*restored.instance);

    const auto& restoredParameters = restored.instance->getParameters();
    ASSERT_EQ (restoredParameters.size(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* original = parameters[i];
        const auto* copy = restoredParameters[i];

        // The LV2 host's own "Bypass" is its enabled port: the host's to restore, not the
        // plug-in state's. The plug-in's "Bypass" property travels with the state.
        if (original == instance().getBypassParameter() && GetParam() == Format::lv2)
            continue;

        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (copy->getText (copy->getValue(), 100), original->getText (original->getValue(), 100))
                << original->getName (100);
        }

        EXPECT_NEAR (copy->getValue(), written[static_cast<size_t> (i)], 0.005f) << original->getName (100);
    }
}

namespace
{
void setPlain (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    auto* parameter = findByName (plugin.getParameters(), name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (normalised);
}

// Runs a loud 1 kHz sine for `numBlocks` blocks of 512 at 48 kHz.
void runLoudSine (juce::AudioPluginInstance& plugin, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int phase = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int n = 0; n < 512; ++n, ++phase)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, n,
                                  0.8f
                                      * static_cast<float> (
                                          std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / 48000.0)));

        plugin.processBlock (buffer, midi);
    }
}
} // namespace

TEST_P (HostedPlugin, HostSeesTheLatencyOfOversamplingAndLookAhead)
{
    if (GetParam() == Format::lv2)
        GTEST_SKIP() << "JUCE's LV2 host does not take latency from the plug-in";

    setPlain (instance(), "Oversampling", 1.0f);       // 8x
    setPlain (instance(), "Oversampling Phase", 1.0f); // linear
    setPlain (instance(), "Look-Ahead", 1.0f / 3.0f);  // 5 ms
    instance().setPlayConfigDetails (2, 2, 48000.0, 512);
    instance().prepareToPlay (48000.0, 512);
    runLoudSine (instance(), 2);

    // The plug-in announces a latency change from its own message thread; the host takes it on
    // its message thread.
    for (int attempt = 0; attempt < 50 && instance().getLatencySamples() != 142 + 240; ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (instance().getLatencySamples(), 142 + 240);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
