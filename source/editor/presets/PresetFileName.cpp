/*
 * Decides whether a typed name may become a preset file name and turns it into a file in the
 * preset folder. whyRefused runs its checks in a fixed order and returns the reason for the first
 * one that fails. isAcceptable and fileInFolder both rest on whyRefused, so any name fileInFolder
 * turns into a file has passed every check. fileInFolder then also confirms that the resolved file
 * lies directly inside the folder.
 */
#include "editor/presets/PresetFileName.h"

#include "editor/presets/PresetFile.h"
#include "shell/WellFormedUtf8.h"

#include <cstring>

namespace PresetFileName
{
namespace
{
bool isControlCharacter (juce::juce_wchar c) noexcept
{
    // C0 controls below the space, DEL (0x7f) and the C1 range 0x80 to 0x9f all count.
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
    // Only the part before the first dot counts, with trailing spaces trimmed and case folded:
    // "com3 .txt" gives the stem "COM3".
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    for (const auto* reserved : { "CON", "PRN", "AUX", "NUL" })
        if (stem == reserved)
            return true;

    // Only a digit from 1 to 9 completes the name: "LPT5" is reserved, while "COM0" and "COMX" are
    // not.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';

    return false;
}

// A text can hold code points that UTF-8 cannot carry (surrogate halves): such a name could be
// neither kept in a session nor written as the same file name everywhere.
bool isWellFormedText (const juce::String& name)
{
    const auto* raw = name.toRawUTF8();
    return isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (raw), std::strlen (raw));
}

size_t utf8Length (const juce::String& name)
{
    // Counts bytes, not characters: "é" counts as 2.
    return std::strlen (name.toRawUTF8());
}
} // namespace

juce::String whyRefused (const juce::String& name)
{
    if (name.isEmpty())
        return "Not saved: no name was typed.";

    // Forbidden characters and malformed text share one message.
    if (hasForbiddenCharacter (name) || ! isWellFormedText (name))
        return "Not saved: a preset name cannot contain / \\ : < > \" | ? * or control characters.";

    // For example, a 201-byte name reads "at most 200 bytes, this one has 201".
    if (utf8Length (name) > static_cast<size_t> (maxNameBytes))
        return "Not saved: the name is too long (at most " + juce::String (maxNameBytes) + " bytes, this one has "
               + juce::String (static_cast<juce::int64> (utf8Length (name))) + ").";

    if (name.startsWithChar ('~') || name.startsWithChar ('.') || name.endsWithChar ('.') || name.endsWithChar (' '))
        return "Not saved: a preset name cannot start with \".\" or \"~\" or end with \".\" or a space.";

    // The message quotes the stem as typed, so "con.txt" is refused as "con".
    if (isReservedDeviceName (name))
        return "Not saved: \"" + name.upToFirstOccurrenceOf (".", false, false).trimEnd()
               + "\" is a name reserved for devices.";

    return {};
}

bool isAcceptable (const juce::String& name)
{
    return whyRefused (name).isEmpty();
}

juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
    // An empty folder path gives an empty File rather than a file relative to nowhere.
    if (folder.getFullPathName().isEmpty() || ! isAcceptable (name))
        return {};

    const auto file = folder.getChildFile (name + PresetFile::extension);

    // A second guard after the name checks: the resolved file's parent must be the folder itself.
    if (file.getParentDirectory() != folder)
        return {};

    return file;
}
} // namespace PresetFileName
