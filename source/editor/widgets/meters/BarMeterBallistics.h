#pragma once

#include <array>
#include <cstdint>

// The readings of a level meter of one or two channels (left, right) and how they move from one
// editor tick to the next: the bar rises at once and falls 1.5 dB per update, the peak hold stays
// for 28 updates and then falls 0.8 dB per update, the RMS shade rises fast and falls slowly, and
// the clip flags latch until they are cleared. The meter component paints these values; tests
// drive the model update by update.
struct BarMeterBallistics
{
    static constexpr float levelFallDb = 1.5f;
    static constexpr int peakHoldUpdates = 28;
    static constexpr float peakFallDb = 0.8f;
    // RMS smoothing: the share kept of the old value and the share taken from the new reading,
    // rising towards a higher reading and falling towards a lower one.
    static constexpr float rmsRiseKeep = 0.5f, rmsRiseTake = 0.5f;
    static constexpr float rmsFallKeep = 0.85f, rmsFallTake = 0.15f;
    static constexpr float rmsFloorSnapDb = 0.001f;
    static constexpr float unpainted = 1.0e9f; // no reading can take it: the first update repaints

    BarMeterBallistics (float minDb, float maxDb) noexcept;

    // Amplitude (linear, 1.0 = 0 dBFS) in dB, floored at minDb; zero, negative and NaN give minDb.
    float toDb (float amplitude) const noexcept;

    // Peak amplitudes of the two channels: bar levels, peak holds and clip flags.
    void setPeak (float left, float right) noexcept;

    // RMS amplitudes of the two channels: the smoothed RMS values.
    void setRms (float left, float right) noexcept;

    // Counts of blocks at or above full scale, per channel, as the processor publishes them. A
    // channel whose count moved since the previous call latches its clip flag, so an over is caught
    // even when the tick's peak reading no longer holds it. The first call only takes the counts.
    void setOverCounts (std::uint32_t left, std::uint32_t right) noexcept;

    // Clears both clip flags and drops both peak holds to the floor; levels, RMS values and hold
    // counters stay.
    void clearClipsAndHolds() noexcept;

    // True when anything drawn differs from the values last painted, compared exactly (peak and
    // RMS floored at minDb); the painted values then take the current ones.
    bool takeRepaint() noexcept;

    // Where a dB value sits on the scale: 0 at minDb, 1 at maxDb, clamped.
    float scaleFraction (float db) const noexcept;

    std::array<float, 2> paintedLevelDb { unpainted, unpainted };
    std::array<float, 2> paintedPeakDb { unpainted, unpainted };
    std::array<float, 2> paintedRmsDb { unpainted, unpainted };
    std::array<bool, 2> paintedClip { false, false };

    float minDb;
    float maxDb;

    std::array<float, 2> levelDb { -100.0f, -100.0f };
    std::array<float, 2> peakDb { -100.0f, -100.0f };
    std::array<float, 2> rmsDb { -100.0f, -100.0f };
    std::array<int, 2> holdCount { 0, 0 };
    std::array<bool, 2> clip { false, false };

    std::array<std::uint32_t, 2> seenOverCounts { 0, 0 };
    bool overCountsSeen = false;
};
