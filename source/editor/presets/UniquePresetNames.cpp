#include "editor/presets/UniquePresetNames.h"

#include <set>

namespace UniquePresetNames
{
namespace
{
juce::String firstFreeName (const juce::String& name, const std::set<juce::String>& own,
                            const std::set<juce::String>& shown)
{
    for (int n = 2;; ++n)
    {
        const auto candidate = name + " (" + juce::String (n) + ")";

        if (own.count (candidate) == 0 && shown.count (candidate) == 0)
            return candidate;
    }
}
} // namespace

// A user entry named exactly like a factory preset (and by no earlier user entry) may keep the
// name; any other name shown before gets a suffix.
void assign (std::vector<PresetEntry>& presets)
{
    std::set<juce::String> own, shown, shownByUsers;

    for (const auto& entry : presets)
        own.insert (entry.name);

    for (auto& entry : presets)
    {
        const auto taken = shown.count (entry.name) != 0;
        const auto takenByFactoryOnly = taken && shownByUsers.count (entry.name) == 0;

        if (entry.isUser && taken && ! (takenByFactoryOnly && entry.showsItsFileName()))
            entry.name = firstFreeName (entry.name, own, shown);

        shown.insert (entry.name);

        if (entry.isUser)
            shownByUsers.insert (entry.name);
    }
}
} // namespace UniquePresetNames
