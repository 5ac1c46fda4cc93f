/*
 * Screens a user preset's bytes and parses them. acceptedXml picks out the XML, either the whole
 * text or the payload after the 8-byte "VC2!" header, and checks it with isSafePresetXml. It then
 * returns that same span, which parse takes.
 */
#include "editor/presets/PresetText.h"

#include "editor/presets/PresetTextValidator.h"

#include <cstring>

namespace PresetText
{
namespace
{
constexpr std::size_t headerBytes = 8;
constexpr std::size_t maxBinaryBytes = 1048576;

bool isBinaryForm (const char* text, std::size_t size) noexcept
{
    return size >= 4 && std::memcmp (text, "VC2!", 4) == 0;
}

std::int32_t storedLength (const char* text) noexcept
{
    std::uint32_t length = 0;

    // Reads bytes 4 to 7 as little-endian: 10 00 00 00 gives 16.
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char> (text[4 + i]);

    // A length with its top bit set turns negative and is refused below.
    return static_cast<std::int32_t> (length);
}

// What the validator looks at: the whole text, or the XML inside the binary form.
std::optional<Bytes> bytesToScreen (const char* text, std::size_t size) noexcept
{
    if (! isBinaryForm (text, size))
        return Bytes { text, size };

    // At least one payload byte must follow the header.
    if (size <= headerBytes || size > maxBinaryBytes)
        return std::nullopt;

    const auto length = storedLength (text);

    if (length <= 0)
        return std::nullopt;

    // The stored length is clipped to what follows: S = 100 with 50 payload bytes screens 50.
    return Bytes { text + headerBytes, std::min (static_cast<std::size_t> (length), size - headerBytes) };
}
} // namespace

std::optional<Bytes> acceptedXml (const void* text, std::size_t size)
{
    if (text == nullptr || size == 0)
        return std::nullopt;

    const auto screened = bytesToScreen (static_cast<const char*> (text), size);

    // The result points into the caller's buffer, which must outlive it.
    if (! screened || ! isSafePresetXml (screened->data, screened->size))
        return std::nullopt;

    return screened;
}

std::unique_ptr<juce::XmlElement> parse (Bytes xml)
{
    // The size cap also keeps the cast to int in range.
    if (xml.data == nullptr || xml.size == 0 || xml.size > maxBinaryBytes)
        return nullptr;

    return juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data, static_cast<int> (xml.size)));
}
} // namespace PresetText
