/*
 * These tests check the gain-reduction interface that the processor's VST3 extensions hand out
 * through queryIEditController. Its value is meterState->grDb, negated. Only the exact interface
 * ID is accepted, and references are counted COM-style. Because the reporter shares ownership of
 * meterState, it stays usable after the processor is destroyed. Each test releases every reference
 * it took, so the count ends at zero.
 */
#include <gtest/gtest.h>

#include "shell/GainReductionReporter.h"
#include "shell/MirovelChannelProcessor.h"

#include <array>

namespace
{
// Queries the processor the way JUCE's VST3 wrapper does: through its VST3 extensions.
Presonus::IGainReductionInfo* queryReporter (MirovelChannelProcessor& processor)
{
    void* result = nullptr;
    auto& extensions = static_cast<juce::VST3ClientExtensions&> (processor);
    // A successful query writes the interface into result and hands the caller a reference that it
    // must release.
    EXPECT_EQ (extensions.queryIEditController (Presonus::IGainReductionInfo_iid, &result), Steinberg::kResultOk);
    return static_cast<Presonus::IGainReductionInfo*> (result);
}
} // namespace

TEST (GainReductionReporter, ReportsTheMeterStateAsNegativeDecibels)
{
    MirovelChannelProcessor processor;
    auto* reporter = queryReporter (processor);
    ASSERT_NE (reporter, nullptr);

    EXPECT_EQ (reporter->getGainReductionValueInDb(), 0.0);
    processor.meterState->grDb.store (12.5f);
    EXPECT_EQ (reporter->getGainReductionValueInDb(), -12.5);

    // The query's reference is the only one, so releasing it returns zero.
    EXPECT_EQ (reporter->release(), 0u);
}

TEST (GainReductionReporter, OtherInterfacesAreRefused)
{
    MirovelChannelProcessor processor;
    auto& extensions = static_cast<juce::VST3ClientExtensions&> (processor);

    // Every single-byte change of the ID, and an unrelated interface.
    for (size_t byte = 0; byte < 16; ++byte)
    {
        std::array<char, 16> otherId {};
        std::memcpy (otherId.data(), Presonus::IGainReductionInfo_iid, 16);
        // The lowest bit of each of the 16 ID bytes is flipped in turn, and each changed ID must
        // be refused.
        otherId[byte] = static_cast<char> (otherId[byte] ^ 0x01);

        // The result starts as a non-null sentinel, so the test sees that a refusal writes
        // nullptr.
        void* result = reinterpret_cast<void*> (0x1);
        EXPECT_EQ (extensions.queryIEditController (otherId.data(), &result), Steinberg::kNoInterface) << byte;
        EXPECT_EQ (result, nullptr);
    }

    void* result = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (extensions.queryIEditController (Steinberg::FUnknown_iid, &result), Steinberg::kNoInterface);
    EXPECT_EQ (result, nullptr);
}

TEST (GainReductionReporter, ReferenceCountingFollowsComRules)
{
    MirovelChannelProcessor processor;
    auto* reporter = queryReporter (processor);
    ASSERT_NE (reporter, nullptr);

    void* asUnknown = nullptr;
    EXPECT_EQ (reporter->queryInterface (Steinberg::FUnknown_iid, &asUnknown), Steinberg::kResultOk);
    EXPECT_EQ (asUnknown, static_cast<Steinberg::FUnknown*> (reporter));

    void* asReporter = nullptr;
    EXPECT_EQ (reporter->queryInterface (Presonus::IGainReductionInfo_iid, &asReporter), Steinberg::kResultOk);
    EXPECT_EQ (asReporter, reporter);

    const Steinberg::TUID unrelatedId = INLINE_UID (0x01234567, 0x89abcdef, 0x01234567, 0x89abcdef);
    void* other = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (reporter->queryInterface (unrelatedId, &other), Steinberg::kNoInterface);
    EXPECT_EQ (other, nullptr);

    // The initial query and two successful queryInterface calls make three references; addRef
    // gives 4, and four releases end at 0.
    EXPECT_EQ (reporter->addRef(), 4u);
    EXPECT_EQ (reporter->release(), 3u);
    EXPECT_EQ (reporter->release(), 2u);
    EXPECT_EQ (reporter->release(), 1u);
    EXPECT_EQ (reporter->release(), 0u);
}

TEST (GainReductionReporter, OutlivesTheProcessor)
{
    Presonus::IGainReductionInfo* reporter = nullptr;
    std::weak_ptr<MeterState> meterState;

    {
        MirovelChannelProcessor processor;
        reporter = queryReporter (processor);
        // The weak_ptr watches meterState without owning it. After the processor is gone only the
        // reporter keeps it alive, so its release expires it.
        meterState = processor.meterState;
        processor.meterState->grDb.store (3.25f);
    }

    ASSERT_NE (reporter, nullptr);
    EXPECT_FALSE (meterState.expired());
    EXPECT_EQ (reporter->getGainReductionValueInDb(), -3.25);
    reporter->release();
    EXPECT_TRUE (meterState.expired());
}
