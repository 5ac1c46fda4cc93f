#include <gtest/gtest.h>

#include "dsp/lanes/RingStretches.h"

#include <algorithm>
#include <vector>

// A delay through a ring walked in stretches gives, block after block, what writing and reading
// one sample at a time gives: for a ring of a power-of-two size and one of another size, delays of
// 0, 1 and the ring's length - 1 and blocks shorter than, equal to and longer than the ring.
TEST (RingStretches, StretchedDelayMatchesThePerSampleRing)
{
    const int blockSizes[] { 1, 5, 16, 40, 3, 17, 13 };

    struct Case
    {
        int ringSize, delay;
    };
    const Case cases[] { { 16, 0 }, { 16, 1 }, { 16, 7 }, { 16, 15 }, { 13, 0 }, { 13, 1 }, { 13, 7 }, { 13, 12 } };

    for (const auto [ringSize, delay] : cases)
    {
        std::vector<float> stretchedRing (static_cast<size_t> (ringSize), 0.0f),
            sampleRing (static_cast<size_t> (ringSize), 0.0f);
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
                    x = sampleRing[static_cast<size_t> ((sampleWrite - delay + ringSize) % ringSize)];
                    sampleWrite = (sampleWrite + 1) % ringSize;
                }

                stretchedWrite = forEachRingStretch (ringSize, stretchedWrite, delay, size,
                                                     [&] (int write, int read, int done, int length)
                                                     {
                    std::copy_n (actual.data() + done, length, stretchedRing.data() + write);
                    std::copy_n (stretchedRing.data() + read, length, actual.data() + done);
                });

                ASSERT_EQ (actual, expected) << "ring " << ringSize << " delay " << delay << " block " << size;
                ASSERT_EQ (stretchedWrite, sampleWrite);
                ASSERT_EQ (stretchedRing, sampleRing);
            }
    }
}
