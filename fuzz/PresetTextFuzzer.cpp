// Feeds arbitrary bytes to the preset text validator and, whenever it accepts them, to JUCE's XML
// parser and on into a value tree, as a user preset reaches the parameter tree; none of it may
// crash or trip a sanitizer. Two routes:
// - the bytes themselves, as text handed straight to the validator and the parser;
// - the bytes as a preset file's content: JUCE's file reading turns them into text (byte-order
//   marks honoured, text that JUCE takes for anything but UTF-8 read as Windows-1252), and that
//   text's UTF-8 bytes are validated and parsed.

#include "editor/presets/PresetTextValidator.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <limits>

namespace
{
void validateAndParse (const char* text, std::size_t size)
{
    if (! isSafePresetXml (text, size))
        return;

    if (auto document = juce::XmlDocument::parse (juce::String::fromUTF8 (text, static_cast<int> (size))))
    {
        const auto tree = juce::ValueTree::fromXml (*document);
        [[maybe_unused]] volatile int children = tree.getNumChildren();
    }
}

// The route of juce::File::loadFileAsString, without the file.
juce::String readAsPresetFileContent (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    return stream.readEntireStreamAsString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    validateAndParse (reinterpret_cast<const char*> (data), size);

    const auto content = readAsPresetFileContent (data, size);
    validateAndParse (content.toRawUTF8(), content.getNumBytesAsUTF8());
    return 0;
}
