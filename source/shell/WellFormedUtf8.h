#pragma once

#include <cstdint>
#include <string>

// Whether `length` bytes are well-formed UTF-8 (The Unicode Standard, chapter 3, table 3-7): no
// stray continuation bytes, no sequence cut off by the end, no overlong forms, no surrogates,
// nothing beyond U+10FFFF. JUCE decodes UTF-8 without these checks: a lead byte swallows the bytes
// it announces whatever they are (a '<', a quote, the end of the data), and an overlong form such
// as C0 BC decodes to '<'. Reads nothing at or past `length`.
bool isWellFormedUtf8 (const std::uint8_t* bytes, std::uint64_t length) noexcept;

// The bytes with every ill-formed part replaced by U+FFFD (EF BF BD), one replacement for each
// maximal part that cannot begin or continue a sequence, as the Unicode Standard recommends
// (chapter 3, "U+FFFD Substitution of Maximal Subparts"). Well-formed bytes come back unchanged.
std::string toWellFormedUtf8 (const std::uint8_t* bytes, std::uint64_t length);
