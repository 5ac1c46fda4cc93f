/*
 * Derives a channel's fixed tolerances from its number, clamped to 1..72 and multiplied into a
 * 32-bit hash. Each value adds its own offset to that hash, a xorshift turns the sum into a
 * deviation in -1..1, and the deviation is scaled by that kind's stored scale. The scales are
 * unmasked once and then shared.
 */
#include "dsp/ChannelVariation.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t goldenRatioMultiplier = 2654435761u;

constexpr std::uint32_t freqOffset = 4062645u;
constexpr std::uint32_t gainOffset = 8112945u;
// Band i's frequency and gain draws add i times this stride to their offset, so all eight draws
// start from different inputs.
constexpr std::uint32_t valueStride = 40503u;
constexpr std::uint32_t thresholdOffset = 12163245u;
constexpr std::uint32_t timeOffset = 12203748u;
constexpr std::uint32_t levelOffset = 16213545u;

// A uniform value in -1..1 from the channel's hash and one value's offset constant, through a
// 32-bit xorshift (Marsaglia, "Xorshift RNGs", 2003).
float unitDeviation (std::uint32_t channelHash, std::uint32_t offset) noexcept
{
    const std::uint32_t v = channelHash + offset;
    std::uint32_t x = v ^ (v << 13);
    x ^= x >> 17;
    x ^= x << 5;
    // Dividing by 2^32 - 1 maps x = 0 to -1 and the largest x to +1.
    const auto r = static_cast<float> (static_cast<double> (x) / 4294967295.0);
    return (r + r) - 1.0f;
}
} // namespace

const ChannelVariationScales& channelVariationScales() noexcept
{
    // Initialised on the first call only; concurrent first calls wait for it, as the language
    // requires for a function-local static.
    static const ChannelVariationScales scales = []
    {
        std::array<float, 5> s {};
        unscrambleConstants (channelVariationConstants::maskedScales.data(), maskSelectors::channelVariation,
                             static_cast<int> (s.size()), s.data());
        return ChannelVariationScales { s[0], s[1], s[2], s[3], s[4] };
    }();
    return scales;
}

ChannelVariation makeChannelVariation (int channel) noexcept
{
    return makeChannelVariation (channel, channelVariationScales());
}

ChannelVariation makeChannelVariation (int channel, const ChannelVariationScales& scales) noexcept
{
    // Out-of-range numbers take the nearest end: 0 becomes channel 1, 100 becomes channel 72.
    const int n = std::clamp (channel, channelVariationConstants::firstChannel, channelVariationConstants::lastChannel);
    const std::uint32_t d = static_cast<std::uint32_t> (n) * goldenRatioMultiplier;

    ChannelVariation v;
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // With a frequency scale of 0.03, a deviation of -0.5 gives a multiplier of 0.985.
        v.freqScale[i] = 1.0f + unitDeviation (d, freqOffset + valueStride * i) * scales.frequency;
        v.gainScale[i] = 1.0f + unitDeviation (d, gainOffset + valueStride * i) * scales.gain;
    }
    v.thresholdOffsetDb = unitDeviation (d, thresholdOffset) * scales.thresholdDb;
    v.timeScale = 1.0f + unitDeviation (d, timeOffset) * scales.time;
    v.levelOffsetDb = unitDeviation (d, levelOffset) * scales.levelDb;
    return v;
}
