/*
 * Sets up the plug-in's processor: a stereo input and output bus, the parameter tree, and a meter
 * state shared with the VST3 extensions. It answers the host's questions about name, MIDI,
 * programs, layouts and bypass. Session state is written and restored through SessionState
 * together with compactView and uiScalePct. After a restore, values are announced again for
 * wrappers that ParameterValueAnnouncer says need it.
 */
#include "shell/MirovelChannelProcessor.h"

#include "editor/MirovelChannelEditor.h"
#include "shell/ParameterIds.h"
#include "shell/ParameterLayout.h"
#include "shell/ParameterValueAnnouncer.h"
#include "shell/SessionState.h"

MirovelChannelProcessor::MirovelChannelProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout()),
      meterState (std::make_shared<MeterState>())
{
    // The gain-reduction meter parameter sits outside the tree. The processor takes ownership
    // through addParameter, and compGrMeter keeps a raw pointer for updateHostMeter.
    auto meter = createGainReductionMeterParameter();
    compGrMeter = meter.get();
    addParameter (meter.release());

    // Created after meterState so the extensions, and any reporters they hand out, share the same
    // state.
    vst3Extensions = std::make_unique<ConsoleVST3Extensions> (meterState);
}

MirovelChannelProcessor::~MirovelChannelProcessor() = default;

juce::String MirovelChannelProcessor::getPageFileName() const
{
    return JucePlugin_AAXPageTableFile;
}

const juce::String MirovelChannelProcessor::getName() const
{
    return "Mirovel Channel";
}

double MirovelChannelProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool MirovelChannelProcessor::acceptsMidi() const
{
    return false;
}
bool MirovelChannelProcessor::producesMidi() const
{
    return false;
}

// JUCE 7's LV2 wrapper writes the bypass parameter from the host's enabled port before every
// block, which would undo any write to the "bypass" property in the same block. Without a bypass
// parameter the wrapper calls processBlockBypassed while the port says disabled, so there both the
// property and the port reach the one cross-fade.
juce::AudioProcessorParameter* MirovelChannelProcessor::getBypassParameter() const
{
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return apvts.getParameter (ParamIds::bypass);
}

juce::AudioProcessorEditor* MirovelChannelProcessor::createEditor()
{
    return new MirovelChannelEditor (*this);
}

bool MirovelChannelProcessor::hasEditor() const
{
    return true;
}

int MirovelChannelProcessor::getNumPrograms()
{
    // A single fixed program; the program setters ignore their arguments.
    return 1;
}
int MirovelChannelProcessor::getCurrentProgram()
{
    return 0;
}
void MirovelChannelProcessor::setCurrentProgram (int) {}
const juce::String MirovelChannelProcessor::getProgramName (int)
{
    return {};
}
void MirovelChannelProcessor::changeProgramName (int, const juce::String&) {}

void MirovelChannelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SessionState::write (apvts, { compactView, uiScalePct }, destData);
}

void MirovelChannelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    SessionState::restore (apvts, { compactView, uiScalePct }, data, sizeInBytes);

    if (ParameterValueAnnouncer::isNeededFor (wrapperType))
        ParameterValueAnnouncer::announceAll (*this);
}

bool MirovelChannelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Accepts only mono in with mono out, or stereo in with stereo out; mixed layouts such as
    // stereo to mono are refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::VST3ClientExtensions* MirovelChannelProcessor::getVST3ClientExtensions()
{
    return vst3Extensions.get();
}

int32_t MirovelChannelProcessor::queryIEditController (const Steinberg::TUID interfaceId, void** result)
{
    // The constructor always creates the extensions, so this forwards without a null check.
    return getVST3ClientExtensions()->queryIEditController (interfaceId, result);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MirovelChannelProcessor();
}
