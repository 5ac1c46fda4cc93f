/*
 * Pins the parameter layout a host sees against a hand-written table of rows, comparing each row
 * with the parameter at the same index of getParameters() by ID, name, automation flag, default
 * and kind. Further tests check several other properties. The first ParamIds::numTreeParameters
 * parameters are the tree's own objects, while the gain-reduction meter at index 34 stands outside
 * the tree in its own category. Each ValueTexts rule formats its boundary values. Each tree
 * parameter reaches its rule. BlockParameters::read copies every driven parameter into the
 * snapshot field of the same name. The expectKind overloads are picked by std::visit on each row's
 * variant.
 */
#include <gtest/gtest.h>

#include "shell/BlockParameters.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"
#include "shell/ValueTexts.h"

#include <map>
#include <string>
#include <variant>

namespace
{
// Expected NormalisableRange fields, compared with EXPECT_EQ exactly, so a value such as 0.1f must
// be the very float the layout stores.
struct FloatRange
{
    // A skew of 1 maps linearly; the frequency rows use 0.25 or 0.6, which JUCE's
    // NormalisableRange uses to give the low end more of the 0 to 1 travel.
    float minimum, maximum, interval, skew;
};

// Choice names in host order; a name's position is the plain value of that choice.
struct Choices
{
    std::vector<const char*> names;
};

// Empty tag: for a bool only the parameter's type is checked.
struct BoolKind
{
};

// One parameter's full contract; the table's order is the host index order.
struct ParameterRow
{
    const char* id;
    const char* name;
    // The active alternative selects which expectKind overload checks the parameter.
    std::variant<FloatRange, BoolKind, Choices> kind;
    float defaultValue; // plain value: a choice's index, a bool as 0 or 1
    // Compared with isAutomatable(); false only for the look-ahead, oversampling, engine, phase
    // and meter rows.
    bool automatable;
};

// The host-visible contract: order, IDs, names, ranges, defaults and automation flags. Stored
// sessions and presets depend on every cell of it.
const std::vector<ParameterRow> expectedParameters {
    { "inputGain", "Input Trim", FloatRange { -12, 24, 0.1f, 1 }, 0, true },
    { "polarity", "Polarity", BoolKind {}, 0, true },
    { "outputGain", "Output Trim", FloatRange { -60, 10, 0.1f, 1 }, 0, true },
    { "hpfFreq", "HPF", FloatRange { 20, 250, 0.1f, 0.25f }, 20, true },
    { "lpfFreq", "LPF", FloatRange { 1500, 20000, 0.1f, 0.25f }, 20000, true },
    { "eqOn", "EQ On", BoolKind {}, 1, true },
    { "lfGain", "LF Gain", FloatRange { -12, 12, 0.1f, 1 }, 0, true },
    { "lfFreqHi", "LF Freq", BoolKind {}, 0, true },
    { "mfFreq", "MF Freq", FloatRange { 220, 7000, 0.1f, 0.25f }, 1000, true },
    { "mfGain", "MF Gain", FloatRange { -12, 12, 0.1f, 1 }, 0, true },
    { "hfGain", "HF Gain", FloatRange { -12, 12, 0.1f, 1 }, 0, true },
    { "hfFreqHi", "HF Freq", BoolKind {}, 0, true },
    { "compOn", "Comp On", BoolKind {}, 0, true },
    { "compThresh", "Comp Threshold", FloatRange { -50, 20, 0.1f, 1 }, 20, true },
    { "compRelease", "Comp Release", FloatRange { 50, 560, 1, 0.6f }, 200, true },
    { "compMakeup", "Comp Makeup", FloatRange { -6, 20, 0.1f, 1 }, 0, true },
    { "compScHpf", "Comp SC HPF", FloatRange { 0, 300, 1, 1 }, 0, true },
    { "compPreEq", "Comp Pre-EQ", BoolKind {}, 0, true },
    { "compLink", "Comp Stereo Link", BoolKind {}, 0, true },
    { "compDetect", "Comp Detect", Choices { { "RMS", "Peak" } }, 0, true },
    { "compTopology", "Comp Topology", Choices { { "Feed-Forward", "Feedback" } }, 0, true },
    { "compLookAhead", "Look-Ahead", Choices { { "Off", "5 ms", "10 ms", "20 ms" } }, 0, false },
    { "bloomMode", "Bloom", Choices { { "Off", "Air", "Body" } }, 0, true },
    { "bloomAmount", "Amount", FloatRange { 0, 100, 1, 1 }, 30, true },
    { "analogChannel", "Channel", FloatRange { 1, 72, 1, 1 }, 1, true },
    { "stWidth", "Width", FloatRange { 0, 200, 1, 1 }, 100, true },
    { "monoMakerHz", "Mono Maker", FloatRange { 20, 500, 0.1f, 0.25f }, 20, true },
    { "vuSource", "VU Source", Choices { { "In", "Out", "GR" } }, 0, true },
    { "vuCalibration", "VU Calibration", Choices { { "-18 dBFS", "-20 dBFS", "-14 dBFS" } }, 0, true },
    { "osRealtime", "Oversampling", Choices { { "Off", "2x", "4x", "8x" } }, 1, false },
    { "osOffline", "Oversampling (Offline)", Choices { { "Same as Realtime", "Off", "2x", "4x", "8x" } }, 0, false },
    { "bypass", "Bypass", BoolKind {}, 0, true },
    { "bloomEngine", "Bloom Engine", Choices { { "Iron", "Satin" } }, 0, false },
    { "osPhase", "Oversampling Phase", Choices { { "Minimum", "Linear" } }, 0, false },
    { "compGrMeter", "Comp GR", FloatRange { 0, 40, 0.01f, 1 }, 0, false },
};

// A failed cast ends only this helper through ASSERT_NE, so the range checks are skipped while the
// caller's loop goes on to the next row.
void expectKind (juce::RangedAudioParameter& parameter, const FloatRange& expected)
{
    auto* asFloat = dynamic_cast<juce::AudioParameterFloat*> (&parameter);
    ASSERT_NE (asFloat, nullptr);
    const auto& range = asFloat->getNormalisableRange();
    EXPECT_EQ (range.start, expected.minimum);
    EXPECT_EQ (range.end, expected.maximum);
    EXPECT_EQ (range.interval, expected.interval);
    EXPECT_EQ (range.skew, expected.skew);
    // The skew is expected to apply from the start of the range, not mirrored about its centre.
    EXPECT_FALSE (range.symmetricSkew);
}

// Only the parameter's type is checked.
void expectKind (juce::RangedAudioParameter& parameter, const BoolKind&)
{
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameter), nullptr);
}

// Every name is compared with the stored choice at the same index.
void expectKind (juce::RangedAudioParameter& parameter, const Choices& expected)
{
    auto* asChoice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
    ASSERT_NE (asChoice, nullptr);
    // Asserted first so that, when the counts differ, the loop below never indexes past the
    // parameter's list.
    ASSERT_EQ (asChoice->choices.size(), static_cast<int> (expected.names.size()));
    for (size_t i = 0; i < expected.names.size(); ++i)
        EXPECT_EQ (asChoice->choices[static_cast<int> (i)], juce::String (expected.names[i]));
}

// Each test gets a freshly constructed processor, so every value starts at its default.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    MirovelChannelProcessor processor;

    // Returns a reference so that tests can compare addresses, as with &parameterAt (i), against
    // what the tree hands out.
    juce::RangedAudioParameter& parameterAt (int index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        EXPECT_NE (parameter, nullptr);
        return *parameter;
    }
};
} // namespace

// The loop walks by index, so a parameter moved to another position fails just as a wrong ID
// would.
TEST_F (ParameterLayoutTest, HostSees35ParametersInLayoutOrder)
{
    // Asserted so that parameterAt never reads past the list when the counts differ.
    ASSERT_EQ (processor.getParameters().size(), static_cast<int> (expectedParameters.size()));

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        // Failures inside the loop carry the row's ID.
        SCOPED_TRACE (row.id);
        auto& parameter = parameterAt (static_cast<int> (i));

        EXPECT_EQ (parameter.getParameterID(), juce::String (row.id));
        // A limit of 100 characters keeps every name from being shortened.
        EXPECT_EQ (parameter.getName (100), juce::String (row.name));
        EXPECT_EQ (parameter.isAutomatable(), row.automatable);
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_EQ (parameter.getVersionHint(), 1);
        // Defaults are compared as plain values: hpfFreq's normalised default goes through
        // convertFrom0to1 and must give exactly 20, and a choice default gives its index.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue);
        // A new processor must already hold its default, not only report it.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), row.defaultValue);
        // The generic lambda is instantiated for each alternative; a row holding Choices, such as
        // compDetect, reaches the overload that checks "RMS" and "Peak".
        std::visit ([&] (const auto& kind) { expectKind (parameter, kind); }, row.kind);
    }
}

// The tree hands out the same objects the host sees at the same indexes, so tree order and host
// order cannot drift apart.
TEST_F (ParameterLayoutTest, TreeHoldsTheFirst34AndTheMeterStandsOutside)
{
    for (size_t i = 0; i < static_cast<size_t> (ParamIds::numTreeParameters); ++i)
        EXPECT_EQ (processor.apvts.getParameter (expectedParameters[i].id), &parameterAt (static_cast<int> (i)));

    // The meter is not reachable through the tree by its ID.
    EXPECT_EQ (processor.apvts.getParameter (ParamIds::compGrMeter), nullptr);
    // The processor keeps its own pointer to the meter, and that pointer is the host's last
    // parameter.
    EXPECT_EQ (processor.compGrMeter, &parameterAt (34));
    // "PARAMS" is also the root type that the session-state tests build their blobs with.
    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMS");
}

TEST_F (ParameterLayoutTest, OnlyTheMeterIsInAMeterCategory)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        // Only index 34, the meter, carries the gain-reduction meter category.
        const auto expected = i == 34 ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                                      : juce::AudioProcessorParameter::genericParameter;
        EXPECT_EQ (parameterAt (i).getCategory(), expected) << "parameter " << i;
    }

    EXPECT_EQ (processor.compGrMeter->getLabel(), "dB");
    const juce::AudioProcessorParameter& meter = *processor.compGrMeter;
    // getText is called through a base-class reference, so the parameter's own override must
    // answer. 12.34 goes to normalised and back as "12.34", two decimals, matching the 0.01
    // interval.
    EXPECT_EQ (meter.getText (processor.compGrMeter->convertTo0to1 (12.34f), 100), "12.34");
}

// The host's bypass control must be the tree's "bypass" parameter, so bypass state is stored and
// restored with the rest.
TEST_F (ParameterLayoutTest, BypassParameterIsTheTreeParameter)
{
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter (ParamIds::bypass));
}
namespace
{
using ValueToText = juce::String (*) (float, int);

// A formatting rule called directly, with a plain value and the text it must produce.
struct RuleCase
{
    // Called with 3 as its int argument. Texts such as "+24.0 dB" still come back whole, so these
    // rules do not cut their text to that argument.
    ValueToText rule;
    float value;
    const char* text;
};

// The rules at their boundaries: sign, mute, OFF thresholds, ties to even, the kHz switch and
// AUTO release.
const RuleCase ruleCases[] {
    { ValueTexts::signedDbText, 0.0f, "0.0 dB" },       { ValueTexts::signedDbText, 0.1f, "+0.1 dB" },
    { ValueTexts::signedDbText, -12.0f, "-12.0 dB" },   { ValueTexts::signedDbText, 24.0f, "+24.0 dB" },
    { ValueTexts::outputDbText, -60.0f, "-inf dB" },    { ValueTexts::outputDbText, -59.5f, "-inf dB" },
    { ValueTexts::outputDbText, -59.4f, "-59.4 dB" },   { ValueTexts::outputDbText, 10.0f, "+10.0 dB" },
    { ValueTexts::lowCutText, 20.0f, "OFF" },           { ValueTexts::lowCutText, 20.5f, "OFF" },
    { ValueTexts::lowCutText, 20.6f, "21 Hz" },         { ValueTexts::lowCutText, 22.5f, "22 Hz" },
    { ValueTexts::lowCutText, 23.5f, "24 Hz" },         { ValueTexts::lowCutText, 250.0f, "250 Hz" },
    { ValueTexts::lowCutText, 500.0f, "500 Hz" },       { ValueTexts::highCutText, 1500.0f, "1.50 kHz" },
    { ValueTexts::highCutText, 19499.9f, "19.50 kHz" }, { ValueTexts::highCutText, 19500.0f, "OFF" },
    { ValueTexts::highCutText, 20000.0f, "OFF" },       { ValueTexts::frequencyText, 0.0f, "0 Hz" },
    { ValueTexts::frequencyText, 220.0f, "220 Hz" },    { ValueTexts::frequencyText, 999.6f, "1000 Hz" },
    { ValueTexts::frequencyText, 1000.0f, "1.00 kHz" }, { ValueTexts::frequencyText, 7000.0f, "7.00 kHz" },
    { ValueTexts::releaseText, 50.0f, "50 ms" },        { ValueTexts::releaseText, 500.0f, "500 ms" },
    { ValueTexts::releaseText, 500.5f, "AUTO" },        { ValueTexts::releaseText, 501.0f, "AUTO" },
    { ValueTexts::releaseText, 560.0f, "AUTO" },        { ValueTexts::percentText, 30.0f, "30 %" },
    { ValueTexts::percentText, 0.0f, "0 %" },           { ValueTexts::percentText, 200.0f, "200 %" },
    { ValueTexts::integerText, 72.0f, "72" },
};

// A tree parameter ID, a plain value and the text the parameter's getText must show for it.
struct WiringCase
{
    const char* id;
    float value;
    const char* text;
};

// Each parameter reaches its rule: values that survive the normalised round trip exactly.
const WiringCase wiringCases[] {
    { "inputGain", 24.0f, "+24.0 dB" },        { "outputGain", -60.0f, "-inf dB" }, { "hpfFreq", 20.0f, "OFF" },
    { "hpfFreq", 250.0f, "250 Hz" },           { "lpfFreq", 20000.0f, "OFF" },      { "lpfFreq", 1500.0f, "1.50 kHz" },
    { "lfGain", 12.0f, "+12.0 dB" },           { "mfFreq", 7000.0f, "7.00 kHz" },   { "mfGain", -12.0f, "-12.0 dB" },
    { "hfGain", 12.0f, "+12.0 dB" },           { "compThresh", 20.0f, "+20.0 dB" }, { "compRelease", 560.0f, "AUTO" },
    { "compRelease", 50.0f, "50 ms" },         { "compMakeup", -6.0f, "-6.0 dB" },  { "compScHpf", 0.0f, "0 Hz" },
    { "bloomAmount", 100.0f, "100 %" },        { "analogChannel", 72.0f, "72" },    { "stWidth", 200.0f, "200 %" },
    { "monoMakerHz", 500.0f, "500 Hz" },       { "compDetect", 1.0f, "Peak" },      { "osRealtime", 1.0f, "2x" },
    { "osOffline", 0.0f, "Same as Realtime" }, { "bloomEngine", 1.0f, "Satin" },
};
} // namespace

// Each rule is checked without a parameter. For example, lowCutText shows OFF up to 20.5 and "21
// Hz" at 20.6. It also rounds halves to even, so 22.5 gives "22 Hz" and 23.5 gives "24 Hz".
// releaseText switches to AUTO above 500.
TEST (ValueTexts, RulesAtTheirBoundaries)
{
    for (const auto& ruleCase : ruleCases)
    {
        // Failures carry the expected text, since several cases share one rule.
        SCOPED_TRACE (ruleCase.text);
        EXPECT_EQ (ruleCase.rule (ruleCase.value, 3), juce::String (ruleCase.text));
    }
}

// The value goes through convertTo0to1 and then getText, so the test reaches whatever rule the
// parameter's text function is bound to. For example, compRelease at 560 must read AUTO, and
// compDetect at index 1 must read "Peak".
TEST_F (ParameterLayoutTest, EachParameterUsesItsTextRule)
{
    for (const auto& wiringCase : wiringCases)
    {
        SCOPED_TRACE (wiringCase.id);
        auto* parameter = processor.apvts.getParameter (wiringCase.id);
        // Stops the test at an ID the tree does not know, before it is dereferenced.
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (wiringCase.value), 100),
                   juce::String (wiringCase.text));
    }
}

namespace
{
// One parameter to move and the value its snapshot field must then hold.
struct SnapshotCase
{
    const char* id;
    float normalised; // the end of the range the parameter is moved to, away from its default
    double read;      // the snapshot field: a bool as 0 or 1, a choice as its index
};

// Every parameter the block driver reads, moved away from its default at the same time. The two
// VU choices are the editor's and have no field.
const SnapshotCase snapshotCases[] {
    { "inputGain", 1, 24 },     { "polarity", 1, 1 },      { "outputGain", 0, -60 },  { "hpfFreq", 1, 250 },
    { "lpfFreq", 0, 1500 },     { "eqOn", 0, 0 },          { "lfGain", 0, -12 },      { "lfFreqHi", 1, 1 },
    { "mfFreq", 1, 7000 },      { "mfGain", 1, 12 },       { "hfGain", 0, -12 },      { "hfFreqHi", 1, 1 },
    { "compOn", 1, 1 },         { "compThresh", 0, -50 },  { "compRelease", 1, 560 }, { "compMakeup", 1, 20 },
    { "compScHpf", 1, 300 },    { "compPreEq", 1, 1 },     { "compLink", 1, 1 },      { "compDetect", 1, 1 },
    { "compTopology", 1, 1 },   { "compLookAhead", 1, 3 }, { "bloomMode", 1, 2 },     { "bloomAmount", 1, 100 },
    { "analogChannel", 1, 72 }, { "stWidth", 0, 0 },       { "monoMakerHz", 1, 500 }, { "osRealtime", 0, 0 },
    { "osOffline", 1, 4 },      { "bypass", 1, 1 },        { "bloomEngine", 1, 1 },   { "osPhase", 1, 1 },
};

// Expands the parameter list macro so that every tree parameter in the first three macro slots
// writes its snapshot member into the map under its stringised name. Parameters in the fourth slot
// get no entry.
std::map<std::string, double> fieldsByName (const BlockParameters& snapshot)
{
    std::map<std::string, double> fields;
// #id spells the macro's first argument, so that argument must be written exactly like the
// parameter ID for the lookups below to find it.
#define MIROVEL_FIELD(id, ...) fields[#id] = static_cast<double> (snapshot.id);
    MIROVEL_TREE_PARAMETERS (MIROVEL_FIELD, MIROVEL_FIELD, MIROVEL_FIELD, MIROVEL_PARAMETER_SKIPPED)
#undef MIROVEL_FIELD
    return fields;
}
} // namespace

// All parameters are moved before one snapshot is read, each to a different end of its range. A
// field that reads the wrong parameter would then show a wrong number. For example, compLookAhead
// at normalised 1 must read 3, the last of its four choices, and outputGain at 0 must read -60.
TEST_F (ParameterLayoutTest, BlockSnapshotReadsEachParameterIntoTheFieldOfItsName)
{
    for (const auto& snapshotCase : snapshotCases)
        processor.apvts.getParameter (snapshotCase.id)->setValueNotifyingHost (snapshotCase.normalised);

    // The handles are built from the processor's tree, the same source the block driver reads.
    const ParameterHandles handles { processor.apvts };
    const auto fields = fieldsByName (BlockParameters::read (handles));

    // Together with each ID being present once, equal sizes mean no field exists outside the
    // table.
    ASSERT_EQ (fields.size(), std::size (snapshotCases));
    for (const auto& snapshotCase : snapshotCases)
    {
        SCOPED_TRACE (snapshotCase.id);
        ASSERT_EQ (fields.count (snapshotCase.id), 1u);
        EXPECT_EQ (fields.at (snapshotCase.id), snapshotCase.read);
    }
}
