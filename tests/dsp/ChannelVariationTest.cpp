/*
 * Tests makeChannelVariation, which gives each channel number a set of eleven values: four
 * frequency multipliers, four gain multipliers, a threshold offset in dB, a time multiplier and a
 * level offset in dB. Each value is its neutral value plus a deviation u in -1..1 times the scale
 * for its kind, and the default scales come from channelVariationScales. Golden channels pin exact
 * bits. Other checks cover clamping of channel numbers, neutral output with zero scales, bounds
 * over all 72 channels, and differences between neighbours.
 */
#include <gtest/gtest.h>

#include "dsp/ChannelVariation.h"

#include <bit>
#include <cmath>
#include <limits>

namespace
{
// Index 0 is frequency, 1 gain, 2 threshold dB, 3 time and 4 level dB, as
// ScalesComeFromTheStoredTable pairs them.
constexpr auto& plainScales = channelVariationConstants::plainScales;

// Deviations u in -1..1 worked out by hand (outside this code base) from the channel hash, in the
// order freqScale[0..3], gainScale[0..3], thresholdOffsetDb, timeScale, levelOffsetDb.
struct GoldenChannel
{
    int channel;
    std::array<float, 11> u;
};

constexpr GoldenChannel goldenChannels[] {
    { 1,
      { -0.721304595f, 0.534878254f, -0.425325692f, 0.898164034f, -0.595687747f, 0.443572521f, 0.728951216f,
        0.17168498f, -0.656889379f, 0.410517693f, 0.737367153f } },
    { 2,
      { 0.900582552f, -0.704919279f, 0.709009171f, -0.257871211f, -0.90510428f, 0.446925282f, -0.601909399f,
        -0.322690308f, 0.449407697f, -0.840906978f, -0.525418401f } },
    { 37,
      { -0.830265999f, 0.456867218f, -0.63461864f, -0.744712472f, 0.0440020561f, 0.864039302f, -0.455734909f,
        0.444734216f, -0.112480164f, 0.790411115f, 0.100644708f } },
    { 72,
      { -0.25186646f, 0.567459941f, -0.209858418f, 0.112054944f, -0.362012506f, 0.706105232f, -0.130577803f,
        -0.942369461f, 0.451076508f, 0.550751448f, 0.738866687f } },
};

// Multipliers are 1 + u * scale and offsets are u * scale, all in float. u = -1 gives 1 - scale,
// and u = 1 gives 1 + scale.
ChannelVariation expectedVariation (const GoldenChannel& golden)
{
    ChannelVariation v;
    for (size_t i = 0; i < 4; ++i)
    {
        v.freqScale[i] = 1.0f + golden.u[i] * plainScales[0];
        v.gainScale[i] = 1.0f + golden.u[4 + i] * plainScales[1];
    }
    v.thresholdOffsetDb = golden.u[8] * plainScales[2];
    v.timeScale = 1.0f + golden.u[9] * plainScales[3];
    v.levelOffsetDb = golden.u[10] * plainScales[4];
    return v;
}

// The output order is the same as the golden u order, so index i of both refers to the same value.
std::array<float, 11> valuesOf (const ChannelVariation& v)
{
    return { v.freqScale[0], v.freqScale[1], v.freqScale[2],      v.freqScale[3], v.gainScale[0], v.gainScale[1],
             v.gainScale[2], v.gainScale[3], v.thresholdOffsetDb, v.timeScale,    v.levelOffsetDb };
}

// Compares bit patterns rather than values, so even a last-bit rounding difference fails.
// makeChannelVariation must therefore evaluate the same float expressions as expectedVariation.
void expectBitIdentical (const ChannelVariation& actual, const ChannelVariation& expected)
{
    const auto a = valuesOf (actual);
    const auto e = valuesOf (expected);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (a[i]), std::bit_cast<std::uint32_t> (e[i])) << "value " << i;
}
} // namespace

TEST (ChannelVariation, GoldenChannelsMatchHandComputedValues)
{
    for (const auto& golden : goldenChannels)
    {
        SCOPED_TRACE (golden.channel);
        expectBitIdentical (makeChannelVariation (golden.channel), expectedVariation (golden));
    }
}

TEST (ChannelVariation, OutOfRangeChannelsClampToTheEnds)
{
    // Channels below 1, down to the smallest int, give channel 1. Channels above 72, up to the
    // largest int, give channel 72.
    for (int channel : { 0, -1, -1000, std::numeric_limits<int>::min() })
        expectBitIdentical (makeChannelVariation (channel), makeChannelVariation (1));
    for (int channel : { 73, 1000, std::numeric_limits<int>::max() })
        expectBitIdentical (makeChannelVariation (channel), makeChannelVariation (72));
}

TEST (ChannelVariation, ZeroScalesGiveTheNeutralChannel)
{
    // Scales that are all value-initialised must give exactly ChannelVariation's own defaults for
    // every channel.
    for (int channel = 1; channel <= 72; ++channel)
        EXPECT_EQ (valuesOf (makeChannelVariation (channel, ChannelVariationScales {})),
                   valuesOf (ChannelVariation {}));
}

TEST (ChannelVariation, ScalesComeFromTheStoredTable)
{
    const auto& s = channelVariationScales();
    EXPECT_EQ (s.frequency, plainScales[0]);
    EXPECT_EQ (s.gain, plainScales[1]);
    EXPECT_EQ (s.thresholdDb, plainScales[2]);
    EXPECT_EQ (s.time, plainScales[3]);
    EXPECT_EQ (s.levelDb, plainScales[4]);
}

// Every value of every channel stays within its scale of the neutral value; the time factor stays
// inside the compressor's 0.9..1.1 clamp; and the channels really differ (each kind of value uses
// most of its range across the 72 channels).
TEST (ChannelVariation, AllChannelsStayWithinTheirScales)
{
    // Neutral is 1 for each multiplier and 0 for the two dB offsets. scaleIndex picks each value's
    // entry in plainScales.
    constexpr std::array<float, 11> neutral { 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0 };
    constexpr std::array<int, 11> scaleIndex { 0, 0, 0, 0, 1, 1, 1, 1, 2, 3, 4 };
    std::array<float, 11> largestDeviation {};

    for (int channel = 1; channel <= 72; ++channel)
    {
        const auto v = makeChannelVariation (channel);
        const auto values = valuesOf (v);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float scale = plainScales[static_cast<size_t> (scaleIndex[i])];
            const float deviation = std::abs (values[i] - neutral[i]);
            ASSERT_TRUE (std::isfinite (values[i]));
            // The factor 1.000001 allows float rounding in 1 + u * scale when u is at or near ±1.
            ASSERT_LE (deviation, scale * 1.000001f) << "channel " << channel << " value " << i;
            largestDeviation[i] = std::max (largestDeviation[i], deviation);
        }
        EXPECT_GE (v.timeScale, 0.9f);
        EXPECT_LE (v.timeScale, 1.1f);
    }

    for (size_t i = 0; i < largestDeviation.size(); ++i)
        EXPECT_GT (largestDeviation[i], 0.8f * plainScales[static_cast<size_t> (scaleIndex[i])]) << "value " << i;
}

TEST (ChannelVariation, NeighbouringChannelsDiffer)
{
    for (int channel = 1; channel < 72; ++channel)
    {
        const auto a = valuesOf (makeChannelVariation (channel));
        const auto b = valuesOf (makeChannelVariation (channel + 1));
        // Adjacent channel numbers must differ in at least one of the eleven values.
        EXPECT_NE (a, b) << "channels " << channel << " and " << channel + 1;
    }
}
