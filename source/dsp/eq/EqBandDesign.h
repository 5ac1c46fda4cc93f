#pragma once

#include <array>
#include <cstdint>

#include "dsp/eq/EqTables.h"
#include "dsp/lanes/Biquad.h"

// The equaliser's band design: the band settings, the nearest-row lookup in the fitted tables,
// the mid band's interpolation between frequency points, the coefficients of one section and the
// design of a whole band of five sections with its frequency clamps.

// The band settings as the audio path and the curve display see them.
struct EqSettings
{
    std::int32_t lfFreqHi = 0; // 0: low LF shelf frequency (60 Hz); otherwise the high one (150 Hz)
    float lfGain = 0.0f;       // dB
    float mfFreq = 1000.0f;    // Hz
    float mfGain = 0.0f;       // dB
    std::int32_t hfFreqHi = 0; // 0: low HF shelf frequency (8 kHz); otherwise the high one (16 kHz)
    float hfGain = 0.0f;       // dB
};

inline constexpr int eqSectionsPerBand = 5;
inline constexpr int eqNumBands = 3;
inline constexpr int eqNumSections = eqSectionsPerBand * eqNumBands;

using EqBandCoefficients = std::array<Biquad<double>, eqSectionsPerBand>;

// The settings record of the EQ curve display: the band settings plus the frequency and gain
// multipliers of the three bands (index 0 LF, 1 MF, 2 HF).
struct EqCurveSettings
{
    std::int32_t lfFreqHi = 0;
    float lfGain = 0.0f;
    float mfFreq = 1000.0f;
    float mfGain = 0.0f;
    std::int32_t hfFreqHi = 0;
    float hfGain = 0.0f;
    std::array<float, 3> freqScale { 1.0f, 1.0f, 1.0f };
    std::array<float, 3> gainScale { 1.0f, 1.0f, 1.0f };

    // The fifteen sections (LF 0..4, MF 5..9, HF 10..14), always from the 48 kHz tables, designed
    // at `sampleRate` (the display passes 48000).
    void designSections (double sampleRate, std::array<Biquad<double>, eqNumSections>& out) const noexcept;
};

// Parameters of the five sections of one band.
struct EqBandSections
{
    std::array<float, eqSectionsPerBand> freqHz {};
    std::array<float, eqSectionsPerBand> q {};
    std::array<float, eqSectionsPerBand> gainDb {};
};

enum class EqSectionType : std::int32_t
{
    lowShelf = 0,
    peak = 1,
    highShelf = 2
};

using EqSectionTypes = std::array<EqSectionType, eqSectionsPerBand>;

inline constexpr EqSectionTypes lfSectionTypes { EqSectionType::lowShelf, EqSectionType::peak, EqSectionType::peak,
                                                 EqSectionType::peak, EqSectionType::peak };
inline constexpr EqSectionTypes mfSectionTypes { EqSectionType::peak, EqSectionType::peak, EqSectionType::peak,
                                                 EqSectionType::peak, EqSectionType::peak };
inline constexpr EqSectionTypes hfSectionTypes { EqSectionType::highShelf, EqSectionType::peak, EqSectionType::peak,
                                                 EqSectionType::peak, EqSectionType::peak };

// The table row for a band gain: (g + 12) / 0.1 in single precision, rounded half away from zero,
// with g clamped to -12..+12 dB (a non-finite gain counts as 0 dB).
int eqTableRowForGain (float gainDb) noexcept;

// The sections of the nearest row of one table half or MF point; sections beyond the row's
// (three at 48 kHz) are neutral: 1000 Hz, Q 1, 0 dB.
EqBandSections lookupShelfSections (EqTableRef table, float gainDb) noexcept;

// The mid band at `mfFreq` (clamped to 220..7000 Hz; a non-finite value counts as 1000 Hz),
// interpolated between the two neighbouring frequency points of the rate's table.
EqBandSections designMidBand (float mfFreq, float mfGain, int rateIndex) noexcept;

// One Audio EQ Cookbook section (peak, low shelf, or high shelf for any other type). A sample
// rate of 0 or below, or any non-finite or non-positive frequency or Q, gives a pass-through.
Biquad<double> designEqSection (EqSectionType type, double freqHz, double q, double gainDb, double sampleRate) noexcept;

// A whole band: each section's frequency times `freqMultiplier` is clamped to 20 Hz .. 0.49 x the
// rate (at most 20900 Hz at 48 kHz and below), each gain is scaled by `gainMultiplier`.
EqBandCoefficients designBandSections (const EqBandSections& sections, const EqSectionTypes& types,
                                       float freqMultiplier, float gainMultiplier, double sampleRate) noexcept;
