#include "shell/WellFormedUtf8.h"

namespace
{
struct SequenceShape
{
    int continuationBytes;
    int secondLow, secondHigh; // the second byte's range, narrower after E0, ED, F0 and F4
};

// The shape a lead byte announces; continuationBytes < 0 for a byte that cannot lead (a stray
// continuation byte, C0, C1 or F5..FF).
SequenceShape shapeOf (int lead) noexcept
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return { 1, 0x80, 0xbf };

    if (lead >= 0xe0 && lead <= 0xef)
        return { 2, lead == 0xe0 ? 0xa0 : 0x80, lead == 0xed ? 0x9f : 0xbf };

    if (lead >= 0xf0 && lead <= 0xf4)
        return { 3, lead == 0xf0 ? 0x90 : 0x80, lead == 0xf4 ? 0x8f : 0xbf };

    return { -1, 0, 0 };
}

// How many bytes from `i` form a well-formed sequence (0 when none does), and how many bytes
// the ill-formed part starting there covers: its lead and the continuation bytes that still fit.
struct SequenceScan
{
    std::uint64_t wellFormedLength;
    std::uint64_t illFormedLength;
};

SequenceScan scanSequence (const std::uint8_t* bytes, std::uint64_t length, std::uint64_t i) noexcept
{
    const int lead = bytes[i];

    if (lead < 0x80)
        return { 1, 0 };

    const auto shape = shapeOf (lead);

    if (shape.continuationBytes < 0)
        return { 0, 1 };

    const auto sequenceLength = static_cast<std::uint64_t> (shape.continuationBytes) + 1;

    for (std::uint64_t k = 1; k < sequenceLength; ++k)
    {
        const auto low = k == 1 ? shape.secondLow : 0x80;
        const auto high = k == 1 ? shape.secondHigh : 0xbf;

        if (i + k >= length || bytes[i + k] < low || bytes[i + k] > high)
            return { 0, k };
    }

    return { sequenceLength, 0 };
}
} // namespace

bool isWellFormedUtf8 (const std::uint8_t* bytes, std::uint64_t length) noexcept
{
    for (std::uint64_t i = 0; i < length;)
    {
        const auto scan = scanSequence (bytes, length, i);

        if (scan.wellFormedLength == 0)
            return false;

        i += scan.wellFormedLength;
    }

    return true;
}

std::string toWellFormedUtf8 (const std::uint8_t* bytes, std::uint64_t length)
{
    std::string result;
    result.reserve (static_cast<std::size_t> (length));

    for (std::uint64_t i = 0; i < length;)
    {
        const auto scan = scanSequence (bytes, length, i);

        if (scan.wellFormedLength > 0)
        {
            result.append (reinterpret_cast<const char*> (bytes + i), static_cast<std::size_t> (scan.wellFormedLength));
            i += scan.wellFormedLength;
        }
        else
        {
            result.append ("\xef\xbf\xbd");
            i += scan.illFormedLength;
        }
    }

    return result;
}
