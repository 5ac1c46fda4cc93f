#include "shell/SessionState.h"

#include "shell/StateBlobValidator.h"
#include "shell/WellFormedUtf8.h"

#include <cmath>
#include <cstring>

namespace SessionState
{
namespace
{
const juce::Identifier compactViewKey ("compactView");
const juce::Identifier uiScalePctKey ("uiScalePct");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");

bool isFiniteNumber (const juce::var& value)
{
    return std::isfinite (static_cast<double> (value));
}

// Everything the restored tree must satisfy beyond the byte-level walk: every parameter value
// and the scale are finite numbers.
bool holdsOnlyFiniteValues (const juce::ValueTree& tree)
{
    if (tree.hasProperty (uiScalePctKey) && ! isFiniteNumber (tree[uiScalePctKey]))
        return false;

    for (const auto& child : tree)
        if (child.hasType (parameterType) && child.hasProperty (valueKey) && ! isFiniteNumber (child[valueKey]))
            return false;

    return true;
}

bool hasParameterChild (const juce::ValueTree& tree, const juce::String& parameterId)
{
    for (const auto& child : tree)
        if (child.hasType (parameterType) && child[idKey].toString() == parameterId)
            return true;

    return false;
}

// The tree to hand to the parameter tree, so that restoring means: each parameter takes the
// "value" of the "PARAM" child with its "id" (its default when that child has no "value"), and a
// parameter without such a child keeps its current value. JUCE 7 would bind children of any type
// with a matching "id", and would reset a parameter without a child to its default, so other
// children are left out and a child holding the current value is added for each missing one.
juce::ValueTree treeToRestore (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree cleaned (tree.getType());
    cleaned.copyPropertiesFrom (tree, nullptr);

    for (const auto& child : tree)
        if (child.hasType (parameterType))
            cleaned.appendChild (child.createCopy(), nullptr);

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || parameters.getParameter (ranged->paramID) != ranged
            || hasParameterChild (cleaned, ranged->paramID))
            continue;

        juce::ValueTree kept (parameterType);
        kept.setProperty (idKey, ranged->paramID, nullptr);
        kept.setProperty (valueKey, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        cleaned.appendChild (kept, nullptr);
    }

    return cleaned;
}

int restoredScale (const juce::ValueTree& tree)
{
    if (! tree.hasProperty (uiScalePctKey))
        return 100;

    const auto scale = juce::jlimit (100.0, 200.0, static_cast<double> (tree[uiScalePctKey]));
    return static_cast<int> (std::lround (scale));
}

void reject()
{
    juce::Logger::writeToLog (rejectionLogLine);
}
} // namespace

void write (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings,
            juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();

    if (! state.isValid())
        return;

    state.setProperty (compactViewKey, settings.compactView.load(), nullptr);
    state.setProperty (uiScalePctKey, settings.uiScalePct.load(), nullptr);

    juce::MemoryOutputStream stream (destination, true);
    state.writeToStream (stream);
}

bool acceptsPresetName (const juce::String& name)
{
    // JUCE decodes and re-encodes a text when it writes it: bytes that are not well-formed UTF-8
    // come back as other bytes (or, for an encoded surrogate, as themselves, which the check
    // refuses), so such a name would not survive the trip even where the check passes.
    const auto* raw = name.toRawUTF8();

    if (! isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (raw), std::strlen (raw)))
        return false;

    juce::ValueTree state (StateLimits::rootType);
    state.setProperty (presetNameKey, name, nullptr);

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    return validateStateBlob (stream.getData(), stream.getDataSize());
}

juce::String publishablePresetName (const juce::String& name)
{
    if (acceptsPresetName (name))
        return name;

    const auto* raw = name.toRawUTF8();
    const auto safe = toWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (raw), std::strlen (raw));
    const auto replaced = juce::String::fromUTF8 (safe.data(), static_cast<int> (safe.size()));
    return acceptsPresetName (replaced) ? replaced : juce::String();
}

bool restore (juce::AudioProcessorValueTreeState& parameters, const EditorSettings& settings, const void* data,
              int sizeInBytes)
{
    // The host's int size is sign-extended, so a negative size arrives as a huge one and fails.
    const auto size = static_cast<std::uint64_t> (static_cast<std::int64_t> (sizeInBytes));

    if (! validateStateBlob (data, size))
    {
        reject();
        return false;
    }

    juce::MemoryInputStream stream (data, static_cast<size_t> (size), false);
    const auto tree = juce::ValueTree::readFromStream (stream);

    if (! tree.isValid())
        return false;

    if (! holdsOnlyFiniteValues (tree))
    {
        reject();
        return false;
    }

    settings.compactView.store (static_cast<bool> (tree.getProperty (compactViewKey, false)));
    settings.uiScalePct.store (restoredScale (tree));
    parameters.replaceState (treeToRestore (tree, parameters));
    return true;
}
} // namespace SessionState
