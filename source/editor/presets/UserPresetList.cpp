#include "editor/presets/UserPresetList.h"

#include "editor/presets/PosixFile.h"
#include "shell/SessionState.h"
#include "shell/WellFormedUtf8.h"

#include <algorithm>
#include <cstring>

namespace UserPresetList
{
namespace
{
// Whether JUCE holds the name as exactly these bytes: it copies a name's bytes as they are but
// sizes the copy by decoding them, and an ill-formed sequence that decodes shorter (an overlong
// form such as C0 BC) would be copied past the end. Well-formed names always qualify.
bool holdsExactly (const std::string& name)
{
    return juce::CharPointer_UTF8::getBytesRequiredFor (juce::CharPointer_UTF8 (name.c_str())) == name.size();
}

bool hasPresetExtension (const std::string& name)
{
    const std::string extension (PresetFile::extension);
    return name.size() >= extension.size()
           && name.compare (name.size() - extension.size(), extension.size(), extension) == 0;
}

// The name for a log line: printable ASCII as it is, every other byte as \xNN.
juce::String escaped (const std::string& name)
{
    juce::String text;

    for (const auto byte : name)
    {
        const auto value = static_cast<unsigned char> (byte);
        text += value >= 0x20 && value < 0x7f
                    ? juce::String::charToString (static_cast<juce::juce_wchar> (value))
                    : "\\x" + juce::String::toHexString (static_cast<int> (value)).paddedLeft ('0', 2);
    }

    return text;
}

// The name shown for a file: its raw name without the extension, every ill-formed byte sequence
// shown as U+FFFD. The extension is cut from the bytes before anything reads them as text, so an
// ill-formed sequence cannot take in a piece of it.
juce::String shownNameFor (const std::string& stem)
{
    const auto safe = toWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (stem.data()), stem.size());
    return SessionState::publishablePresetName (juce::String::fromUTF8 (safe.data(), static_cast<int> (safe.size())));
}

PresetEntry makeEntry (const juce::File& folder, const std::string& fileName)
{
    PresetEntry entry;
    entry.fileStem = fileName.substr (0, fileName.size() - std::strlen (PresetFile::extension));
    entry.name = shownNameFor (entry.fileStem);
    entry.category = "User";
    entry.isUser = true;
    entry.factoryIndex = -1;
    entry.file = juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName())
                                                            + juce::String (juce::CharPointer_UTF8 (fileName.c_str())));
    return entry;
}

// The folder lists files in no particular order: user presets are shown by name. Of files shown
// alike, the one really named so comes first (it keeps the name, the others get a suffix), then
// the rest in the order of their raw names, so the order never depends on the folder's.
bool comesBefore (const PresetEntry& a, const PresetEntry& b)
{
    if (const auto order = a.name.compareNatural (b.name); order != 0)
        return order < 0;

    if (const auto order = a.name.compare (b.name); order != 0)
        return order < 0;

    if (a.showsItsFileName() != b.showsItsFileName())
        return a.showsItsFileName();

    return a.fileStem < b.fileStem;
}

// What the list keeps so far, against its bounds.
struct KeptBytes
{
    Bounds bounds;
    std::size_t files = 0;
    std::size_t bytes = 0;

    bool hasRoomFor (std::uint64_t size) const noexcept
    {
        return files < bounds.maxKeptFiles && size <= bounds.maxKeptBytes - bytes;
    }

    void add (std::size_t size) noexcept
    {
        ++files;
        bytes += size;
    }
};

// Reads the entry's file when it fits the bounds. A file that is no longer a regular file drops
// out of the list; one that grew past the room left is listed without its bytes.
bool keepContentIfItFits (PresetEntry& entry, KeptBytes& kept)
{
    const auto status = PosixFile::statusOf (entry.file);

    if (! status || ! status->isRegular)
        return false;

    if (! kept.hasRoomFor (std::min<std::uint64_t> (status->size, PresetFile::maxBytes)))
        return true;

    auto contents = PresetFile::read (entry.file);

    if (! contents)
        return false;

    if (kept.hasRoomFor (contents->text.getSize()))
    {
        kept.add (contents->text.getSize());
        entry.content = std::move (contents->text);
        entry.tooLarge = contents->tooLarge;
        entry.contentKept = true;
    }

    return true;
}
} // namespace

std::vector<PresetEntry> list (const juce::File& folder, Bounds bounds)
{
    std::vector<PresetEntry> found;

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return found;

    const auto names = PosixFile::namesIn (folder).value_or (std::vector<std::string> {});
    PresetFile::removeLeftoverTemporaries (folder, names);

    for (const auto& name : names)
    {
        if (! hasPresetExtension (name))
            continue;

        if (holdsExactly (name))
            found.push_back (makeEntry (folder, name));
        else
            juce::Logger::writeToLog ("TalvoToolbar: left out the preset file \"" + escaped (name)
                                      + "\": its name is not text that can be held safely");
    }

    std::sort (found.begin(), found.end(), comesBefore);

    // The bytes are kept in list order, so which files keep them does not depend on the folder's
    // own order.
    std::vector<PresetEntry> listed;
    KeptBytes kept { bounds };

    for (auto& entry : found)
        if (keepContentIfItFits (entry, kept))
            listed.push_back (std::move (entry));

    return listed;
}

std::optional<PresetFile::Contents> contentsOf (const PresetEntry& entry)
{
    if (entry.contentKept)
        return PresetFile::Contents { entry.content, entry.tooLarge };

    return PresetFile::read (entry.file);
}
} // namespace UserPresetList
