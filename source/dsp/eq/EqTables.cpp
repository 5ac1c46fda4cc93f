/*
 * Finds each table inside the linked blob by fixed offsets. The three per-rate sets come first,
 * then the three 48 kHz sets, each ordered by slot, then by half or point, then by 241 rows. Every
 * accessor clamps its indices, so a reference always starts inside this layout. The static_assert
 * ties the offsets to expectedFloatCount, and blobHasExpectedSize compares the linked length
 * against it.
 */
#include "dsp/eq/EqTables.h"

#include <algorithm>

// The blob (EqTables.bin, little-endian float32) is linked in by EqTablesBlob.S. Its layout:
// lfShelfTable[5][2][241][15], hfShelfTable[5][2][241][15], mfTable[5][61][241][15],
// lfShelfTable48k[2][241][9], hfShelfTable48k[2][241][9], mfTable48k[61][241][9].
extern "C" const float mirovelEqTablesBegin[];
extern "C" const float mirovelEqTablesEnd[];

namespace EqTables
{
namespace
{
constexpr std::size_t rowsPerHalf = numRows;
// A per-rate shelf set is 5 x 2 x 241 x 15 = 36150 floats. The mid set is 5 x 61 x 241 x 15 =
// 1102575 floats, and a 48 kHz shelf set is 2 x 241 x 9 = 4338 floats.
constexpr std::size_t perRateShelfSize = std::size_t (numSlots) * numHalves * numRows * perRateRowLength;
constexpr std::size_t perRateMidSize = std::size_t (numSlots) * numMidPoints * numRows * perRateRowLength;
constexpr std::size_t shelf48kSize = std::size_t (numHalves) * numRows * rowLength48k;

constexpr std::size_t lfOffset = 0;
constexpr std::size_t hfOffset = lfOffset + perRateShelfSize;
constexpr std::size_t mfOffset = hfOffset + perRateShelfSize;
constexpr std::size_t lf48kOffset = mfOffset + perRateMidSize;
constexpr std::size_t hf48kOffset = lf48kOffset + shelf48kSize;
constexpr std::size_t mf48kOffset = hf48kOffset + shelf48kSize;
static_assert (mf48kOffset + std::size_t (numMidPoints) * numRows * rowLength48k == expectedFloatCount);

std::size_t clampIndex (int value, int count) noexcept
{
    return static_cast<std::size_t> (std::clamp (value, 0, count - 1));
}

EqTableRef perRate (std::size_t offset, int slot, int halfOrPoint, int count) noexcept
{
    // The block index is slot x count + half or point. For example, LF slot 2, half 1 is block 5,
    // which starts 5 x 241 x 15 = 18075 floats after lfOffset.
    const auto block = clampIndex (slot, numSlots) * std::size_t (count) + clampIndex (halfOrPoint, count);
    return { mirovelEqTablesBegin + offset + block * rowsPerHalf * perRateRowLength, perRateRowLength };
}

EqTableRef at48k (std::size_t offset, int halfOrPoint, int count) noexcept
{
    return { mirovelEqTablesBegin + offset + clampIndex (halfOrPoint, count) * rowsPerHalf * rowLength48k,
             rowLength48k };
}

int slotOf (int rateIndex) noexcept
{
    // The rate index is clamped to 0..5 first. Index 1 yields slot -1, which selects the 48 kHz
    // tables.
    return slotForRateIndex[clampIndex (rateIndex, static_cast<int> (slotForRateIndex.size()))];
}
} // namespace

EqTableRef lfShelfTable (int slot, int half) noexcept
{
    return perRate (lfOffset, slot, half, numHalves);
}
EqTableRef hfShelfTable (int slot, int half) noexcept
{
    return perRate (hfOffset, slot, half, numHalves);
}
EqTableRef mfTable (int slot, int point) noexcept
{
    return perRate (mfOffset, slot, point, numMidPoints);
}
EqTableRef lfShelfTable48k (int half) noexcept
{
    return at48k (lf48kOffset, half, numHalves);
}
EqTableRef hfShelfTable48k (int half) noexcept
{
    return at48k (hf48kOffset, half, numHalves);
}
EqTableRef mfTable48k (int point) noexcept
{
    return at48k (mf48kOffset, point, numMidPoints);
}

EqTableRef lfShelfTableForRate (int rateIndex, int half) noexcept
{
    const int slot = slotOf (rateIndex);
    // Slot -1 falls back to the three-section table; any other slot uses the five-section per-rate
    // set.
    return slot < 0 ? lfShelfTable48k (half) : lfShelfTable (slot, half);
}

EqTableRef hfShelfTableForRate (int rateIndex, int half) noexcept
{
    const int slot = slotOf (rateIndex);
    return slot < 0 ? hfShelfTable48k (half) : hfShelfTable (slot, half);
}

EqTableRef mfTableForRate (int rateIndex, int point) noexcept
{
    const int slot = slotOf (rateIndex);
    return slot < 0 ? mfTable48k (point) : mfTable (slot, point);
}

bool blobHasExpectedSize() noexcept
{
    // The pointer difference counts floats, not bytes, matching expectedFloatCount.
    return static_cast<std::size_t> (mirovelEqTablesEnd - mirovelEqTablesBegin) == expectedFloatCount;
}
} // namespace EqTables
