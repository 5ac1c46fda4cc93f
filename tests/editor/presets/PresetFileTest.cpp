#include <gtest/gtest.h>

#include "editor/presets/PosixFile.h"
#include "editor/presets/PresetFile.h"
#include "editor/presets/PresetTestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::MemoryBlock bytesOf (const std::string& text)
{
    return { text.data(), text.size() };
}

std::string textOf (const juce::MemoryBlock& bytes)
{
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (PresetFile, FormatIsTheStateAsXmlWithCrLfAndWithoutThePresetName)
{
    juce::ValueTree state ("PARAMS");
    state.setProperty ("talvoPresetName", "Night Take", nullptr);
    state.setProperty ("compactView", true, nullptr);
    state.setProperty ("uiScalePct", 150, nullptr);

    juce::ValueTree gain ("PARAM");
    gain.setProperty ("id", "inputGain", nullptr);
    gain.setProperty ("value", -3.5, nullptr);
    state.appendChild (gain, nullptr);

    juce::ValueTree wide ("PARAM");
    wide.setProperty ("id", "stWidth", nullptr);
    wide.setProperty ("value", 140.0, nullptr);
    wide.setProperty ("note", "an attribute that takes the line past sixty columns", nullptr);
    wide.setProperty ("wrapped", 1, nullptr);
    state.appendChild (wide, nullptr);

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<PARAMS compactView=\"1\" uiScalePct=\"150\">\r\n"
        "  <PARAM id=\"inputGain\" value=\"-3.5\"/>\r\n"
        "  <PARAM id=\"stWidth\" value=\"140.0\" note=\"an attribute that takes the line past sixty columns\"\r\n"
        "         wrapped=\"1\"/>\r\n"
        "</PARAMS>\r\n";

    EXPECT_EQ (textOf (PresetFile::format (state)), expected);
    EXPECT_EQ (state.getProperty ("talvoPresetName"), juce::var ("Night Take")); // the live state keeps it
}

TEST (PresetFile, ReadKeepsRawBytesAndMarksFilesLongerThanOneMebibyte)
{
    const ScopedUserHome user;
    const auto file = user.home.getChildFile ("x.mirvpreset");

    struct Case
    {
        const char* label;
        std::string onDisk;
        std::string read;
        bool tooLarge;
    };

    const std::string binaryForm ("VC2!\x05\0\0\0<a/>\0", 13);
    const std::string utf16 ("\xff\xfe<\0a\0/\0>\0", 10);
    const std::string exactlyMax (PresetFile::maxBytes, 'x');

    const Case cases[] = {
        { "binary form with zero bytes", binaryForm, binaryForm, false },
        { "UTF-8 byte-order mark", "\xef\xbb\xbf<a/>", "<a/>", false },
        { "UTF-16 byte-order mark", utf16, "<a/>", false },
        { "empty", "", "", false },
        { "exactly 1 MiB", exactlyMax, exactlyMax, false },
        { "1 MiB + 1", exactlyMax + "x", "", true },
    };

    for (const auto& c : cases)
    {
        ScopedUserHome::writeFile (file, bytesOf (c.onDisk));
        const auto contents = PresetFile::read (file);

        ASSERT_TRUE (contents.has_value()) << c.label;
        EXPECT_TRUE (textOf (contents->text) == c.read) << c.label;
        EXPECT_EQ (contents->tooLarge, c.tooLarge) << c.label;
    }

    EXPECT_FALSE (PresetFile::read (user.home).has_value());
    EXPECT_FALSE (PresetFile::read (user.home.getChildFile ("missing.mirvpreset")).has_value());
}

TEST (PresetFile, WriteReplacesTheTargetWithExactlyTheBytesAndLeavesNothingElse)
{
    const ScopedUserHome user;
    const auto folder = user.home.getChildFile ("Presets");
    folder.createDirectory();
    const auto target = folder.getChildFile ("Lead 2.mirvpreset");

    ASSERT_TRUE (PresetFile::writeReplacing (target, bytesOf ("first version")).written);
    EXPECT_EQ (target.loadFileAsString(), "first version");

    ASSERT_TRUE (PresetFile::writeReplacing (target, bytesOf ("second")).written);
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (filesIn (folder), juce::StringArray ("Lead 2.mirvpreset"));
}

TEST (PresetFile, AFailedWriteLeavesTheTargetAndTheFolderAsTheyWere)
{
    const ScopedUserHome user;
    const auto folder = user.home.getChildFile ("Presets");
    const auto blocked = folder.getChildFile ("Taken.mirvpreset");
    ASSERT_TRUE (blocked.createDirectory().wasOk());

    // A directory where the file goes is never replaced, even an empty one.
    EXPECT_FALSE (PresetFile::writeReplacing (blocked, bytesOf ("text")).written);
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (filesIn (folder), juce::StringArray ("Taken.mirvpreset"));

    // No folder to write into.
    const auto missing = user.home.getChildFile ("Missing").getChildFile ("x.mirvpreset");
    const auto failed = PresetFile::writeReplacing (missing, bytesOf ("text"));
    EXPECT_FALSE (failed.written);
    EXPECT_EQ (failed.error, "No such file or directory");
    EXPECT_FALSE (missing.getParentDirectory().exists());
}

// An unpacked preset archive can carry links. A link planted where the temporary file goes must
// never make a save create or change a file outside the folder.
TEST (PresetFile, TheTemporaryFileIsNeverOpenedThroughALink)
{
    const ScopedUserHome user;
    const auto folder = user.home.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto outside = user.root.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());

    // A link at the name a save once used for "Lead 2" (a dangling link counted as absent),
    // pointing into the folder outside.
    const auto link = folder.getChildFile (".Lead 2.partial");
    ASSERT_EQ (
        ::symlink (outside.getChildFile ("planted").getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()),
        0);
    juce::StringArray planted { ".Lead 2.partial" };

    const auto target = folder.getChildFile ("Lead 2.mirvpreset");
    ASSERT_TRUE (PresetFile::writeReplacing (target, bytesOf ("preset")).written);

    EXPECT_EQ (target.loadFileAsString(), "preset");
    EXPECT_TRUE (filesIn (outside).isEmpty()) << filesIn (outside).joinIntoString (", ");
    planted.add ("Lead 2.mirvpreset");
    planted.sort (false);
    EXPECT_EQ (filesIn (folder), planted);

    // Creating exclusively never goes through a link, dangling or not, nor opens a file that exists.
    const auto dangling = folder.getChildFile (".Lead 2.partial");
    EXPECT_FALSE (PosixFile::createExclusively (dangling).isOpen());
    EXPECT_TRUE (filesIn (outside).isEmpty());

    const auto toFile = folder.getChildFile ("to-target");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), toFile.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (PosixFile::createExclusively (toFile).isOpen());
    EXPECT_FALSE (PosixFile::createExclusively (target).isOpen());
    EXPECT_EQ (target.loadFileAsString(), "preset");
}

// The path looked like a regular file when it was checked, and names something else when it is
// opened: the open must not wait for a FIFO's writer, and the opened descriptor is what counts.
// Run on a worker, so that a blocking open fails the test instead of hanging it.
TEST (PresetFileConcurrent, WhatIsOpenedIsCheckedAndOpeningNeverBlocks)
{
    const ScopedUserHome user;
    const auto fifo = user.home.getChildFile ("swapped.mirvpreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* label;
        juce::File path;
    };

    const Case cases[] = {
        { "FIFO without a writer", fifo },
        { "endless device", juce::File ("/dev/zero") },
        { "directory", user.home },
    };

    for (const auto& c : cases)
    {
        auto reading = std::async (std::launch::async,
                                   [&c]
                                   {
            auto opened = PosixFile::openForReading (c.path);
            return opened.isOpen() && ! PresetFile::readFrom (opened).has_value();
        });
        const auto finished = reading.wait_for (std::chrono::seconds (30)) == std::future_status::ready;

        if (! finished)
        {
            // Let a stuck open go: a writer that opens and closes the FIFO ends it.
            const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }

        const auto refused = reading.get();
        EXPECT_TRUE (finished) << c.label << ": the open blocked";
        EXPECT_TRUE (refused) << c.label;
    }
}
