#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What an AAX host registers for this plug-in, as plain data. JUCE's AAX wrapper builds this
// description from the plug-in's identity and from a processor it creates for the purpose; the
// AAX SDK is not available on this platform, so this layer asks the processor the same questions
// in the same order and records the answers, which keeps them testable here.
struct AaxMeterDescription
{
    std::uint32_t meterId = 0;
    juce::String name;
    juce::AudioProcessorParameter::Category category = juce::AudioProcessorParameter::genericParameter;
};

struct AaxStemFormat
{
    const char* name;
    juce::AudioChannelSet channels;
};

struct AaxComponentDescription
{
    AaxStemFormat input;
    AaxStemFormat output;
    std::int32_t nativePluginId = 0;
    std::int32_t audioSuitePluginId = 0;
    std::uint32_t manufacturerCode = 0;
    std::uint32_t productCode = 0;
    bool bypassAllowed = true;
    bool multiMonoAllowed = true;
    bool usesGenericEditor = false;
    bool hasSideChainInput = false;
    bool hasAuxiliaryOutputs = false;
    bool hasMidi = false;
    std::vector<std::uint32_t> meterTaps;
};

struct AaxEffectDescription
{
    juce::StringArray names;
    std::uint32_t category = 0; // bit 0x1 EQ, 0x2 dynamics
    std::vector<AaxMeterDescription> meters;
    juce::String pageTableFile;
    std::vector<AaxComponentDescription> components;
    juce::String effectIdentifier;
    juce::String manufacturerName;
    juce::String packageName;
    juce::String packageDescription;
    std::uint32_t packageVersion = 0;
    juce::String libraryFileName;
    juce::StringArray entryPoints;
};

namespace AaxDescription
{
inline constexpr std::uint32_t firstMeterId = 0x4d657472; // 'Metr'

// The AAX stem formats the wrapper pairs up, in its order.
const std::vector<AaxStemFormat>& stemFormats();

// Describes the plug-in, creating (and deleting again) one processor with `createProcessor`.
AaxEffectDescription describe (const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor);
} // namespace AaxDescription
