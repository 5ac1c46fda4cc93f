#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes session-state bytes in JUCE's ValueTree binary format by hand, so tests can build blobs
// JUCE would never write: out-of-range counts, truncated values, hostile lengths.
class StateBlobBuilder
{
public:
    // A zero-terminated node type or property name.
    StateBlobBuilder& name (const std::string& text)
    {
        raw (text.data(), text.size());
        return byte (0);
    }

    // A compressed integer as JUCE writes it, but with any magnitude and sign, including those
    // JUCE's writer never produces.
    StateBlobBuilder& count (std::int64_t value)
    {
        const bool negative = value < 0;
        auto magnitude = static_cast<std::uint64_t> (negative ? -value : value);
        int numBytes = 0;
        std::uint8_t magnitudeBytes[8] {};

        while (magnitude > 0)
        {
            magnitudeBytes[numBytes++] = static_cast<std::uint8_t> (magnitude & 0xff);
            magnitude >>= 8;
        }

        byte (static_cast<std::uint8_t> (numBytes | (negative ? 0x80 : 0)));
        return raw (magnitudeBytes, static_cast<size_t> (numBytes));
    }

    StateBlobBuilder& byte (std::uint8_t value)
    {
        bytes.push_back (value);
        return *this;
    }

    StateBlobBuilder& raw (const void* data, size_t size)
    {
        const auto* first = static_cast<const std::uint8_t*> (data);
        bytes.insert (bytes.end(), first, first + size);
        return *this;
    }

    // A var holding a double: size 9, marker 4, eight little-endian bytes.
    StateBlobBuilder& doubleValue (double value)
    {
        count (9).byte (4);
        return raw (&value, sizeof (value));
    }

    StateBlobBuilder& intValue (std::int32_t value)
    {
        count (5).byte (1);
        return raw (&value, sizeof (value));
    }

    StateBlobBuilder& stringValue (const std::string& text)
    {
        count (static_cast<std::int64_t> (text.size()) + 2).byte (5);
        raw (text.data(), text.size());
        return byte (0);
    }

    // A node with only a type and no properties or children.
    StateBlobBuilder& emptyNode (const std::string& type) { return name (type).count (0).count (0); }

    StateBlobBuilder& padTo (size_t size)
    {
        if (bytes.size() < size)
            bytes.resize (size, 0);
        return *this;
    }

    juce::MemoryBlock block() const { return { bytes.data(), bytes.size() }; }
    const void* data() const { return bytes.data(); }
    int size() const { return static_cast<int> (bytes.size()); }

private:
    // A vector rather than a juce::MemoryBlock: MemoryBlock::append reallocates to the exact size
    // on every call, which is quadratic for blobs built a byte at a time wherever realloc cannot
    // grow in place (AddressSanitizer's realloc always copies).
    std::vector<std::uint8_t> bytes;
};
