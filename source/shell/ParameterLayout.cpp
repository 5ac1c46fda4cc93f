/*
 * Builds the parameters the host sees from the rows in ParameterList.h. createParameterLayout
 * expands MIROVEL_TREE_PARAMETERS with four local row macros, and each one pushes one parameter
 * into a vector in list order, so host order follows the list. The gain-reduction meter is made by
 * its own factory and stays out of the tree.
 */
#include "shell/ParameterLayout.h"

#include "shell/ParameterIds.h"
#include "shell/ValueTexts.h"

namespace
{
using ValueToText = juce::String (*) (float, int);
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Every parameter, the meter included, carries this same version hint in its ParameterID.
constexpr int versionHint = 1;

// The last argument turns off symmetric skew. A skew below 1 gives the low end more travel: for
// HPF (20..250, skew 0.25), a normalised 0.5 maps to 20 + 230 × 0.5^4, which is about 34.4 Hz.
juce::NormalisableRange<float> range (float minimum, float maximum, float interval, float skew)
{
    return { minimum, maximum, interval, skew, false };
}

// toText is the value-text rule from ValueTexts.h that the row names.
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name,
                                                               juce::NormalisableRange<float> valueRange,
                                                               float defaultValue, ValueToText toText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, name, valueRange, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText));
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const char* id, const char* name,
                                                                 const juce::StringArray& choices, int defaultIndex,
                                                                 const juce::AudioParameterChoiceAttributes& attributes)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name, choices,
                                                         defaultIndex, attributes);
}

// The automation column of the choice rows.
const auto automatable = juce::AudioParameterChoiceAttributes();
// Used by the rows for look-ahead, both oversampling choices, the bloom engine and the
// oversampling phase.
const auto notAutomatable = juce::AudioParameterChoiceAttributes().withAutomatable (false);
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ValueTexts;

    Parameters p;

// The "read as" cell is ignored here. It only shapes the block driver's snapshot.
#define MIROVEL_ADD_FLOAT(id, name, minimum, maximum, interval, skew, defaultValue, valueText, readAs)                 \
 p.push_back (                                                                                                         \
     makeFloatParameter (ParamIds::id, name, range (minimum, maximum, interval, skew), defaultValue, valueText));
#define MIROVEL_ADD_BOOL(id, name, defaultValue) p.push_back (makeBoolParameter (ParamIds::id, name, defaultValue));
// The trailing arguments become the choice list in written order, and defaultIndex counts into it.
#define MIROVEL_ADD_CHOICE(id, name, automation, readAs, defaultIndex, ...)                                            \
 p.push_back (makeChoiceParameter (ParamIds::id, name, { __VA_ARGS__ }, defaultIndex, automation));
#define MIROVEL_ADD_EDITOR_CHOICE(id, name, automation, defaultIndex, ...)                                             \
 p.push_back (makeChoiceParameter (ParamIds::id, name, { __VA_ARGS__ }, defaultIndex, automation));

    MIROVEL_TREE_PARAMETERS (MIROVEL_ADD_FLOAT, MIROVEL_ADD_BOOL, MIROVEL_ADD_CHOICE, MIROVEL_ADD_EDITOR_CHOICE)

#undef MIROVEL_ADD_FLOAT
#undef MIROVEL_ADD_BOOL
#undef MIROVEL_ADD_CHOICE
#undef MIROVEL_ADD_EDITOR_CHOICE

    return { p.begin(), p.end() };
}

std::unique_ptr<juce::AudioParameterFloat> createGainReductionMeterParameter()
{
    // Marked as a compressor gain-reduction meter and made neither automatable nor meta, so hosts
    // can show it as a meter.
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel ("dB")
                                .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                                .withAutomatable (false)
                                .withMeta (false);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIds::compGrMeter, versionHint },
                                                        "Comp GR", range (0.0f, 40.0f, 0.01f, 1.0f), 0.0f, attributes);
}
