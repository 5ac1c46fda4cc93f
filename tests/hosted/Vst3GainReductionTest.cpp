// Loads the built VST3 module with the VST3 SDK's own interfaces, the way a host that asks for
// gain reduction does: component and edit controller connected, audio processed through the
// IAudioProcessor with parameter queues in and out. JUCE's VST3 host keeps the edit controller to
// itself, so the gain-reduction interface and the "Comp GR" output parameter are read here.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wsign-conversion", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi", "-Wnon-virtual-dtor", "-Woverloaded-virtual",
                                     "-Wpedantic")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "shell/JuceCompat.h"

#include <dlfcn.h>

#include <cmath>
#include <vector>

using namespace Steinberg;

namespace
{
// Queues that live on the stack of the test: reference counting is not needed.
class ValueQueue : public Vst::IParamValueQueue
{
public:
    // Points are kept in the order added, with no sorting or merging by offset.
    explicit ValueQueue (Vst::ParamID id) : parameterId (id) {}

    // Exposes no further interfaces and sets the result pointer to null.
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // Reference counts are fixed at 1; the queues live on the test's stack and are never freed
    // through release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return parameterId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }

    // Out-of-range indices return kInvalidArgument and leave the outputs untouched.
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        sampleOffset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // The new point's index is the count before appending.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultOk;
    }

    Vst::ParamID parameterId;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterQueues : public Vst::IParameterChanges
{
public:
    // addParameterData hands out pointers into `queues`, and reserving 64 slots keeps them valid
    // while up to 64 queues are added.
    ParameterQueues() { queues.reserve (64); }

    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t> (index)] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // Looks for an existing queue with this ID first, so each parameter has at most one queue.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].parameterId == id)
            {
                index = static_cast<int32> (i);
                return &queues[i];
            }

        index = getParameterCount();
        queues.emplace_back (id);
        return &queues.back();
    }

    std::vector<ValueQueue> queues;
};

Vst::ParamID vst3IdOf (const char* parameterId)
{
    // The test takes a parameter's VST3 ID to be the hash of its string ID, masked to a
    // non-negative 31-bit value.
    return static_cast<Vst::ParamID> (juce::String (parameterId).hashCode() & 0x7fffffff);
}

struct LoadedModule
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;

    // Teardown runs in reverse order of load: stop processing, deactivate, disconnect, release the
    // connection points, terminate and release the controller and then the component, release the
    // factory, and finally call ModuleExit and unload. A null check on each step lets a partial
    // load unwind too.
    ~LoadedModule()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            processor->release();
        }

        if (component != nullptr)
            component->setActive (false);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }

        if (factory != nullptr)
            factory->release();

        if (library != nullptr)
        {
            // ModuleExit pairs with the ModuleEntry call made in load and runs before the library
            // is closed.
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
                exit();
            dlclose (library);
        }
    }
};

bool load (LoadedModule& module)
{
    const auto bundle = juce::File (MIROVEL_VST3_BUNDLE);
    // Uses the Linux x86_64 bundle layout: Contents/x86_64-linux/<bundle name>.so.
    const auto binary =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW resolves every symbol at load time, so unresolved symbols fail here rather than
    // mid-test.
    module.library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module.library == nullptr)
        return false;

    auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (module.library, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (module.library, "GetPluginFactory"));
    // ModuleEntry receives the library handle, and a false return aborts the load.
    if (entry == nullptr || getFactory == nullptr || ! entry (module.library))
        return false;

    module.factory = getFactory();
    if (module.factory == nullptr)
        return false;

    // Scans the factory's classes and creates the component from the audio effect class.
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo info;
        if (module.factory->getClassInfo (i, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            module.factory->createInstance (info.cid, Vst::IComponent_iid,
                                            reinterpret_cast<void**> (&module.component));
    }

    // Initialised without a host context.
    if (module.component == nullptr || module.component->initialize (nullptr) != kResultOk)
        return false;

    TUID controllerId;
    // The controller class comes from the component, is created through the same factory and is
    // initialised without a host context.
    if (module.component->getControllerClassId (controllerId) != kResultOk
        || module.factory->createInstance (controllerId, Vst::IEditController_iid,
                                           reinterpret_cast<void**> (&module.controller))
               != kResultOk
        || module.controller->initialize (nullptr) != kResultOk)
        return false;

    module.component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&module.componentPoint));
    module.controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&module.controllerPoint));
    if (module.componentPoint == nullptr || module.controllerPoint == nullptr)
        return false;

    // Connected in both directions so component and controller can message each other.
    module.componentPoint->connect (module.controllerPoint);
    module.controllerPoint->connect (module.componentPoint);

    return module.component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&module.processor))
           == kResultOk;
}
} // namespace

TEST (Vst3GainReduction, HostSeesCompGrAndTheGainReductionInterface)
{
    LoadedModule module;
    ASSERT_TRUE (load (module));

    // Setup follows the VST3 order: bus arrangements, bus activation, setupProcessing, setActive,
    // then setProcessing.
    constexpr int32 blockSize = 512;
    constexpr double sampleRate = 48000.0;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    module.processor->setBusArrangements (&stereo, 1, &stereo, 1);
    module.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    module.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    ASSERT_EQ (module.processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (module.component->setActive (true), kResultOk);
    module.processor->setProcessing (true);

    std::vector<float> left (blockSize), right (blockSize);
    // Input and output share the same two buffers, so processing is in place.
    float* channels[] { left.data(), right.data() };
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = output.channelBuffers32 = channels;

    double reportedGr = 0.0;
    int phase = 0;

    for (int block = 0; block < 40; ++block)
    {
        // A 1 kHz sine at 0.8 amplitude; `phase` carries on across blocks so the waveform stays
        // continuous.
        for (int32 n = 0; n < blockSize; ++n, ++phase)
            left[static_cast<size_t> (n)] = right[static_cast<size_t> (n)] =
                0.8f
                * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / sampleRate));

        // New queues each block; parameter changes go in only with the first block.
        ParameterQueues in, out;
        if (block == 0)
        {
            int32 index = 0, point = 0;
            in.addParameterData (vst3IdOf ("compOn"), index)->addPoint (0, 1.0, point);
            in.addParameterData (vst3IdOf ("compThresh"), index)->addPoint (0, 0.0, point); // -50 dB
        }

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        ASSERT_EQ (module.processor->process (data), kResultOk);

        // Keeps the last point of the meter's output queue from any block, read as its normalised
        // value times 40 dB: 0.25 gives 10 dB.
        for (auto& queue : out.queues)
            if (queue.parameterId == vst3IdOf ("compGrMeter") && ! queue.points.empty())
                reportedGr = queue.points.back().second * 40.0;
    }

    // After 40 blocks (20480 samples, about 0.43 s at 48 kHz) the meter must show more than 6 dB
    // of reduction.
    EXPECT_GT (reportedGr, 6.0);

    Presonus::IGainReductionInfo* reporter = nullptr;
    ASSERT_EQ (
        module.controller->queryInterface (Presonus::IGainReductionInfo_iid, reinterpret_cast<void**> (&reporter)),
        kResultOk);
    ASSERT_NE (reporter, nullptr);
    // The interface reports reduction as a negative dB value, so it must lie within 0.5 dB of the
    // negated meter reading.
    EXPECT_NEAR (reporter->getGainReductionValueInDb(), -reportedGr, 0.5);
    // Released because queryInterface added a reference.
    reporter->release();
}
