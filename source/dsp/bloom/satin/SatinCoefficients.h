#pragma once

#include <array>

#include "dsp/MaskedConstants.h"

// The 57 coefficients of the Satin colour engine, written here as plain values and stored masked.
// Frequencies in Hz, gains in dB unless said otherwise; `a` is the amount 0..1. A weight given as
// a dB polynomial is 10^(poly(a)/20).
//
// Tuned with tools/measure_bloom_colour (1 kHz sine at 48 kHz, 2x oversampling): at amount 0 the
// harmonic branches sit more than 90 dB below the signal and the level does not move; the default
// amount at -18 dBFS gives a faint second and third harmonic; full amount at -6 dBFS a clearly
// audible one. Air lifts the top octave with a gentle shelf, Body the low end with a low-passed
// blend.
namespace satinCoefficients
{
inline constexpr int count = 57;

inline constexpr std::array<float, count> plainValues {
    // Both modes: dynamic gain 1 / (1 + (rms / k0)^k1)
    0.1f, // k0  RMS at which the dynamic gain is one half (-20 dBFS)
    1.5f, // k1  slope exponent

    // Air
    0.0f,    // k2  output scale, dB at amount 0
    -0.6f,   // k3  output scale, dB per amount
    16.0f,   // k4  high-pass frequency
    0.6f,    // k5  high-pass Q at amount 0
    0.15f,   // k6  high-pass Q per amount cubed
    9000.0f, // k7  high-shelf frequency
    0.6f,    // k8  high-shelf Q
    0.0f,    // k9  high-shelf gain, dB at amount 0
    2.5f,    // k10 high-shelf gain, dB per amount
    1.5f,    // k11 high-shelf gain, dB per amount squared
    0.0f,    // k12 dynamic-branch weight at amount 0
    0.1f,    // k13 dynamic-branch weight per amount
    2500.0f, // k14 dynamic-branch low-pass frequency
    0.5f,    // k15 dynamic-branch low-pass Q
    6000.0f, // k16 first follower frequency
    7000.0f, // k17 product low-pass frequency
    0.7071f, // k18 product low-pass Q
    5000.0f, // k19 second follower frequency
    9000.0f, // k20 cubic-branch Butterworth low-pass frequency
    0.5f,    // k21 cubic normalisation exponent
    0.001f,  // k22 cubic normalisation floor (used squared)
    -84.0f,  // k23 difference-branch weight, dB polynomial: constant
    272.8f,  // k24   a
    -355.8f, // k25   a^2
    155.0f,  // k26   a^3
    -82.0f,  // k27 cubic-branch weight, dB polynomial: constant
    148.0f,  // k28   a
    -74.0f,  // k29   a^2

    // Body
    0.0f,    // k30 output scale, dB
    20.0f,   // k31 high-pass frequency
    0.7071f, // k32 high-pass Q
    110.0f,  // k33 body low-pass frequency
    0.8f,    // k34 body low-pass Q
    0.5f,    // k35 body weight per amount
    0.0f,    // k36 body weight per amount squared
    0.0f,    // k37 body weight per amount cubed
    350.0f,  // k38 dynamic-branch low-pass frequency
    0.6f,    // k39 dynamic-branch low-pass Q
    0.0f,    // k40 dynamic-branch weight at amount 0
    0.1f,    // k41 dynamic-branch weight per amount
    0.0f,    // k42 dynamic-branch weight per amount squared
    2500.0f, // k43 first follower frequency
    3000.0f, // k44 product low-pass frequency
    0.7071f, // k45 product low-pass Q
    2000.0f, // k46 second follower frequency
    3500.0f, // k47 cubic-branch Butterworth low-pass frequency
    0.5f,    // k48 cubic normalisation exponent
    0.001f,  // k49 cubic normalisation floor (used squared)
    -84.0f,  // k50 difference-branch weight, dB polynomial: constant
    272.8f,  // k51   a
    -355.8f, // k52   a^2
    155.0f,  // k53   a^3
    -82.0f,  // k54 cubic-branch weight, dB polynomial: constant
    148.0f,  // k55   a
    -74.0f,  // k56   a^2
};

inline constexpr auto maskedValues = maskConstants (plainValues, maskSelectors::satinEngine);

// Where each value sits in the table, by meaning (kN in the comments). A polynomial in the amount
// has one entry per term: the constant, then per amount, per amount squared and per amount cubed.
enum Index : int
{
    rmsAtHalfGain = 0,       // k0
    dynamicGainExponent = 1, // k1

    airOutputScaleDb = 2,                       // k2
    airOutputScaleDbPerAmount = 3,              // k3
    airHighPassFrequency = 4,                   // k4
    airHighPassQ = 5,                           // k5
    airHighPassQPerAmountCubed = 6,             // k6
    airShelfFrequency = 7,                      // k7
    airShelfQ = 8,                              // k8
    airShelfGainDb = 9,                         // k9
    airShelfGainDbPerAmount = 10,               // k10
    airShelfGainDbPerAmountSquared = 11,        // k11
    airDynamicBranchWeight = 12,                // k12
    airDynamicBranchWeightPerAmount = 13,       // k13
    airDynamicLowPassFrequency = 14,            // k14
    airDynamicLowPassQ = 15,                    // k15
                                                // k16 to k22: airBranchFilters
    airDifferenceWeightDb = 23,                 // k23
    airDifferenceWeightDbPerAmount = 24,        // k24
    airDifferenceWeightDbPerAmountSquared = 25, // k25
    airDifferenceWeightDbPerAmountCubed = 26,   // k26
    airCubicWeightDb = 27,                      // k27
    airCubicWeightDbPerAmount = 28,             // k28
    airCubicWeightDbPerAmountSquared = 29,      // k29

    bodyOutputScaleDb = 30,                       // k30
    bodyHighPassFrequency = 31,                   // k31
    bodyHighPassQ = 32,                           // k32
    bodyLowPassFrequency = 33,                    // k33
    bodyLowPassQ = 34,                            // k34
    bodyWeightPerAmount = 35,                     // k35
    bodyWeightPerAmountSquared = 36,              // k36
    bodyWeightPerAmountCubed = 37,                // k37
    bodyDynamicLowPassFrequency = 38,             // k38
    bodyDynamicLowPassQ = 39,                     // k39
    bodyDynamicBranchWeight = 40,                 // k40
    bodyDynamicBranchWeightPerAmount = 41,        // k41
    bodyDynamicBranchWeightPerAmountSquared = 42, // k42
                                                  // k43 to k49: bodyBranchFilters
    bodyDifferenceWeightDb = 50,                  // k50
    bodyDifferenceWeightDbPerAmount = 51,         // k51
    bodyDifferenceWeightDbPerAmountSquared = 52,  // k52
    bodyDifferenceWeightDbPerAmountCubed = 53,    // k53
    bodyCubicWeightDb = 54,                       // k54
    bodyCubicWeightDbPerAmount = 55,              // k55
    bodyCubicWeightDbPerAmountSquared = 56,       // k56
};

// The values of the harmonic branches' filters: seven for each mode, from its first one, in the
// order of BranchFilter.
inline constexpr int airBranchFilters = 16;  // k16 to k22
inline constexpr int bodyBranchFilters = 43; // k43 to k49

enum BranchFilter : int
{
    firstFollowerFrequency = 0,
    productLowPassFrequency = 1,
    productLowPassQ = 2,
    secondFollowerFrequency = 3,
    cubicLowPassFrequency = 4, // the cubic branch's Butterworth low-pass
    cubicNormalisationExponent = 5,
    cubicNormalisationFloor = 6, // used squared
    branchFilterCount = 7
};

static_assert (airBranchFilters + branchFilterCount == airDifferenceWeightDb
                   && bodyBranchFilters + branchFilterCount == bodyDifferenceWeightDb
                   && bodyCubicWeightDbPerAmountSquared + 1 == count,
               "the indexes must follow the table");

constexpr float at (int index) noexcept
{
    return plainValues[static_cast<std::size_t> (index)];
}

constexpr float dbPolynomial (float c0, float c1, float c2, float c3, float a) noexcept
{
    return c0 + a * (c1 + a * (c2 + a * c3));
}

// True when a dB polynomial never falls as the amount rises (checked on a fine grid), so that the
// colour grows steadily with the amount.
constexpr bool risesWithAmount (int first, int terms) noexcept
{
    const auto value = [&] (float a)
    {
        const float c3 = terms > 3 ? at (first + 3) : 0.0f;
        return dbPolynomial (at (first), at (first + 1), at (first + 2), c3, a);
    };
    for (int i = 0; i < 100; ++i)
        if (value (static_cast<float> (i + 1) / 100.0f) < value (static_cast<float> (i) / 100.0f))
            return false;
    return true;
}

constexpr bool allPositive (std::initializer_list<int> indexes) noexcept
{
    for (int i : indexes)
        if (! (at (i) > 0.0f))
            return false;
    return true;
}

// The four frequencies among a mode's branch-filter values are positive.
constexpr bool branchFrequenciesPositive (int first) noexcept
{
    return allPositive ({ first + firstFollowerFrequency, first + productLowPassFrequency,
                          first + secondFollowerFrequency, first + cubicLowPassFrequency });
}

static_assert (at (rmsAtHalfGain) > 0.0f, "k0 is the divisor of the dynamic gain's level (and its log)");
static_assert (allPositive ({ airBranchFilters + cubicNormalisationFloor,
                              bodyBranchFilters + cubicNormalisationFloor }),
               "the cubic normalisation floors must be non-zero");
static_assert (allPositive ({ airHighPassFrequency, airShelfFrequency, airDynamicLowPassFrequency,
                              bodyHighPassFrequency, bodyLowPassFrequency, bodyDynamicLowPassFrequency })
                   && branchFrequenciesPositive (airBranchFilters) && branchFrequenciesPositive (bodyBranchFilters),
               "every Satin frequency must be positive");
static_assert (allPositive ({ airHighPassQ, airShelfQ, airDynamicLowPassQ, airBranchFilters + productLowPassQ,
                              bodyHighPassQ, bodyLowPassQ, bodyDynamicLowPassQ, bodyBranchFilters + productLowPassQ }),
               "every Satin Q must be positive");
static_assert (at (airHighPassQ) + at (airHighPassQPerAmountCubed) > 0.0f,
               "the Air high-pass Q stays positive at full amount");
static_assert (allPositive ({ airBranchFilters + cubicNormalisationExponent,
                              bodyBranchFilters + cubicNormalisationExponent }),
               "the cubic normalisation must divide by the level");
static_assert (risesWithAmount (airDifferenceWeightDb, 4) && risesWithAmount (airCubicWeightDb, 3)
                   && risesWithAmount (bodyDifferenceWeightDb, 4) && risesWithAmount (bodyCubicWeightDb, 3),
               "the harmonic weights must grow with the amount");
static_assert (at (airDynamicBranchWeight) == 0.0f && at (bodyDynamicBranchWeight) == 0.0f
                   && at (airOutputScaleDb) == 0.0f && at (airShelfGainDb) == 0.0f,
               "at amount 0 Satin must leave the level and the tone alone");
} // namespace satinCoefficients
