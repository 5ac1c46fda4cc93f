/*
 * Turns a parsed user preset into the state the parameter tree takes. The loader calls fromXml,
 * then shape, then keepSessionParameters, and checks the result with restoresAsSession. Those
 * calls work on juce::ValueTree handles and share only the identifiers below. A parameter counts
 * as one of the tree's own only when the tree maps its ID back to that same object.
 */
#include "editor/presets/PresetTree.h"

#include "editor/presets/PresetFile.h"
#include "shell/StateBlobValidator.h"

#include <cmath>
#include <vector>

// A linear scan of the six session IDs, compared as text.
bool isSessionParameter (const juce::String& paramID)
{
    for (const auto* id : sessionParameterIds)
        if (paramID == id)
            return true;

    return false;
}

namespace PresetTree
{
namespace
{
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");

// The parameter tree's own parameters, in the processor's order (the host meter stands outside).
std::vector<juce::RangedAudioParameter*> treeParameters (juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<juce::RangedAudioParameter*> result;

    // A processor parameter that the tree does not map to itself (such as the host meter) gets a
    // different pointer or null from getParameter, so it is skipped.
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (parameters.getParameter (ranged->paramID) == ranged)
                result.push_back (ranged);

    return result;
}

double defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    // The default is held normalised. For a linear range of 0 to 10, a default of 0.5 becomes 5.0.
    return static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

// A number as the parameter tree reads it: JUCE turns the text into a float and would take
// "nan", "inf" or an overflow as they are. Text that is not a plain decimal number is refused too.
bool isFiniteNumber (const juce::var& value)
{
    // The value is cast to float because that is how the tree stores it. A double such as 1e300 is
    // finite, but it becomes infinite as a float and is refused.
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return std::isfinite (static_cast<float> (static_cast<double> (value)));

    if (! value.isString())
        return false;

    const auto text = value.toString().trim();

    // The character set keeps out "nan" and "inf". Requiring a digit refuses "+", "." or "e" on
    // their own.
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789"))
        return false;

    return std::isfinite (static_cast<float> (text.getDoubleValue()));
}

juce::ValueTree firstParameterChild (const juce::ValueTree& tree, const juce::String& paramID)
{
    // Children are checked in order, so a later duplicate of the same ID is ignored.
    for (const auto& child : tree)
        if (child.hasType (parameterType) && child[idKey].toString() == paramID)
            return child;

    return {};
}

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace

juce::ValueTree fromXml (juce::XmlElement& xml)
{
    removeTextElements (xml);
    return juce::ValueTree::fromXml (xml);
}

juce::ValueTree shape (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters)
{
    // The root type is always StateLimits::rootType, whatever the file's root was. Only the root's
    // properties are carried over.
    juce::ValueTree shaped (StateLimits::rootType);
    shaped.copyPropertiesFrom (loaded, nullptr);

    for (auto* parameter : treeParameters (parameters))
    {
        const auto child = firstParameterChild (loaded, parameter->paramID);

        if (! child.isValid())
            continue;

        // A deep copy, so `loaded` is left untouched.
        auto kept = child.createCopy();

        // A missing property reads as a void var. That is not a number, so the parameter gets its
        // default.
        if (! isFiniteNumber (kept[valueKey]))
            kept.setProperty (valueKey, defaultPlainValue (*parameter), nullptr);

        shaped.appendChild (kept, nullptr);
    }

    return shaped;
}

void keepSessionParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto* paramID : sessionParameterIds)
    {
        const auto* current = parameters.getRawParameterValue (paramID);

        // An ID that the tree does not know is skipped, and no child is added for it.
        if (current == nullptr)
            continue;

        const auto value = static_cast<double> (current->load());
        auto matched = false;

        // Any top-level child whose id matches is overwritten, whatever its type. The tree binds
        // any such child, last one winning, so whichever child wins carries the session value.
        // Each child handle writes into `tree` itself.
        for (auto child : tree)
        {
            if (child[idKey].toString() == paramID)
            {
                child.setProperty (valueKey, value, nullptr);
                matched = true;
            }
        }

        if (! matched)
        {
            juce::ValueTree kept (parameterType);
            kept.setProperty (idKey, juce::String (paramID), nullptr);
            kept.setProperty (valueKey, value, nullptr);
            tree.appendChild (kept, nullptr);
        }
    }
}

bool restoresAsSession (const juce::ValueTree& shaped, juce::AudioProcessorValueTreeState& parameters,
                        const juce::String& presetName, bool compactView, int uiScalePct)
{
    // Works on a copy, so the tree returned to the caller gets none of these additions.
    auto state = shaped.createCopy();

    // What the parameter tree adds for a parameter without a child.
    for (auto* parameter : treeParameters (parameters))
    {
        if (firstParameterChild (state, parameter->paramID).isValid())
            continue;

        juce::ValueTree added (parameterType);
        added.setProperty (idKey, parameter->paramID, nullptr);
        added.setProperty (valueKey, defaultPlainValue (*parameter), nullptr);
        state.appendChild (added, nullptr);
    }

    state.setProperty (PresetFile::presetNameProperty, presetName, nullptr);
    state.setProperty ("compactView", compactView, nullptr);
    state.setProperty ("uiScalePct", uiScalePct, nullptr);

    // The validator checks the bytes exactly as writeToStream produces them.
    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    return validateStateBlob (stream.getData(), stream.getDataSize());
}
} // namespace PresetTree
