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
} // namespace

bool isWellFormedUtf8 (const std::uint8_t* bytes, std::uint64_t length) noexcept
{
    for (std::uint64_t i = 0; i < length;)
    {
        const int lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const auto shape = shapeOf (lead);
        const auto sequenceLength = static_cast<std::uint64_t> (shape.continuationBytes) + 1;

        if (shape.continuationBytes < 0 || sequenceLength > length - i)
            return false;

        if (bytes[i + 1] < shape.secondLow || bytes[i + 1] > shape.secondHigh)
            return false;

        for (std::uint64_t k = 2; k < sequenceLength; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;

        i += sequenceLength;
    }

    return true;
}
