/*
 * Checks what AaxDescription::describe builds from a MirovelChannelProcessor made by a factory. It
 * covers the identity fields a host registers, a single gain-reduction meter, exactly two
 * components (mono, then stereo) with their packed four-character codes, and that the processor
 * created for describing does not outlive the call. Each test builds a fresh description through
 * describeMirovel.
 */
#include <gtest/gtest.h>

#include "shell/AaxDescription.h"
#include "shell/MirovelChannelProcessor.h"

namespace
{
std::uint32_t fourCharCode (const char (&code)[5])
{
    // Packs four characters big-endian, with the first character in the top byte: "abcd" gives
    // 0x61626364. Going through unsigned char keeps bytes above 0x7F from sign-extending.
    return (static_cast<std::uint32_t> (static_cast<unsigned char> (code[0])) << 24)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (code[1])) << 16)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (code[2])) << 8)
           | static_cast<std::uint32_t> (static_cast<unsigned char> (code[3]));
}

AaxEffectDescription describeMirovel()
{
    // The factory lets describe create, and own, the processor it inspects.
    return AaxDescription::describe ([] { return std::make_unique<MirovelChannelProcessor>(); });
}
} // namespace

TEST (AaxDescription, IdentityAsTheHostRegistersIt)
{
    const auto effect = describeMirovel();

    EXPECT_EQ (effect.names, juce::StringArray ("Mirovel Channel"));
    EXPECT_EQ (effect.category, 3u);
    EXPECT_EQ (effect.pageTableFile, "MirovelPages.xml");
    EXPECT_EQ (effect.manufacturerName, "TALVO Audio");
    EXPECT_EQ (effect.packageName, "Mirovel Channel");
    EXPECT_EQ (effect.packageDescription, "Mirovel Channel");
    EXPECT_EQ (effect.packageVersion, 0x010101u);
    EXPECT_EQ (effect.libraryFileName, "Mirovel Channel.aaxplugin");
    EXPECT_TRUE (effect.effectIdentifier.matchesWildcard ("*.*.*", true));
    EXPECT_EQ (effect.entryPoints.size(), 7);
    EXPECT_EQ (AaxDescription::stemFormats().size(), 34u);
}

TEST (AaxDescription, OneGainReductionMeter)
{
    const auto effect = describeMirovel();

    ASSERT_EQ (effect.meters.size(), 1u);
    EXPECT_EQ (effect.meters[0].meterId, fourCharCode ("Metr"));
    EXPECT_EQ (effect.meters[0].name, "Comp GR");
    EXPECT_EQ (effect.meters[0].category, juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
}

TEST (AaxDescription, ExactlyMonoAndStereoConfigurationsInOrder)
{
    const auto effect = describeMirovel();

    struct Expected
    {
        juce::AudioChannelSet channels;
        const char nativeId[5];
        const char audioSuiteId[5];
    };

    // Order matters: components[i] must match expected[i], with mono first.
    const Expected expected[] { { juce::AudioChannelSet::mono(), "jcbb", "jybb" },
                                { juce::AudioChannelSet::stereo(), "jccc", "jycc" } };

    ASSERT_EQ (effect.components.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& component = effect.components[i];
        SCOPED_TRACE (component.input.name);
        EXPECT_EQ (component.input.channels, expected[i].channels);
        EXPECT_EQ (component.output.channels, expected[i].channels);
        // Ids are compared as the packed integers that fourCharCode builds.
        EXPECT_EQ (static_cast<std::uint32_t> (component.nativePluginId), fourCharCode (expected[i].nativeId));
        EXPECT_EQ (static_cast<std::uint32_t> (component.audioSuitePluginId), fourCharCode (expected[i].audioSuiteId));
        EXPECT_EQ (component.manufacturerCode, fourCharCode ("Talv"));
        EXPECT_EQ (component.productCode, fourCharCode ("Mrv1"));
        EXPECT_TRUE (component.bypassAllowed);
        EXPECT_TRUE (component.multiMonoAllowed);
        EXPECT_FALSE (component.usesGenericEditor);
        EXPECT_FALSE (component.hasSideChainInput);
        EXPECT_FALSE (component.hasAuxiliaryOutputs);
        EXPECT_FALSE (component.hasMidi);
        EXPECT_EQ (component.meterTaps, std::vector<std::uint32_t> { fourCharCode ("Metr") });
    }
}

TEST (AaxDescription, TheDescribingProcessorIsDeletedAndItsMeterStateFreed)
{
    // A weak_ptr does not keep MeterState alive, so expired() tests whether every owner, the
    // processor included, has gone.
    std::weak_ptr<MeterState> meterState;

    AaxDescription::describe (
        [&meterState]
        {
        auto processor = std::make_unique<MirovelChannelProcessor>();
        // Taken before the processor is handed to describe.
        meterState = processor->meterState;
        return processor;
    });

    EXPECT_TRUE (meterState.expired());
}
