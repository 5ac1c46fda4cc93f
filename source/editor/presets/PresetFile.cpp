#include "editor/presets/PresetFile.h"

#include <filesystem>
#include <system_error>

namespace PresetFile
{
namespace
{
std::filesystem::path toPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
#else
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (toPath (file), error);
}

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

bool moveOver (const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename (toPath (source), toPath (target), error);
    return ! error;
}

bool writeAll (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    // An empty block has no data pointer, which JUCE's write would hand to memcpy.
    const auto written = bytes.isEmpty() || out.write (bytes.getData(), bytes.getSize());
    out.flush();
    return written && out.getStatus().wasOk();
}
} // namespace

std::optional<Contents> read (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    Contents contents;
    in.readIntoMemoryBlock (contents.text, static_cast<int> (maxBytes + 1));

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

bool writeReplacing (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target.exists() && ! isRegularFile (target))
        return false;

    const auto temporary = target.getParentDirectory().getNonexistentChildFile (
        "." + target.getFileNameWithoutExtension(), ".partial", false);

    const auto complete = writeAll (temporary, bytes)
                          && temporary.getSize() == static_cast<juce::int64> (bytes.getSize());

    if (complete && moveOver (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace PresetFile
