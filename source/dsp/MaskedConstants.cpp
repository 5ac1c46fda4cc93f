/*
 * Removes the compile-time mask from constant tables: each stored word is XOR-ed with the
 * keystream word for its table's selector and index, reinterpreted as a float, and, in the
 * fixed-size form, widened to double.
 */
#include "dsp/MaskedConstants.h"

void unscrambleConstants (const std::uint32_t* table, std::uint32_t selector, int count, float* out) noexcept
{
    if (table == nullptr || out == nullptr)
        return;

    for (int i = 0; i < count; ++i)
        out[i] = constantMask::unmaskWord (table[i], selector, static_cast<std::uint32_t> (i));
}

void unscrambleConstants57 (const std::uint32_t* table, std::uint32_t selector, double* out) noexcept
{
    if (table == nullptr || out == nullptr)
        return;

    for (int i = 0; i < fixedTableSize57; ++i)
        out[i] = static_cast<double> (constantMask::unmaskWord (table[i], selector, static_cast<std::uint32_t> (i)));
}
