#include "editor/presets/PresetDisplayName.h"

#include "editor/look/ConsoleFonts.h"

namespace PresetDisplayName
{
namespace
{
const juce::String ellipsis = juce::String::charToString (static_cast<juce::juce_wchar> (0x2026));

// `kept` characters of the name: the larger half from its beginning, the rest from its end.
juce::String shortened (const juce::String& name, int kept)
{
    const auto tail = kept / 2;
    const auto head = kept - tail;
    return name.substring (0, head).trimEnd() + ellipsis + name.substring (name.length() - tail).trimStart();
}
} // namespace

juce::String elided (const juce::String& name, const juce::Font& font, float maxWidth)
{
    if (getTextWidth (font, name) <= maxWidth)
        return name;

    // The most characters that still fit; the width grows with the count.
    int fits = 0;

    for (int low = 1, high = name.length() - 1; low <= high;)
    {
        const auto middle = (low + high) / 2;

        if (getTextWidth (font, shortened (name, middle)) <= maxWidth)
        {
            fits = middle;
            low = middle + 1;
        }
        else
        {
            high = middle - 1;
        }
    }

    return fits > 0 ? shortened (name, fits) : ellipsis;
}
} // namespace PresetDisplayName
