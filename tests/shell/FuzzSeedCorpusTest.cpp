#include <gtest/gtest.h>

#include "editor/presets/PresetTextValidator.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/StateBlobValidator.h"

// The fuzz targets start from the seeds in fuzz/corpus/ (written by tools/fuzz_seeds). Seeds that
// the current code refuses would leave the fuzzers searching from rejected input only, so every
// seed must still be taken as the real thing: each session state restores without a rejection,
// and each preset file passes the validator and parses to a full parameter list.
namespace
{
juce::Array<juce::File> seedsIn (const char* folder)
{
    const auto directory = juce::File (MIROVEL_SOURCE_DIR).getChildFile ("fuzz/corpus").getChildFile (folder);
    auto files = directory.findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}

class CountingLogger : public juce::Logger
{
public:
    CountingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CountingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String&) override { ++lines; }

    int lines = 0;
};
} // namespace

TEST (FuzzSeedCorpus, EverySessionStateSeedRestores)
{
    const auto seeds = seedsIn ("session_state");
    ASSERT_FALSE (seeds.isEmpty());

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));

        const auto walk = walkStateBlob (bytes.getData(), bytes.getSize());
        EXPECT_TRUE (walk.accepted);
        EXPECT_EQ (walk.bytesConsumed, bytes.getSize());

        CountingLogger logger;
        MirovelChannelProcessor processor;
        processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        EXPECT_EQ (logger.lines, 0);
    }
}

TEST (FuzzSeedCorpus, EveryPresetSeedIsSafeAndParsesToTheParameterList)
{
    const auto seeds = seedsIn ("preset_text");
    ASSERT_FALSE (seeds.isEmpty());

    MirovelChannelProcessor processor;

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));

        EXPECT_TRUE (isSafePresetXml (static_cast<const char*> (bytes.getData()), bytes.getSize()));

        const auto document = juce::XmlDocument::parse (bytes.toString());
        ASSERT_NE (document, nullptr);
        EXPECT_TRUE (document->hasTagName ("PARAMS"));

        int knownParameters = 0;
        for (auto* child : document->getChildWithTagNameIterator ("PARAM"))
            if (processor.apvts.getParameter (child->getStringAttribute ("id")) != nullptr)
                ++knownParameters;

        EXPECT_EQ (knownParameters, static_cast<int> (processor.apvts.state.getNumChildren()));
    }
}
