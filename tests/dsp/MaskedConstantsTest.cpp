/*
 * Checks the masking round trip. maskConstants turns a float table into 32-bit words under a
 * selector, and unscrambleConstants, given the same selector and count, gives back the exact bit
 * patterns. The tables stored for channel variation and the compressor must unmask to their plain
 * arrays. A fixed 57-entry variant must widen each value to double without writing past entry 56.
 * The stored words must differ from the plain bits, between selectors and between indices. A wrong
 * selector must not recover the values, and a count of zero or less must write nothing.
 */
#include <gtest/gtest.h>

#include "dsp/ChannelVariation.h"
#include "dsp/MaskedConstants.h"
#include "dsp/compressor/ChannelCompressor.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The output is pre-filled with -1 so an unwritten entry shows up. Comparison goes through
// bit_cast, so -0.0f and 0.0f count as different.
template <std::size_t count>
void expectUnmasksBitExactly (const std::array<std::uint32_t, count>& masked, std::uint32_t selector,
                              const std::array<float, count>& plain)
{
    std::vector<float> out (count, -1.0f);
    unscrambleConstants (masked.data(), selector, static_cast<int> (count), out.data());
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (out[i]), std::bit_cast<std::uint32_t> (plain[i])) << "entry " << i;
}

// Awkward bit patterns: signed zero, a denormal, extremes, negative values.
constexpr std::array<float, 57> awkwardValues = []
{
    std::array<float, 57> values {};
    values[0] = -0.0f;
    values[1] = std::numeric_limits<float>::denorm_min();
    values[2] = std::numeric_limits<float>::max();
    values[3] = -std::numeric_limits<float>::lowest();
    for (std::size_t i = 4; i < values.size(); ++i)
        values[i] = static_cast<float> (i) * -0.37f + 1.0f / static_cast<float> (i);
    return values;
}();
} // namespace

// Every stored table of the signal chain unmasks to exactly the plain values written in the source.
TEST (MaskedConstants, EveryStoredTableUnmasksBitExactly)
{
    expectUnmasksBitExactly (channelVariationConstants::maskedScales, maskSelectors::channelVariation,
                             channelVariationConstants::plainScales);
    expectUnmasksBitExactly (compressorConstants::maskedValues, maskSelectors::compressor,
                             compressorConstants::plainValues);
}

TEST (MaskedConstants, AwkwardBitPatternsSurviveTheRoundTrip)
{
    // constexpr forces maskConstants to be evaluated at compile time.
    constexpr auto masked = maskConstants (awkwardValues, maskSelectors::satinEngine);
    expectUnmasksBitExactly (masked, maskSelectors::satinEngine, awkwardValues);
}

TEST (MaskedConstants, FixedCountTwinWidensToDouble)
{
    constexpr auto masked = maskConstants (awkwardValues, maskSelectors::satinEngine);
    // One slot longer than the table, with a sentinel that shows whether the call writes only 57
    // entries.
    std::array<double, 58> out {};
    out[57] = 123.0; // must stay untouched
    unscrambleConstants57 (masked.data(), maskSelectors::satinEngine, out.data());

    // Each double must be bit-equal to the float widened by static_cast.
    for (std::size_t i = 0; i < awkwardValues.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint64_t> (out[i]),
                   std::bit_cast<std::uint64_t> (static_cast<double> (awkwardValues[i])))
            << "entry " << i;
    EXPECT_EQ (out[57], 123.0);
}

TEST (MaskedConstants, StoredWordsHideTheValues)
{
    // Four equal inputs. Their masked words must differ from 1.0f's bits, from each other and from
    // the words under the other selector.
    constexpr std::array<float, 4> repeated { 1.0f, 1.0f, 1.0f, 1.0f };
    constexpr auto underVariation = maskConstants (repeated, maskSelectors::channelVariation);
    constexpr auto underCompressor = maskConstants (repeated, maskSelectors::compressor);

    for (std::size_t i = 0; i < repeated.size(); ++i)
    {
        EXPECT_NE (underVariation[i], std::bit_cast<std::uint32_t> (1.0f));
        EXPECT_NE (underVariation[i], underCompressor[i]) << "selectors must give different keystreams";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE (underVariation[i], underVariation[j]) << "equal values at different indices";
    }
}

TEST (MaskedConstants, WrongSelectorDoesNotRecoverTheValues)
{
    std::array<float, 5> out {};
    // Unmasks five of the channel-variation words under the compressor selector. The 20 bytes must
    // not match plainScales.
    unscrambleConstants (channelVariationConstants::maskedScales.data(), maskSelectors::compressor, 5, out.data());
    EXPECT_NE (std::memcmp (out.data(), channelVariationConstants::plainScales.data(), sizeof (out)), 0);
}

TEST (MaskedConstants, ZeroOrNegativeCountWritesNothing)
{
    // The 7.0 sentinels must survive both a zero count and a negative count.
    std::array<float, 2> out { 7.0f, 7.0f };
    unscrambleConstants (channelVariationConstants::maskedScales.data(), maskSelectors::channelVariation, 0,
                         out.data());
    unscrambleConstants (channelVariationConstants::maskedScales.data(), maskSelectors::channelVariation, -3,
                         out.data());
    EXPECT_EQ (out[0], 7.0f);
    EXPECT_EQ (out[1], 7.0f);
}
