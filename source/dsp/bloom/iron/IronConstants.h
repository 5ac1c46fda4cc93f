#pragma once

#include <array>
#include <initializer_list>
#include <numbers>

#include "dsp/MaskedConstants.h"

// The 20 constants of the Iron colour engine, written here as plain values and stored masked.
// `a` is the amount 0..1. The kernel (IronBank) drives a biased tanh with a little feedback
// between a pre-emphasis shelf and its inverse, mixes it with the dry signal and makes the level
// up; fixed output shelves give the engine its low-end weight and soft top.
//
// Tuned with tools/measure_bloom_colour (1 kHz sine at 48 kHz, 2x oversampling): at amount 0 the
// mix is 0, so nothing but the output shelves (far from 1 kHz) touches the signal; the default
// amount at -18 dBFS gives a faint, mostly second harmonic from the bias; full amount at -6 dBFS
// a clearly audible, mostly third one. The makeup keeps the 1 kHz level within about 1 dB.
// The emphasis gain is negative: the emphasised band (highs for Air, lows for Body) is cut before
// the saturator and restored after it, so at high drive that band stays open while the rest
// thickens, and the restored band lifts the harmonics that fall into it.
namespace ironConstants
{
inline constexpr int count = 20;

inline constexpr std::array<float, count> plainValues {
    0.0f,     // c0  drive offset: drive = a c1 + c0 + 1
    1.5f,     // c1  drive per amount
    0.47f,    // c2  makeup factor: makeup = 1 / ((a c1 + c0) c2 + 1)
    0.0f,     // c3  mix offset: mix = a c4 + c3
    0.6f,     // c4  mix per amount
    0.1f,     // c5  bias added to the tanh input
    1.0f,     // c6  tanh gain
    0.12f,    // c7  feedback gain of the nonlinear output into its input
    0.98f,    // c8  feedback memory, one-pole coefficient per sample at the oversampled rate
    -6.0f,    // c9  emphasis gain, dB (pre-emphasis +c9, de-emphasis -c9)
    3500.0f,  // c10 Air emphasis frequency (high shelf)
    0.6f,     // c11 emphasis Q
    250.0f,   // c12 Body emphasis frequency (low shelf)
    45.0f,    // c13 output low-shelf frequency
    0.7f,     // c14 output low-shelf Q
    0.5f,     // c15 output low-shelf gain, dB
    18000.0f, // c16 output high-shelf frequency ceiling
    0.4f,     // c17 output high-shelf frequency as a fraction of the host rate
    0.7f,     // c18 output high-shelf Q
    -0.5f,    // c19 output high-shelf gain, dB
};

inline constexpr auto maskedValues = maskConstants (plainValues, maskSelectors::ironEngine);

// Fixed corners of the engine's DC handling, not tuning values, as angular frequencies 2 pi f
// (rad/s), written out in the precision their coefficient is computed in. The single-precision
// 20 Hz figure is the 8-digit decimal 125.66371, one float step above 40 pi rounded to float.
inline constexpr float dcTrackerOmegaF = 125.66371f;         // 2 pi 20 Hz: the DC trackers at R
inline constexpr double dcTrackerOmega = 125.66370614359172; // 2 pi 20 Hz: the DC trackers at 2R and 4R
inline constexpr float outputDcBlockerOmegaF = 50.265484f;   // 2 pi 8 Hz: the host-rate DC blocker
static_assert (dcTrackerOmega == 2.0 * std::numbers::pi * 20.0);
static_assert (outputDcBlockerOmegaF == static_cast<float> (2.0 * std::numbers::pi * 8.0));
} // namespace ironConstants

// The 20 constants (the unmasked table) read by meaning. Holds a reference to the table, so it
// costs nothing to make where the values are used; each accessor names its table entry cN.
class IronConstants
{
public:
    constexpr explicit IronConstants (const std::array<float, ironConstants::count>& table) noexcept : c (table) {}

    // Per-block gains of the amount a: drive = a c1 + c0 + 1, makeup = 1 / ((a c1 + c0) c2 + 1),
    // mix = a c4 + c3.
    constexpr float driveOffset() const noexcept { return c[0]; }    // c0
    constexpr float drivePerAmount() const noexcept { return c[1]; } // c1
    constexpr float makeupFactor() const noexcept { return c[2]; }   // c2
    constexpr float mixOffset() const noexcept { return c[3]; }      // c3
    constexpr float mixPerAmount() const noexcept { return c[4]; }   // c4

    // The nonlinearity and its feedback loop.
    constexpr float bias() const noexcept { return c[5]; }           // c5: added to the tanh input
    constexpr float tanhGain() const noexcept { return c[6]; }       // c6
    constexpr float feedbackGain() const noexcept { return c[7]; }   // c7
    constexpr float feedbackMemory() const noexcept { return c[8]; } // c8: one-pole per sample at R

    // The emphasis shelves around the nonlinearity.
    constexpr float emphasisGainDb() const noexcept { return c[9]; }         // c9
    constexpr float airEmphasisFrequency() const noexcept { return c[10]; }  // c10: high shelf
    constexpr float emphasisQ() const noexcept { return c[11]; }             // c11
    constexpr float bodyEmphasisFrequency() const noexcept { return c[12]; } // c12: low shelf

    // The host-rate output shelves.
    constexpr float outputLowShelfFrequency() const noexcept { return c[13]; }         // c13
    constexpr float outputLowShelfQ() const noexcept { return c[14]; }                 // c14
    constexpr float outputLowShelfGainDb() const noexcept { return c[15]; }            // c15
    constexpr float outputHighShelfFrequencyCeiling() const noexcept { return c[16]; } // c16
    constexpr float outputHighShelfFrequencyPerRate() const noexcept { return c[17]; } // c17
    constexpr float outputHighShelfQ() const noexcept { return c[18]; }                // c18
    constexpr float outputHighShelfGainDb() const noexcept { return c[19]; }           // c19

private:
    const std::array<float, ironConstants::count>& c;
};

namespace ironConstants
{
inline constexpr IronConstants plain { plainValues };

constexpr bool allPositive (std::initializer_list<float> values) noexcept
{
    for (float v : values)
        if (! (v > 0.0f))
            return false;
    return true;
}

// The makeup's divisor (a c1 + c0) c2 + 1 is linear in the amount: positive at both ends means
// positive (and never zero) for every amount in 0..1.
constexpr bool makeupDivisorPositive() noexcept
{
    return (plain.driveOffset() * plain.makeupFactor() + 1.0f > 0.0f)
           && ((plain.drivePerAmount() + plain.driveOffset()) * plain.makeupFactor() + 1.0f > 0.0f);
}
} // namespace ironConstants

static_assert (ironConstants::allPositive ({ ironConstants::plain.airEmphasisFrequency(),
                                             ironConstants::plain.bodyEmphasisFrequency(),
                                             ironConstants::plain.outputLowShelfFrequency(),
                                             ironConstants::plain.outputHighShelfFrequencyCeiling(),
                                             ironConstants::plain.outputHighShelfFrequencyPerRate() }),
               "every Iron frequency must be positive");
static_assert (ironConstants::plain.outputHighShelfFrequencyPerRate() < 0.5f,
               "the output high shelf must sit below the host Nyquist frequency");
static_assert (ironConstants::allPositive ({ ironConstants::plain.emphasisQ(), ironConstants::plain.outputLowShelfQ(),
                                             ironConstants::plain.outputHighShelfQ() }),
               "every Iron Q must be positive");
static_assert (ironConstants::plain.tanhGain() > 0.0f, "the tanh gain divides the nonlinearity and its antiderivative");
static_assert (ironConstants::plain.feedbackMemory() >= 0.0f && ironConstants::plain.feedbackMemory() < 1.0f,
               "the feedback memory must be a stable one-pole");
// The loop's linear gain is c7 times the tanh slope at the bias point, and that slope is at most 1.
static_assert (ironConstants::plain.feedbackGain() > -1.0f && ironConstants::plain.feedbackGain() < 1.0f,
               "the feedback loop must stay below unity gain");
static_assert (ironConstants::makeupDivisorPositive(), "the makeup must never divide by zero for any amount in 0..1");
static_assert (ironConstants::plain.mixOffset() == 0.0f, "at amount 0 the kernel must not be mixed in (no colour)");
static_assert (ironConstants::plain.mixOffset() + ironConstants::plain.mixPerAmount() <= 1.0f
                   && ironConstants::plain.mixPerAmount() >= 0.0f,
               "the mix must stay within 0..1");
static_assert (ironConstants::plain.driveOffset() + 1.0f > 0.0f, "the drive must stay positive");
