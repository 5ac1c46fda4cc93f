#include "shell/ParameterLayout.h"

#include "shell/ParameterIds.h"
#include "shell/ValueTexts.h"

namespace
{
using ValueToText = juce::String (*) (float, int);
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

constexpr int versionHint = 1;

juce::NormalisableRange<float> range (float minimum, float maximum, float interval, float skew)
{
    return { minimum, maximum, interval, skew, false };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name,
                                                               juce::NormalisableRange<float> valueRange,
                                                               float defaultValue, ValueToText toText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, name, valueRange, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText));
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const char* id, const char* name,
                                                             bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name,
                                                       defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const char* id, const char* name,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex,
                                                                 juce::AudioParameterChoiceAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name,
                                                         choices, defaultIndex, attributes);
}

const auto notAutomatable = juce::AudioParameterChoiceAttributes().withAutomatable (false);
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ValueTexts;
    namespace id = ParamIds;

    Parameters p;
    p.push_back (makeFloatParameter (id::inputGain, "Input Trim", range (-12.0f, 24.0f, 0.1f, 1.0f), 0.0f, signedDbText));
    p.push_back (makeBoolParameter (id::polarity, "Polarity", false));
    p.push_back (makeFloatParameter (id::outputGain, "Output Trim", range (-60.0f, 10.0f, 0.1f, 1.0f), 0.0f, outputDbText));
    p.push_back (makeFloatParameter (id::hpfFreq, "HPF", range (20.0f, 250.0f, 0.1f, 0.25f), 20.0f, lowCutText));
    p.push_back (makeFloatParameter (id::lpfFreq, "LPF", range (1500.0f, 20000.0f, 0.1f, 0.25f), 20000.0f, highCutText));
    p.push_back (makeBoolParameter (id::eqOn, "EQ On", true));
    p.push_back (makeFloatParameter (id::lfGain, "LF Gain", range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f, signedDbText));
    p.push_back (makeBoolParameter (id::lfFreqHi, "LF Freq", false));
    p.push_back (makeFloatParameter (id::mfFreq, "MF Freq", range (220.0f, 7000.0f, 0.1f, 0.25f), 1000.0f, frequencyText));
    p.push_back (makeFloatParameter (id::mfGain, "MF Gain", range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f, signedDbText));
    p.push_back (makeFloatParameter (id::hfGain, "HF Gain", range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f, signedDbText));
    p.push_back (makeBoolParameter (id::hfFreqHi, "HF Freq", false));
    p.push_back (makeBoolParameter (id::compOn, "Comp On", false));
    p.push_back (makeFloatParameter (id::compThresh, "Comp Threshold", range (-50.0f, 20.0f, 0.1f, 1.0f), 20.0f, signedDbText));
    p.push_back (makeFloatParameter (id::compRelease, "Comp Release", range (50.0f, 560.0f, 1.0f, 0.6f), 200.0f, releaseText));
    p.push_back (makeFloatParameter (id::compMakeup, "Comp Makeup", range (-6.0f, 20.0f, 0.1f, 1.0f), 0.0f, signedDbText));
    p.push_back (makeFloatParameter (id::compScHpf, "Comp SC HPF", range (0.0f, 300.0f, 1.0f, 1.0f), 0.0f, frequencyText));
    p.push_back (makeBoolParameter (id::compPreEq, "Comp Pre-EQ", false));
    p.push_back (makeBoolParameter (id::compLink, "Comp Stereo Link", false));
    p.push_back (makeChoiceParameter (id::compDetect, "Comp Detect", { "RMS", "Peak" }, 0));
    p.push_back (makeChoiceParameter (id::compTopology, "Comp Topology", { "Feed-Forward", "Feedback" }, 0));
    p.push_back (makeChoiceParameter (id::compLookAhead, "Look-Ahead", { "Off", "5 ms", "10 ms", "20 ms" }, 0, notAutomatable));
    p.push_back (makeChoiceParameter (id::bloomMode, "Bloom", { "Off", "Air", "Body" }, 0));
    p.push_back (makeFloatParameter (id::bloomAmount, "Amount", range (0.0f, 100.0f, 1.0f, 1.0f), 30.0f, percentText));
    p.push_back (makeFloatParameter (id::analogChannel, "Channel", range (1.0f, 72.0f, 1.0f, 1.0f), 1.0f, integerText));
    p.push_back (makeFloatParameter (id::stWidth, "Width", range (0.0f, 200.0f, 1.0f, 1.0f), 100.0f, percentText));
    p.push_back (makeFloatParameter (id::monoMakerHz, "Mono Maker", range (20.0f, 500.0f, 0.1f, 0.25f), 20.0f, lowCutText));
    p.push_back (makeChoiceParameter (id::vuSource, "VU Source", { "In", "Out", "GR" }, 0));
    p.push_back (makeChoiceParameter (id::vuCalibration, "VU Calibration", { "-18 dBFS", "-20 dBFS", "-14 dBFS" }, 0));
    p.push_back (makeChoiceParameter (id::osRealtime, "Oversampling", { "Off", "2x", "4x", "8x" }, 1, notAutomatable));
    p.push_back (makeChoiceParameter (id::osOffline, "Oversampling (Offline)", { "Same as Realtime", "Off", "2x", "4x", "8x" }, 0, notAutomatable));
    p.push_back (makeBoolParameter (id::bypass, "Bypass", false));
    p.push_back (makeChoiceParameter (id::bloomEngine, "Bloom Engine", { "Iron", "Satin" }, 0, notAutomatable));
    p.push_back (makeChoiceParameter (id::osPhase, "Oversampling Phase", { "Minimum", "Linear" }, 0, notAutomatable));

    jassert (static_cast<int> (p.size()) == ParamIds::numTreeParameters);
    return { p.begin(), p.end() };
}

std::unique_ptr<juce::AudioParameterFloat> createGainReductionMeterParameter()
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel ("dB")
                                .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                                .withAutomatable (false)
                                .withMeta (false);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIds::compGrMeter, versionHint },
                                                        "Comp GR", range (0.0f, 40.0f, 0.01f, 1.0f), 0.0f,
                                                        attributes);
}
