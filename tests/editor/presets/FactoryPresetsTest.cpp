/*
 * Tests the factory preset table from buildFactoryPresets: its size and order, its categories,
 * unique names and IDs, and whether every value is one the processor accepts. Each preset carries
 * a name, a category and a list of parameter ID and plain value pairs. The values are checked
 * against a MirovelChannelProcessor's parameter tree in two ways: by range arithmetic, and by
 * applying each value through its parameter and reading it back.
 */
#include <gtest/gtest.h>

#include "editor/presets/FactoryPresets.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

#include <cmath>
#include <set>
#include <string>

namespace
{
// The session parameters that applying a preset keeps as they are.
const std::set<std::string> preservedIds { ParamIds::osRealtime,    ParamIds::osOffline, ParamIds::osPhase,
                                           ParamIds::compLookAhead, ParamIds::bypass,    ParamIds::analogChannel };

std::string describe (const FactoryPreset& preset, const PresetParamValue& pair)
{
    // Builds a failure label such as "name / paramID = value"; std::to_string prints the value
    // with six decimals.
    return preset.name.toStdString() + " / " + pair.paramID + " = " + std::to_string (pair.value);
}
} // namespace

TEST (FactoryPresets, TableHasThirtyOnePresetsFromInitToLoFiColour)
{
    const auto presets = buildFactoryPresets();
    ASSERT_EQ (presets.size(), 31u);

    EXPECT_EQ (presets.front().name, "Init");
    EXPECT_EQ (presets.front().category, "Basic");
    // Init holds a single pair, bloomEngine set to 0.
    ASSERT_EQ (presets.front().values.size(), 1u);
    EXPECT_STREQ (presets.front().values[0].paramID, ParamIds::bloomEngine);
    EXPECT_EQ (presets.front().values[0].value, 0.0f);

    EXPECT_EQ (presets.back().name, "Lo-Fi Colour");
    EXPECT_EQ (presets.back().category, "FX");

    // Indices 28 and 18 pick presets with known pair counts, 14 and 2, so a reordered or edited
    // table shows up here.
    EXPECT_EQ (presets[28].name, "Wide Mix");
    EXPECT_EQ (presets[28].values.size(), 14u);
    EXPECT_EQ (presets[18].name, "Clean Pre");
    EXPECT_EQ (presets[18].values.size(), 2u);
}

TEST (FactoryPresets, CategoriesAppearInMenuOrder)
{
    juce::StringArray categories;

    // addIfNotAlreadyThere keeps only the first appearance of each category, so the list comes out
    // in order of first use.
    for (const auto& preset : buildFactoryPresets())
        categories.addIfNotAlreadyThere (preset.category);

    const juce::StringArray expected { "Basic", "Vocals", "Drums", "Bass", "Guitar", "Keys", "Bus", "Utility", "FX" };
    EXPECT_EQ (categories, expected);
}

TEST (FactoryPresets, EveryPresetEndsWithTheIronEngineAndNamesEachIdOnce)
{
    juce::StringArray names;

    for (const auto& preset : buildFactoryPresets())
    {
        ASSERT_FALSE (preset.values.empty());
        // Every preset's last pair sets bloomEngine to 0.
        EXPECT_STREQ (preset.values.back().paramID, ParamIds::bloomEngine) << preset.name;
        EXPECT_EQ (preset.values.back().value, 0.0f) << preset.name;

        std::set<std::string> seen;
        for (const auto& pair : preset.values)
            EXPECT_TRUE (seen.insert (pair.paramID).second) << describe (preset, pair);

        // Names must be unique across the whole table, not only within a category.
        EXPECT_FALSE (names.contains (preset.name)) << preset.name;
        names.add (preset.name);
    }
}

TEST (FactoryPresets, TwoBuildsAreEqual)
{
    const auto first = buildFactoryPresets();
    // Two independent builds must give identical names, categories, IDs and values, in the same
    // order.
    const auto second = buildFactoryPresets();
    ASSERT_EQ (first.size(), second.size());

    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].name, second[i].name);
        EXPECT_EQ (first[i].category, second[i].category);
        ASSERT_EQ (first[i].values.size(), second[i].values.size());

        for (size_t k = 0; k < first[i].values.size(); ++k)
        {
            // STREQ compares the IDs as C strings, so equal text passes even when the pointers
            // differ.
            EXPECT_STREQ (first[i].values[k].paramID, second[i].values[k].paramID);
            EXPECT_EQ (first[i].values[k].value, second[i].values[k].value);
        }
    }
}

TEST (FactoryPresets, EveryValueIsALegalSettingOfAnUnpreservedParameter)
{
    MirovelChannelProcessor processor;

    for (const auto& preset : buildFactoryPresets())
    {
        for (const auto& pair : preset.values)
        {
            SCOPED_TRACE (describe (preset, pair));
            // No preset may set any of the session parameters that applying a preset keeps.
            EXPECT_EQ (preservedIds.count (pair.paramID), 0u);

            const auto* parameter = processor.apvts.getParameter (pair.paramID);
            ASSERT_NE (parameter, nullptr);

            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (pair.value, range.start);
            EXPECT_LE (pair.value, range.end);

            // The value's distance from the range start in intervals; e.g. start 0, interval 0.5
            // and value 1.5 give 3, so the value must sit within 0.001 of a whole step.
            const auto steps = (static_cast<double> (pair.value) - range.start) / range.interval;
            EXPECT_NEAR (steps, std::round (steps), 1.0e-3);
        }
    }
}

// Applies each preset to a fresh processor the way the toolbar does (plain value through the
// parameter's range, then setValueNotifyingHost) and reads the tree's plain values back.
TEST (FactoryPresets, AppliedValuesReadBackWithinHalfAnInterval)
{
    for (const auto& preset : buildFactoryPresets())
    {
        // A fresh processor for each preset, so values left by an earlier preset cannot hide a
        // missing one.
        MirovelChannelProcessor processor;

        for (const auto& pair : preset.values)
        {
            auto* parameter = processor.apvts.getParameter (pair.paramID);
            ASSERT_NE (parameter, nullptr) << describe (preset, pair);
            // convertTo0to1 maps the plain value into the normalised form the parameter stores.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (pair.value));
        }

        for (const auto& pair : preset.values)
        {
            const auto* parameter = processor.apvts.getParameter (pair.paramID);
            const auto readBack = processor.apvts.getRawParameterValue (pair.paramID)->load();
            // Reading back may snap the value to the nearest interval, which moves it by at most
            // half an interval.
            EXPECT_NEAR (readBack, pair.value, 0.5f * parameter->getNormalisableRange().interval)
                << describe (preset, pair);
        }
    }
}
