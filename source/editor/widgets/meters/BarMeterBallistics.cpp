/*
 * Turns per-tick peak, RMS and over-count readings of two channels into the dB values a meter
 * draws, and tells the painter when any of them changed. setPeak moves the bar level, the peak
 * hold and the clip flags. setRms smooths the RMS value, and setOverCounts latches clips from the
 * processor's counters. takeRepaint compares the state against a painted snapshot and refreshes
 * that snapshot. scaleFraction maps a dB value onto 0 to 1 between minDb and maxDb.
 */
#include "editor/widgets/meters/BarMeterBallistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

BarMeterBallistics::BarMeterBallistics (float minimumDb, float maximumDb) noexcept
    : minDb (minimumDb),
      maxDb (maximumDb)
{
}

float BarMeterBallistics::toDb (float amplitude) const noexcept
{
    // The negated test also sends NaN to the floor, because NaN > 0 is false.
    if (! (amplitude > 0.0f))
        return minDb;

    return std::max (20.0f * std::log10 (amplitude), minDb);
}

void BarMeterBallistics::setPeak (float left, float right) noexcept
{
    const float readings[] = { left, right };

    for (size_t c = 0; c < 2; ++c)
    {
        const auto db = toDb (readings[c]);

        // The bar jumps up at once but drops by at most levelFallDb per call: a level of -10 with
        // a reading of -20 becomes -11.5.
        levelDb[c] = std::max (levelDb[c] - levelFallDb, db);

        if (db >= peakDb[c])
        {
            peakDb[c] = db;
            holdCount[c] = 0;
        }
        else
        {
            // The counter keeps counting while the hold falls; it saturates instead of wrapping.
            if (holdCount[c] < std::numeric_limits<int>::max())
                ++holdCount[c];

            // The hold stays for peakHoldUpdates lower readings and falls on the 29th, by
            // peakFallDb per call, stopping at minDb.
            if (holdCount[c] > peakHoldUpdates)
                peakDb[c] = std::max (peakDb[c] - peakFallDb, minDb);
        }

        // An amplitude of 1.0 or more gives 0 dB or above; the flag stays set until
        // clearClipsAndHolds.
        if (db >= 0.0f)
            clip[c] = true;
    }
}

void BarMeterBallistics::setRms (float left, float right) noexcept
{
    const float readings[] = { left, right };

    for (size_t c = 0; c < 2; ++c)
    {
        const auto db = toDb (readings[c]);
        // With a value of -30, a reading of -10 gives -20, while a reading of -40 gives 0.85 * -30
        // + 0.15 * -40 = -31.5.
        if (db > rmsDb[c])
            rmsDb[c] = rmsRiseKeep * rmsDb[c] + rmsRiseTake * db;
        else
            rmsDb[c] = rmsFallKeep * rmsDb[c] + rmsFallTake * db;

        // A value decaying onto the floor settles on it exactly, so the repaints stop.
        if (rmsDb[c] > minDb && rmsDb[c] < minDb + rmsFloorSnapDb)
            rmsDb[c] = minDb;
    }
}

void BarMeterBallistics::setOverCounts (std::uint32_t left, std::uint32_t right) noexcept
{
    const std::uint32_t counts[] = { left, right };

    for (size_t c = 0; c < 2; ++c)
    {
        // Any difference counts, a wrapped counter included; the first call only records the
        // baseline.
        if (overCountsSeen && counts[c] != seenOverCounts[c])
            clip[c] = true;

        seenOverCounts[c] = counts[c];
    }

    overCountsSeen = true;
}

void BarMeterBallistics::clearClipsAndHolds() noexcept
{
    clip = { false, false };
    peakDb = { minDb, minDb };
}

bool BarMeterBallistics::takeRepaint() noexcept
{
    bool same = true;

    for (size_t c = 0; c < 2; ++c)
    {
        // Peak and RMS are floored here because their start value of -100 can lie below minDb.
        same = same && levelDb[c] == paintedLevelDb[c] && std::max (peakDb[c], minDb) == paintedPeakDb[c]
               && std::max (rmsDb[c], minDb) == paintedRmsDb[c] && clip[c] == paintedClip[c];
    }

    if (same)
        return false;

    for (size_t c = 0; c < 2; ++c)
    {
        paintedLevelDb[c] = levelDb[c];
        paintedPeakDb[c] = std::max (peakDb[c], minDb);
        paintedRmsDb[c] = std::max (rmsDb[c], minDb);
        paintedClip[c] = clip[c];
    }

    return true;
}

float BarMeterBallistics::scaleFraction (float db) const noexcept
{
    // With minDb -60 and maxDb 6, -27 dB gives 33 / 66 = 0.5.
    const auto fraction = (db - minDb) / (maxDb - minDb);

    // A scale of no span (maxDb equal to minDb) gives 0/0: such a scale shows everything at its foot.
    if (std::isnan (fraction))
        return 0.0f;

    return std::clamp (fraction, 0.0f, 1.0f);
}
