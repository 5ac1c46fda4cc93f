#include <gtest/gtest.h>

#include "dsp/lanes/IntegerDelayLine.h"

#include <vector>

// The block form gives the samples and leaves the line exactly as the per-sample form does, for
// blocks shorter than, equal to and longer than the delay, in a run of mixed block sizes.
TEST (IntegerDelayLine, BlockInPlaceMatchesSampleBySample)
{
    const int blockSizes[] { 1, 5, 11, 12, 64, 3, 31, 32, 2 };

    for (const int delay : { 0, 1, 2, 11, 31 })
    {
        IntegerDelayLine bySample, byBlock;
        bySample.setDelay (delay);
        byBlock.setDelay (delay);
        int counter = 0;

        for (int round = 0; round < 3; ++round)
            for (const int size : blockSizes)
            {
                std::vector<float> expected (static_cast<size_t> (size)), actual;
                for (auto& x : expected)
                    x = static_cast<float> (++counter) * 0.25f;
                actual = expected;

                for (auto& x : expected)
                    x = static_cast<float> (bySample.processSample (x));
                byBlock.processInPlace (actual.data(), size);

                ASSERT_EQ (actual, expected) << "delay " << delay << " block " << size << " round " << round;
            }
    }
}
