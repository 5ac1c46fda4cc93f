// Writes real session states and preset files as seeds for the fuzz targets:
//   <corpus>/session_state/<name>.state   the processor's getStateInformation
//   <corpus>/preset_text/<name>.mirvpreset the parameter tree as preset XML: a "PARAMS" root with
//                                          one "PARAM" child per parameter ("id", "value")
// for the default settings, every parameter away from its default, one factory preset of each
// category and a preset name full of characters that XML has to escape.

#include "editor/presets/FactoryPresets.h"
#include "shell/MirovelChannelProcessor.h"

#include <cstdio>
#include <functional>

namespace
{
// Stored in the state tree, so every captured state and preset text that sets it carries a preset
// name.
const juce::Identifier presetNameKey ("talvoPresetName");

// `name` is the file stem in both corpus folders; `configure` runs on a fresh processor before
// anything is captured.
struct Seed
{
    juce::String name;
    std::function<void (MirovelChannelProcessor&)> configure;
};

void moveEveryParameterAwayFromDefault (MirovelChannelProcessor& processor)
{
    // Only parameters that the tree hands back under their own ID are moved. The normalised
    // default decides the side: default 0 goes to 0.83, default 1 to 0.17, so each lands across
    // the middle from its default.
    for (auto* parameter : processor.apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && processor.apvts.getParameter (ranged->paramID) == ranged)
            ranged->setValueNotifyingHost (ranged->getDefaultValue() < 0.5f ? 0.83f : 0.17f);
}

void applyFactoryPreset (MirovelChannelProcessor& processor, const FactoryPreset& preset)
{
    // Preset values are in each parameter's own units and are converted to 0..1; IDs the tree
    // lacks are skipped.
    for (const auto& setting : preset.values)
        if (auto* parameter = processor.apvts.getParameter (setting.paramID))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));

    processor.apvts.state.setProperty (presetNameKey, preset.name, nullptr);
}

std::vector<Seed> makeSeeds()
{
    std::vector<Seed> seeds {
        { "default", [] (MirovelChannelProcessor&) {} },
        { "all_away_from_default", [] (MirovelChannelProcessor& processor)
          {
        moveEveryParameterAwayFromDefault (processor);
        processor.compactView = true;
        processor.uiScalePct = 175;
        processor.apvts.state.setProperty (presetNameKey, "Vocal Silk", nullptr);
         } },
        { "escaped_preset_name", [] (MirovelChannelProcessor& processor)
          {
        processor.uiScalePct = 200;
        // Besides the XML metacharacters, the name ends in multi-byte UTF-8 characters.
        processor.apvts.state.setProperty (
            presetNameKey, juce::String (juce::CharPointer_UTF8 ("Drums & \"Room\" <Wide> 'L/R' \xc3\xbc\xe2\x80\x93")),
            nullptr);
         } },
        };

    juce::StringArray categoriesSeen;

    for (const auto& preset : buildFactoryPresets())
    {
        // Only the first preset of each category, in `buildFactoryPresets` order, becomes a seed.
        if (categoriesSeen.contains (preset.category))
            continue;

        categoriesSeen.add (preset.category);
        // For a category "Mix Bus" the name becomes "factory_mix_bus".
        const auto name = "factory_"
                          + juce::File::createLegalFileName (preset.category.toLowerCase().replaceCharacter (' ', '_'));
        // The lambda captures its own copy of the preset, so it stays valid after the temporary
        // preset list is gone.
        seeds.push_back (
            { name, [preset] (MirovelChannelProcessor& processor) { applyFactoryPreset (processor, preset); } });
    }

    return seeds;
}

bool writeSeed (const juce::File& file, const void* data, size_t size)
{
    // Failure goes to stderr and success prints path and byte count to stdout.
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    std::printf ("%s (%zu bytes)\n", file.getFullPathName().toRawUTF8(), size);
    return true;
}

bool writeSeeds (const juce::File& corpus, const Seed& seed)
{
    // Each seed starts from a new processor, so no seed's settings leak into the next.
    MirovelChannelProcessor processor;
    seed.configure (processor);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto xml = processor.apvts.copyState().createXml();
    const auto presetText = xml->toString();

    // `&&` skips the preset file when the state file could not be written.
    return writeSeed (corpus.getChildFile ("session_state").getChildFile (seed.name + ".state"), state.getData(),
                      state.getSize())
           && writeSeed (corpus.getChildFile ("preset_text").getChildFile (seed.name + ".mirvpreset"),
                         presetText.toRawUTF8(), presetText.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 is a usage error; 1 means a write failed and the remaining seeds were not
    // written.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder, e.g. fuzz/corpus>\n", argv[0]);
        return 2;
    }

    // Kept alive for the whole run, around every processor that is constructed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    for (const auto& seed : makeSeeds())
        if (! writeSeeds (corpus, seed))
            return 1;

    return 0;
}
