/*
 * Tests ChannelLevel: prepare sets the rate, setOffset takes a level in dB, and process applies
 * the gain to channels 0 and 1 of a block with a 20 ms multiplicative ramp. Channel 2 is left
 * unchanged, and a later prepare jumps straight to the last offset.
 */
#include <gtest/gtest.h>

#include "dsp/ChannelLevel.h"

TEST (ChannelLevel, RampsMultiplicativelyOver20MillisecondsOnChannelsZeroAndOne)
{
    ChannelLevel level;
    level.prepare (48000.0);
    level.setOffset (6.0f);

    juce::AudioBuffer<float> buffer (3, 1200);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 1200);

    juce::dsp::AudioBlock<float> block (buffer);
    level.process (block);

    // +6 dB is 10^(6 / 20) = 10^0.3, about 1.995. 20 ms at 48 kHz is 960 samples, so sample 960 is
    // on target and sample 958 is still below it.
    const auto target = std::pow (10.0f, 0.3f);
    EXPECT_GT (buffer.getSample (0, 0), 1.0f);
    EXPECT_LT (buffer.getSample (0, 958), target);
    EXPECT_NEAR (buffer.getSample (0, 960), target, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 1199), target, 1.0e-5f);
    EXPECT_EQ (buffer.getSample (2, 1199), 1.0f);

    // Midway, a multiplicative ramp sits at the geometric mean.
    EXPECT_NEAR (buffer.getSample (0, 479), std::sqrt (target), 1.0e-3f);
}

TEST (ChannelLevel, PrepareJumpsToTheLastOffset)
{
    ChannelLevel level;
    level.prepare (48000.0);
    level.setOffset (-0.2f);
    level.prepare (96000.0);

    EXPECT_FALSE (level.gain.isSmoothing());
    // -0.2 dB gives 10^(-0.2 / 20) = 10^-0.01, reached with no ramp pending.
    EXPECT_NEAR (level.gain.getCurrentValue(), std::pow (10.0f, -0.01f), 1.0e-6f);
}
