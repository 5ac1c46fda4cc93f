#include "editor/presets/PresetFile.h"

#include "editor/presets/PosixFile.h"

#include <algorithm>
#include <random>

namespace PresetFile
{
namespace
{
bool startsWithUtf16ByteOrderMark (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    return bytes.getSize() >= 2
           && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
               || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
}

bool startsWithUtf8ByteOrderMark (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes.getData());
}

// Text behind a byte-order mark reads as it always has through JUCE's text reading; everything
// else stays raw.
void dropByteOrderMark (juce::MemoryBlock& bytes)
{
    if (startsWithUtf16ByteOrderMark (bytes))
    {
        const auto text = juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
        bytes.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    else if (startsWithUtf8ByteOrderMark (bytes))
    {
        bytes.removeSection (0, 3);
    }
}

const std::string temporaryPrefix = ".preset-";
const std::string temporarySuffix = ".partial";
constexpr std::size_t maxTemporaryDigits = 16; // a 64-bit token in hexadecimal

// A hidden name beside the target that no listing takes for a preset, unpredictable so that
// nothing can be planted under it beforehand.
juce::File temporarySibling (const juce::File& target)
{
    std::random_device entropy;
    const auto token = (static_cast<std::uint64_t> (entropy()) << 32) ^ entropy();
    return target.getSiblingFile (
        temporaryPrefix + juce::String::toHexString (static_cast<juce::int64> (token)).toStdString() + temporarySuffix);
}

bool isLowercaseHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isOlderThan (juce::Time modified, int seconds)
{
    return (juce::Time::getCurrentTime() - modified).inSeconds() > seconds;
}

// Creates a fresh temporary file; a name that exists already (planted or left over) is never
// opened, another one is drawn instead.
PosixFile createTemporary (const juce::File& target, juce::File& temporary)
{
    PosixFile created;

    for (int attempt = 0; attempt < 8 && ! created.isOpen(); ++attempt)
    {
        temporary = temporarySibling (target);
        created = PosixFile::createExclusively (temporary);
    }

    return created;
}

bool writeDurably (PosixFile& file, const juce::MemoryBlock& bytes)
{
    return (bytes.isEmpty() || file.writeAll (bytes.getData(), bytes.getSize())) && file.sync() && file.close();
}
} // namespace

std::optional<Contents> read (const juce::File& file)
{
    // Only what looks like a regular file is opened at all (a device may act on being opened);
    // the opened descriptor is checked again, since the path may name something else by now.
    if (const auto named = PosixFile::statusOf (file); ! named || ! named->isRegular)
        return std::nullopt;

    auto opened = PosixFile::openForReading (file);
    return readFrom (opened);
}

std::optional<Contents> readFrom (PosixFile& opened)
{
    const auto status = opened.status();

    if (! status || ! status->isRegular)
        return std::nullopt;

    Contents contents;

    if (status->size > maxBytes)
    {
        contents.tooLarge = true;
        return contents;
    }

    if (! opened.readAtMost (contents.text, maxBytes + 1))
        return std::nullopt;

    if (contents.text.getSize() > maxBytes)
    {
        contents.tooLarge = true;
        contents.text.reset();
        return contents;
    }

    dropByteOrderMark (contents.text);
    return contents;
}

juce::MemoryBlock format (const juce::ValueTree& state)
{
    auto copy = state.createCopy();
    copy.removeProperty (presetNameProperty, nullptr);

    juce::MemoryBlock bytes;

    if (const auto xml = copy.createXml())
    {
        juce::MemoryOutputStream out (bytes, false);
        out.writeText (xml->toString(), false, false, "\r\n");
    }

    return bytes;
}

bool isTemporaryName (const std::string& name)
{
    if (name.size() <= temporaryPrefix.size() + temporarySuffix.size() || name.rfind (temporaryPrefix, 0) != 0
        || name.compare (name.size() - temporarySuffix.size(), temporarySuffix.size(), temporarySuffix) != 0)
        return false;

    const auto digits = name.substr (temporaryPrefix.size(),
                                     name.size() - temporaryPrefix.size() - temporarySuffix.size());
    return digits.size() <= maxTemporaryDigits && std::all_of (digits.begin(), digits.end(), isLowercaseHexDigit);
}

// The status is asked without following a link, so a link named like a temporary file is left
// alone; removing by name cannot take a folder, nor what a link swapped in meanwhile points to.
void removeLeftoverTemporaries (const juce::File& folder, const std::vector<std::string>& names)
{
    for (const auto& name : names)
    {
        if (! isTemporaryName (name))
            continue;

        const auto status = PosixFile::entryStatusOf (folder, name);

        if (status && status->isRegular && isOlderThan (status->modified, leftoverTemporaryAgeSeconds))
            PosixFile::removeEntry (folder, name);
    }
}

WriteResult writeReplacing (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (const auto existing = PosixFile::statusOf (target); existing && ! existing->isRegular)
        return { false, "something other than a preset file has that name" };

    juce::File temporary;
    auto written = createTemporary (target, temporary);

    if (! written.isOpen())
        return { false, written.error };

    juce::String reason;

    if (writeDurably (written, bytes) && PosixFile::moveOver (temporary, target, reason))
    {
        PosixFile::syncFolder (target.getParentDirectory());
        return { true, {} };
    }

    temporary.deleteFile();
    return { false, written.error.isNotEmpty() ? written.error : reason };
}
} // namespace PresetFile
