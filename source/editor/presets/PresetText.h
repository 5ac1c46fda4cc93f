#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

// The text of a user preset as it is screened and parsed. A text is either XML or the binary form
// that juce::AudioProcessor::copyXmlToBinary writes: "VC2!", a 32-bit little-endian signed length
// S, then the XML. Of the binary form only the min (S, size - 8) bytes after the header count.
namespace PresetText
{
struct Bytes
{
    const char* data = nullptr;
    std::size_t size = 0;
};

// The bytes that stand for the XML of a text, when the text passes the preset text validator;
// nothing when it is rejected. A binary form is rejected outright unless it is 9 to 1048576 bytes
// long and S is above 0. An empty text is no preset at all: callers leave it before this.
std::optional<Bytes> acceptedXml (const void* text, std::size_t size);

// JUCE's XML parser on exactly those bytes; null when they do not parse.
std::unique_ptr<juce::XmlElement> parse (Bytes xml);
} // namespace PresetText
