#include <gtest/gtest.h>

#include "dsp/lanes/RingStretches.h"

#include <algorithm>
#include <vector>

// A delay through a ring walked in stretches gives, block after block, what writing and reading
// one sample at a time gives: for delays of 0, 1 and the ring's length - 1 and blocks shorter
// than, equal to and longer than the ring.
TEST (RingStretches, StretchedDelayMatchesThePerSampleRing)
{
    constexpr int ringSize = 16;
    const int blockSizes[] { 1, 5, 16, 40, 3, 17 };

    for (const int delay : { 0, 1, 7, ringSize - 1 })
    {
        std::vector<float> stretchedRing (ringSize, 0.0f), sampleRing (ringSize, 0.0f);
        int stretchedWrite = 3, sampleWrite = 3;
        int counter = 0;

        for (int round = 0; round < 2; ++round)
            for (const int size : blockSizes)
            {
                std::vector<float> expected (static_cast<size_t> (size));
                for (auto& x : expected)
                    x = static_cast<float> (++counter);
                auto actual = expected;

                for (auto& x : expected)
                {
                    sampleRing[static_cast<size_t> (sampleWrite)] = x;
                    x = sampleRing[static_cast<size_t> ((sampleWrite - delay) & (ringSize - 1))];
                    sampleWrite = (sampleWrite + 1) & (ringSize - 1);
                }

                stretchedWrite = forEachRingStretch (ringSize, stretchedWrite, delay, size, [&] (int write, int read, int done, int length) {
                    std::copy_n (actual.data() + done, length, stretchedRing.data() + write);
                    std::copy_n (stretchedRing.data() + read, length, actual.data() + done);
                });

                ASSERT_EQ (actual, expected) << "delay " << delay << " block " << size;
                ASSERT_EQ (stretchedWrite, sampleWrite);
                ASSERT_EQ (stretchedRing, sampleRing);
            }
    }
}
