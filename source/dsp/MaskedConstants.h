#pragma once

// Constant tables stored masked. A table is written in the source as readable float values; the
// words that end up in the binary are those values' bit patterns XOR-ed with a keystream, formed
// at compile time by maskConstants(). At run time unscrambleConstants() removes the mask once
// (at prepare or on first use) and the caller keeps the floats.
//
// Keystream: word i of a table with selector s is the high half of a splitmix64 output (Steele,
// Lea and Flood, "Fast splittable pseudorandom number generators", 2014) seeded from a fixed
// starting value mixed with s, stepped i + 1 times. Each table has its own selector (below), so
// equal values in two tables are stored as different words.
//
// Usage, in the header or source file that owns a table:
//
//     inline constexpr std::array<float, 3> myPlainValues { 6.0f, 3.0f, 20.0f };
//     static_assert (myPlainValues[2] > 0.0f, "the averaging time divides");
//     inline constexpr auto myMaskedValues = maskConstants (myPlainValues, maskSelectors::compressor);
//
//     float values[3];
//     unscrambleConstants (myMaskedValues.data(), maskSelectors::compressor, 3, values);
//
// Only the masked array is referenced at run time; the plain one is used in constant expressions
// (and by the tests, which check that every table unmasks to its plain values bit for bit).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// One selector per table. New tables take a new, unused value.
namespace maskSelectors
{
inline constexpr std::uint32_t channelVariation = 0x56415231u;
inline constexpr std::uint32_t compressor = 0x434f4d50u;
inline constexpr std::uint32_t ironEngine = 0x49524f4eu;
inline constexpr std::uint32_t satinEngine = 0x5341544eu;
} // namespace maskSelectors

namespace constantMask
{
inline constexpr std::uint64_t keystreamStart = 0x6d69726f76656c21ull;
inline constexpr std::uint64_t splitMixGamma = 0x9e3779b97f4a7c15ull;

// The splitmix64 output function.
constexpr std::uint64_t mix64 (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

constexpr std::uint32_t keystreamWord (std::uint32_t selector, std::uint32_t index) noexcept
{
    const auto tableState = mix64 (keystreamStart ^ (static_cast<std::uint64_t> (selector) * splitMixGamma));
    const auto step = splitMixGamma * (static_cast<std::uint64_t> (index) + 1u);
    return static_cast<std::uint32_t> (mix64 (tableState + step) >> 32);
}

constexpr std::uint32_t maskValue (float value, std::uint32_t selector, std::uint32_t index) noexcept
{
    return std::bit_cast<std::uint32_t> (value) ^ keystreamWord (selector, index);
}

constexpr float unmaskWord (std::uint32_t word, std::uint32_t selector, std::uint32_t index) noexcept
{
    return std::bit_cast<float> (word ^ keystreamWord (selector, index));
}
} // namespace constantMask

// The masked words of a table of plain values, formed at compile time.
template <std::size_t count>
constexpr std::array<std::uint32_t, count> maskConstants (const std::array<float, count>& plainValues,
                                                          std::uint32_t selector) noexcept
{
    std::array<std::uint32_t, count> words {};
    for (std::size_t i = 0; i < count; ++i)
        words[i] = constantMask::maskValue (plainValues[i], selector, static_cast<std::uint32_t> (i));
    return words;
}

// Unmasks `count` words of `table` (masked with `selector`) into `out`. Nothing happens for a
// count of 0 or less.
void unscrambleConstants (const std::uint32_t* table, std::uint32_t selector, int count, float* out) noexcept;

// The same for a table of exactly 57 words, widened to double for kernels that compute in double.
inline constexpr int fixedTableSize57 = 57;
void unscrambleConstants57 (const std::uint32_t* table, std::uint32_t selector, double* out) noexcept;
