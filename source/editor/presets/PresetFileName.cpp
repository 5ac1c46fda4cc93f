#include "editor/presets/PresetFileName.h"

#include "editor/presets/PresetFile.h"

namespace PresetFileName
{
namespace
{
bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool hasForbiddenCharacter (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isControlCharacter (c) || juce::String ("/\\:<>\"|?*").containsChar (c))
            return true;
    }

    return false;
}

// Windows keeps these names for devices whatever follows the first dot ("con.txt" too).
bool isReservedDeviceName (const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    for (const auto* reserved : { "CON", "PRN", "AUX", "NUL" })
        if (stem == reserved)
            return true;

    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';

    return false;
}
} // namespace

bool isAcceptable (const juce::String& name)
{
    if (name.isEmpty() || name.getNumBytesAsUTF8() > static_cast<size_t> (maxNameBytes))
        return false;

    if (name.startsWithChar ('~') || name.startsWithChar ('.'))
        return false;

    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;

    return ! hasForbiddenCharacter (name) && ! isReservedDeviceName (name);
}

juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
    if (folder.getFullPathName().isEmpty() || ! isAcceptable (name))
        return {};

    const auto file = folder.getChildFile (name + PresetFile::extension);

    if (file.getParentDirectory() != folder)
        return {};

    return file;
}
} // namespace PresetFileName
