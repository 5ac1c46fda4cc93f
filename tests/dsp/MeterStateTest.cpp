/*
 * Checks MeterState, a record of atomic meter values, LevelPair pairs, and two 4096-entry rings,
 * each with an atomic write index. The static helpers pushToRing and pushBlockToRing write into a
 * ring and advance its index, and readRecent copies out the newest entries oldest first. The tests
 * cover default values, wrapping, read order, bit-exact pairs that a racing reader never sees
 * half-written, and block pushes that match single pushes.
 */
#include <gtest/gtest.h>

#include "dsp/MeterState.h"

#include <cmath>
#include <thread>
#include <vector>

TEST (MeterState, FreshRecordReadsAsSilence)
{
    MeterState state;
    // Before any writes, the record reports one channel at 44100 Hz with all levels zero.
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

    // The 4097th push lands in slot 0 and leaves the write index at 1.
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

    // After 5000 pushes, the newest 2048 entries are 2952..4999.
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
    // 1.0e-38f is below the smallest normal float, so this checks that a sign bit and a denormal
    // both survive.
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

    std::thread writer (
        [&]
        {
        for (int n = 1; n <= 2'000'000; ++n)
            pair.store (static_cast<float> (n), static_cast<float> (-n));
        done = true;
    });

    int mixedReads = 0;
    while (! done.load())
    {
        const auto values = pair.load();
        // Every store has left equal to -right, so any read that mixes two stores breaks the
        // relation.
        if (values.left != -values.right)
            ++mixedReads;
    }

    writer.join();
    EXPECT_EQ (mixedReads, 0);
}

// A block pushed at once leaves the ring and its index as the same values pushed one by one, from
// any index, for no values, a few, zeros, and more values than the ring holds.
TEST (MeterState, BlockPushMatchesPushingOneByOne)
{
    struct Case
    {
        int startIndex, count;
        bool zeros;
    };
    // The cases are an empty push, a wrap from 4090 through 4095 to 0..6 (leaving the index at 7),
    // zeros passed as a null pointer, and more values than the ring holds, starting from 4000.
    const Case cases[] {
        { 0, 0, false }, { 4090, 13, false }, { 17, 5, true }, { 4000, MeterState::ringSize + 37, false }
    };

    for (const auto& c : cases)
    {
        std::vector<float> values (static_cast<size_t> (c.count));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float> (i) + 0.5f;

        MeterState single, block;
        for (auto* state : { &single, &block })
        {
            // The -1 fill makes any slot the push did not touch stand out.
            for (auto& entry : state->engineRing)
                entry.store (-1.0f);
            state->engineRingWrite.store (c.startIndex);
        }

        for (int i = 0; i < c.count; ++i)
            MeterState::pushToRing (single.engineRing, single.engineRingWrite,
                                    c.zeros ? 0.0f : values[static_cast<size_t> (i)]);
        // A null data pointer pushes `count` zeros. It is compared with pushing 0.0f one value at
        // a time.
        MeterState::pushBlockToRing (block.engineRing, block.engineRingWrite, c.zeros ? nullptr : values.data(),
                                     c.count);

        ASSERT_EQ (block.engineRingWrite.load(), single.engineRingWrite.load()) << c.startIndex << " " << c.count;
        for (size_t i = 0; i < MeterState::ringSize; ++i)
            ASSERT_EQ (block.engineRing[i].load(), single.engineRing[i].load())
                << c.startIndex << " " << c.count << " at " << i;
    }
}
