#include <gtest/gtest.h>

#include "dsp/MeterState.h"

#include <cmath>
#include <thread>
#include <vector>

TEST (MeterState, FreshRecordReadsAsSilence)
{
    MeterState state;
    EXPECT_EQ (state.numChannels.load(), 1);
    EXPECT_EQ (state.sampleRate.load(), 44100.0);
    EXPECT_EQ (state.grDb.load(), 0.0f);
    EXPECT_EQ (state.inPeak.load(), 0.0f);
    EXPECT_EQ (state.outRms.load(), 0.0f);
    EXPECT_EQ (state.grPair.load().left, 0.0f);
    EXPECT_EQ (state.outputRingWrite.load(), 0);

    for (const auto& entry : state.outputRing)
        ASSERT_EQ (entry.load(), 0.0f);
    for (const auto& entry : state.engineRing)
        ASSERT_EQ (entry.load(), 0.0f);
}

TEST (MeterState, RingWrapsAfter4096Writes)
{
    MeterState state;

    for (int i = 1; i <= 4097; ++i)
        MeterState::pushToRing (state.outputRing, state.outputRingWrite, static_cast<float> (i));

    EXPECT_EQ (state.outputRingWrite.load(), 1);
    EXPECT_EQ (state.outputRing[0].load(), 4097.0f);
    EXPECT_EQ (state.outputRing[1].load(), 2.0f);
    EXPECT_EQ (state.outputRing[4095].load(), 4096.0f);
}

TEST (MeterState, ReadRecentIsOldestFirst)
{
    MeterState state;

    for (int i = 0; i < 5000; ++i)
        MeterState::pushToRing (state.engineRing, state.engineRingWrite, static_cast<float> (i));

    std::vector<float> recent (2048);
    MeterState::readRecent (state.engineRing, state.engineRingWrite, recent.data(), 2048);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (recent[static_cast<size_t> (i)], static_cast<float> (5000 - 2048 + i));
}

TEST (MeterState, LevelPairKeepsBothValuesAndBitPatterns)
{
    LevelPair pair;
    pair.store (-0.0f, 1.0e-38f);
    const auto values = pair.load();
    EXPECT_TRUE (std::signbit (values.left));
    EXPECT_EQ (values.right, 1.0e-38f);
}

// A reader racing a writer must never see the left value of one block with the right value of
// another. The writer stores (n, -n); any mixed read breaks the relation.
TEST (MeterState, LevelPairReadUnderConcurrentWritesNeverMixesBlocks)
{
    LevelPair pair;
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int n = 1; n <= 2'000'000; ++n)
            pair.store (static_cast<float> (n), static_cast<float> (-n));
        done = true;
    });

    int mixedReads = 0;
    while (! done.load())
    {
        const auto values = pair.load();
        if (values.left != -values.right)
            ++mixedReads;
    }

    writer.join();
    EXPECT_EQ (mixedReads, 0);
}
