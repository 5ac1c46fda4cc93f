#include "editor/presets/UserPresetLoader.h"

#include "editor/presets/PresetText.h"
#include "editor/presets/PresetTree.h"

namespace UserPresetLoader
{
Result load (const PresetFile::Contents& contents, juce::AudioProcessorValueTreeState& parameters,
             const Session& session)
{
    if (contents.tooLarge)
        return { Outcome::rejected, {} };

    if (contents.text.isEmpty())
        return { Outcome::empty, {} };

    const auto xml = PresetText::acceptedXml (contents.text.getData(), contents.text.getSize());

    if (! xml)
        return { Outcome::rejected, {} };

    const auto element = PresetText::parse (*xml);

    if (element == nullptr)
        return { Outcome::unparsed, {} };

    auto tree = PresetTree::shape (PresetTree::fromXml (*element), parameters);
    PresetTree::keepSessionParameters (tree, parameters);

    // A preset must never leave a state that the next session load would refuse.
    if (! PresetTree::restoresAsSession (tree, parameters, session.presetName, session.compactView, session.uiScalePct))
        return { Outcome::rejected, {} };

    return { Outcome::loaded, tree };
}
} // namespace UserPresetLoader
