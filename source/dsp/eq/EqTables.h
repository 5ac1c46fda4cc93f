#pragma once

#include <array>
#include <cstddef>

// The equaliser's fitted section tables. Each row holds, section after section, a frequency in
// Hz, a Q and a gain in dB; row r stands for the band gain (r - 120) x 0.1 dB. The five-section
// per-rate tables serve 44.1, 88.2, 96, 176.4 and 192 kHz; the three-section tables serve 48 kHz.
// The values come from tools/eqfit (offline fitter) and are embedded as a binary blob.

// One table half or MF point: its row 0 and the number of floats per row (15 or 9).
struct EqTableRef
{
    const float* firstRow = nullptr;
    int rowLength = 0;
};

namespace EqTables
{
inline constexpr int numSlots = 5;
inline constexpr int numRows = 241;
inline constexpr int centreRow = 120;
inline constexpr int numHalves = 2;
inline constexpr int numMidPoints = 61;
inline constexpr int perRateRowLength = 15;
inline constexpr int rowLength48k = 9;

// The six rates the equaliser knows (rate index 0..5) and the per-rate table slot of each;
// slot -1 (48 kHz) uses the three-section tables.
inline constexpr std::array<double, 6> sampleRates { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
inline constexpr std::array<int, 6> slotForRateIndex { 0, -1, 1, 2, 3, 4 };
inline constexpr int rateIndex48k = 1;

// Centre frequency of MF point k (0..60): 220 x 31.818182^(k / 60) Hz.
inline constexpr float midPointLowHz = 220.0f;
inline constexpr float midPointHighHz = 7000.0f;
inline constexpr float midPointRatio = 31.818182f;

// Out-of-range slots, halves and points are clamped to the nearest valid one.
EqTableRef lfShelfTable (int slot, int half) noexcept;
EqTableRef hfShelfTable (int slot, int half) noexcept;
EqTableRef mfTable (int slot, int point) noexcept;
EqTableRef lfShelfTable48k (int half) noexcept;
EqTableRef hfShelfTable48k (int half) noexcept;
EqTableRef mfTable48k (int point) noexcept;

// The table for a band at a rate index (0..5): per-rate slot, or the 48 kHz table for slot -1.
// `half` is 0 for the low shelf frequency, 1 for the high one.
EqTableRef lfShelfTableForRate (int rateIndex, int half) noexcept;
EqTableRef hfShelfTableForRate (int rateIndex, int half) noexcept;
EqTableRef mfTableForRate (int rateIndex, int point) noexcept;

// Number of floats the embedded blob must hold, and whether it holds exactly that many.
inline constexpr std::size_t expectedFloatCount = std::size_t (numSlots) * numHalves * numRows * perRateRowLength * 2
                                                  + std::size_t (numSlots) * numMidPoints * numRows * perRateRowLength
                                                  + std::size_t (numHalves) * numRows * rowLength48k * 2
                                                  + std::size_t (numMidPoints) * numRows * rowLength48k;
bool blobHasExpectedSize() noexcept;
} // namespace EqTables
