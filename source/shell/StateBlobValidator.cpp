#include "shell/StateBlobValidator.h"

#include "shell/WellFormedUtf8.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Type markers of juce::var's binary format.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

class ByteCursor
{
public:
    ByteCursor (const std::uint8_t* bytes, std::size_t size) noexcept : data (bytes), length (size) {}

    std::size_t position() const noexcept { return offset; }
    std::size_t remaining() const noexcept { return length - offset; }
    bool exhausted() const noexcept { return offset >= length; }

    std::uint8_t peek() const noexcept { return data[offset]; }

    bool skip (std::size_t count) noexcept
    {
        if (count > remaining())
            return false;

        offset += count;
        return true;
    }

    bool read (void* destination, std::size_t count) noexcept
    {
        if (count > remaining())
            return false;

        std::memcpy (destination, data + offset, count);
        offset += count;
        return true;
    }

    // A zero-terminated string as InputStream::readString reads it: up to and including the zero
    // byte, or to the end of the data. Reports its length without the terminator; refuses text
    // that is not well-formed UTF-8, which JUCE would write back as other bytes, so a state
    // restored from it would later be saved as one that no longer reads back.
    bool readString (std::size_t maxLength, std::size_t& stringLength) noexcept
    {
        const auto start = offset;

        while (offset < length && data[offset] != 0)
        {
            if (offset - start >= maxLength)
                return false;

            ++offset;
        }

        stringLength = offset - start;

        if (offset < length)
            ++offset; // the terminator

        return isWellFormedUtf8 (data + start, stringLength);
    }

    // The next `count` bytes, which must be well-formed UTF-8.
    bool skipText (std::size_t count) noexcept
    {
        return count <= remaining() && isWellFormedUtf8 (data + offset, count) && skip (count);
    }

    // InputStream::readCompressedInt: a header byte holding the magnitude's byte count (low 7
    // bits) and the sign (top bit), then the magnitude, least significant byte first. At the end
    // of the data JUCE reads 0. Anything JUCE would misread (more than 4 magnitude bytes, a
    // truncated magnitude, a magnitude beyond the int range whose negation overflows) is refused.
    bool readCompressedInt (std::int64_t& value) noexcept
    {
        value = 0;

        if (exhausted())
            return true;

        const auto header = data[offset++];
        const auto numBytes = static_cast<std::size_t> (header & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[offset + i]) << (8 * i);

        offset += numBytes;

        if (magnitude > static_cast<std::uint32_t> (std::numeric_limits<std::int32_t>::max()))
            return false;

        value = (header & 0x80) != 0 ? -static_cast<std::int64_t> (magnitude) : static_cast<std::int64_t> (magnitude);
        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t length;
    std::size_t offset = 0;
};

// One value in juce::var's binary format, as var::readFromStream consumes it. Data that ends
// where a value is due is refused: JUCE would read an empty value there, and a parameter given
// one takes 0 rather than its saved value (a state cut right after a "value" name).
bool walkValue (ByteCursor& cursor, int arrayDepth) noexcept
{
    std::int64_t numBytes = 0;

    if (cursor.exhausted() || ! cursor.readCompressedInt (numBytes) || numBytes < 0)
        return false;

    if (numBytes == 0)
        return true; // an empty var

    if (cursor.exhausted())
        return false;

    std::uint8_t marker = 0;
    cursor.read (&marker, 1);
    const auto payloadBytes = static_cast<std::size_t> (numBytes - 1);

    switch (marker)
    {
        case markerInt: return cursor.skip (4);

        case markerInt64: return cursor.skip (8);

        case markerBoolTrue:
        case markerBoolFalse: return true;

        case markerDouble:
        {
            std::uint64_t bits = 0;
            if (! cursor.read (&bits, sizeof (bits)))
                return false;

            double value = 0.0;
            std::memcpy (&value, &bits, sizeof (value)); // little-endian on every target we build
            return std::isfinite (value);
        }

        case markerArray:
        {
            if (arrayDepth >= StateLimits::maxArrayDepth)
                return false;

            std::int64_t count = 0;
            if (! cursor.readCompressedInt (count) || count < 0
                || static_cast<std::uint64_t> (count) > cursor.remaining())
                return false;

            for (std::int64_t i = 0; i < count; ++i)
                if (! walkValue (cursor, arrayDepth + 1))
                    return false;

            return true;
        }

        case markerString: return cursor.skipText (payloadBytes);

        case markerBinary:
        default: return cursor.skip (payloadBytes);
    }
}

bool isRootType (const std::uint8_t* typeStart, std::size_t typeLength) noexcept
{
    const auto expectedLength = std::strlen (StateLimits::rootType);
    return typeLength == expectedLength && std::memcmp (typeStart, StateLimits::rootType, expectedLength) == 0;
}
} // namespace

StateWalkResult walkStateBlob (const void* data, std::uint64_t size) noexcept
{
    if (data == nullptr || size == 0 || size > StateLimits::maxBlobBytes)
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    ByteCursor cursor (bytes, static_cast<std::size_t> (size));

    // Siblings still to be read at each level; level 1 holds the root alone.
    std::array<std::int64_t, StateLimits::maxDepth + 2> pending {};
    int levels = 1;
    pending[0] = 1;
    int nodes = 0;
    int totalProperties = 0;

    while (levels > 0)
    {
        if (pending[static_cast<size_t> (levels - 1)] == 0)
        {
            --levels;
            continue;
        }

        --pending[static_cast<size_t> (levels - 1)];

        if (levels > StateLimits::maxDepth || cursor.exhausted())
            return {};

        const auto typeStart = cursor.position();
        std::size_t typeLength = 0;

        if (! cursor.readString (StateLimits::maxNameBytes, typeLength) || typeLength == 0)
            return {};

        if (nodes == 0 && ! isRootType (bytes + typeStart, typeLength))
            return {};

        if (++nodes > StateLimits::maxNodes)
            return {};

        std::int64_t numProperties = 0;
        if (! cursor.readCompressedInt (numProperties) || numProperties < 0 || numProperties > StateLimits::maxCount)
            return {};

        totalProperties += static_cast<int> (numProperties);
        if (totalProperties > StateLimits::maxTotalProperties)
            return {};

        for (std::int64_t i = 0; i < numProperties; ++i)
        {
            if (cursor.exhausted())
                return {};

            std::size_t nameLength = 0;
            if (! cursor.readString (StateLimits::maxNameBytes, nameLength))
                return {};

            // JUCE's reader reads no value after an empty name.
            if (nameLength > 0 && ! walkValue (cursor, 0))
                return {};
        }

        std::int64_t numChildren = 0;
        if (! cursor.readCompressedInt (numChildren) || numChildren < 0 || numChildren > StateLimits::maxCount)
            return {};

        pending[static_cast<size_t> (levels)] = numChildren;
        ++levels;
    }

    return { true, cursor.position() };
}

bool validateStateBlob (const void* data, std::uint64_t size) noexcept
{
    return walkStateBlob (data, size).accepted;
}
