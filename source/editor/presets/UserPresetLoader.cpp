/*
 * Runs a preset's bytes through each check in turn: size, emptiness, screening, parsing, shaping,
 * keeping the session parameters, and the session-state check. The first check that fails returns
 * its Outcome with an invalid state, so only a loaded result carries a tree.
 */
#include "editor/presets/UserPresetLoader.h"

#include "editor/presets/PresetText.h"
#include "editor/presets/PresetTree.h"

namespace UserPresetLoader
{
Result load (const PresetFile::Contents& contents, juce::AudioProcessorValueTreeState& parameters,
             const Session& session)
{
    // This check comes before the empty check, because a file that is too large may still hold
    // some bytes.
    if (contents.tooLarge)
        return { Outcome::tooLarge, {} };

    if (contents.text.isEmpty())
        return { Outcome::empty, {} };

    const auto xml = PresetText::acceptedXml (contents.text.getData(), contents.text.getSize());

    if (! xml)
        return { Outcome::rejected, {} };

    const auto element = PresetText::parse (*xml);

    if (element == nullptr)
        return { Outcome::unparsed, {} };

    // keepSessionParameters runs after shape, which would otherwise drop or reset the children it
    // writes. The session check then sees the final tree.
    auto tree = PresetTree::shape (PresetTree::fromXml (*element), parameters);
    PresetTree::keepSessionParameters (tree, parameters);

    // A preset must never leave a state that the next session load would refuse.
    if (! PresetTree::restoresAsSession (tree, parameters, session.presetName, session.compactView, session.uiScalePct))
        return { Outcome::rejected, {} };

    return { Outcome::loaded, tree };
}

bool isRefusal (Outcome outcome) noexcept
{
    // The outcomes empty, unparsed and loaded are not refusals.
    return outcome == Outcome::unreadable || outcome == Outcome::tooLarge || outcome == Outcome::rejected;
}

juce::String whyNotApplied (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::unreadable: return "Not applied: the file could not be read.";
        case Outcome::empty: return "Not applied: the file is empty.";
        case Outcome::tooLarge: return "Not applied: the file is too large.";
        case Outcome::rejected: return "Not applied: not a preset file.";
        case Outcome::unparsed: return "Not applied: the file's XML is broken.";
        case Outcome::loaded: break;
    }

    // Reached for loaded, which has no reason to give.
    return {};
}
} // namespace UserPresetLoader
