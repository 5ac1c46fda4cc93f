// Feeds arbitrary bytes to the preset text validator and, whenever it accepts them, to JUCE's XML
// parser, the way a user preset file reaches it: neither may crash or trip a sanitizer. The bytes
// are turned into text both as UTF-8 and as JUCE turns a file's bytes into text (which honours a
// byte-order mark), and the parsed document is read the way the preset loader reads it.

#include "editor/PresetTextValidator.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace
{
// Walks a parsed preset as the loader does: the root's tag, then each child's "id" and "value".
int readLikeThePresetLoader (const juce::XmlElement& root)
{
    int parameters = root.hasTagName ("PARAMS") ? 1 : 0;

    for (auto* child : root.getChildIterator())
        if (child->hasTagName ("PARAM") && child->getStringAttribute ("id").isNotEmpty())
            parameters += child->getDoubleAttribute ("value") > 0.0 ? 2 : 1;

    return parameters;
}

void parse (const juce::String& text)
{
    if (auto document = juce::XmlDocument::parse (text))
    {
        [[maybe_unused]] volatile int parameters = readLikeThePresetLoader (*document);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const auto* text = reinterpret_cast<const char*> (data);

    if (! isSafePresetXml (text, size))
        return 0;

    parse (juce::String::fromUTF8 (text, static_cast<int> (size)));
    parse (juce::String::createStringFromData (data, static_cast<int> (size)));
    return 0;
}
