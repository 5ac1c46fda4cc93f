#pragma once

#include <array>
#include <cstdint>

#include "dsp/MaskedConstants.h"

// The component tolerances of one console channel (1..72): small fixed deviations of the
// equaliser bands, the compressor's threshold and timing, and the channel level. Derived from
// the channel number by an integer hash, so a channel always sounds the same in every instance.
struct ChannelVariation
{
    std::array<float, 4> freqScale { 1.0f, 1.0f, 1.0f, 1.0f }; // EQ frequency multipliers: 0 LF, 1 MF, 3 HF
    std::array<float, 4> gainScale { 1.0f, 1.0f, 1.0f, 1.0f }; // EQ gain multipliers: 0 LF, 1 MF, 3 HF
    float thresholdOffsetDb = 0.0f;                            // added to the compressor threshold
    float timeScale = 1.0f;                                    // compressor release times
    float levelOffsetDb = 0.0f;                                // level offset of the channel
};

// The largest deviation of each kind of value from its neutral value.
struct ChannelVariationScales
{
    float frequency = 0.0f;   // S0: relative, for the four frequency multipliers
    float gain = 0.0f;        // S1: relative, for the four gain multipliers
    float thresholdDb = 0.0f; // S2: dB
    float time = 0.0f;        // S3: relative, for the time factor
    float levelDb = 0.0f;     // S4: dB
};

namespace channelVariationConstants
{
inline constexpr int firstChannel = 1;
inline constexpr int lastChannel = 72;

// S0..S4, chosen like an analogue console's spread: band frequencies within 3 %, band gains
// within 3 % of their dB setting, threshold within 0.3 dB, release times within 4 % (well inside
// the compressor's 0.9..1.1 clamp) and level within 0.2 dB.
inline constexpr std::array<float, 5> plainScales { 0.03f, 0.03f, 0.3f, 0.04f, 0.2f };
inline constexpr auto maskedScales = maskConstants (plainScales, maskSelectors::channelVariation);

static_assert (plainScales[3] <= 0.1f, "the time factor must stay within the compressor's clamp");
} // namespace channelVariationConstants

// The variation of `channel`, clamped to 1..72. Cheap and allocation-free: safe on the audio
// thread every block and on the message thread at the same time.
ChannelVariation makeChannelVariation (int channel) noexcept;

// The same with explicit scales.
ChannelVariation makeChannelVariation (int channel, const ChannelVariationScales& scales) noexcept;

// The five scales unmasked from their stored table (done once, on first use).
const ChannelVariationScales& channelVariationScales() noexcept;
