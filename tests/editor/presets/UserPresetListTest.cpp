#include <gtest/gtest.h>

#include "editor/presets/UserPresetList.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto mebibyte = 1048576;

const std::string realPreset = "<PARAMS><PARAM id=\"inputGain\" value=\"-6\"/></PARAMS>";

// A file of `size` zero bytes that takes no room on the disk.
void writeSparseFile (const juce::File& file, off_t size)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, size), 0);
    ::close (fd);
}

// A preset file whose name is exactly these bytes.
void writeRawNamedPreset (const juce::File& folder, const std::string& nameBytes, const std::string& text)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + nameBytes + ".mirvpreset";
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, text.data(), text.size()), static_cast<ssize_t> (text.size()));
    ::close (fd);
}

std::size_t keptBytes (const std::vector<PresetEntry>& entries)
{
    std::size_t total = 0;
    for (const auto& entry : entries)
        total += entry.content.getSize();
    return total;
}

std::size_t keptFiles (const std::vector<PresetEntry>& entries)
{
    std::size_t count = 0;
    for (const auto& entry : entries)
        count += entry.contentKept ? 1 : 0;
    return count;
}

// Runs `read` on a worker so that a read that blocks fails the test instead of hanging it; a
// stuck reader of the FIFO is let go by a writer that opens and closes it.
template <typename Read>
bool finishesWithoutBlocking (const juce::File& fifo, Read read)
{
    auto reading = std::async (std::launch::async, read);
    const auto finished = reading.wait_for (std::chrono::seconds (30)) == std::future_status::ready;

    if (! finished)
    {
        const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    reading.wait();
    return finished;
}
} // namespace

// 400 files of 1 MiB once kept 400 MiB per open window. The list keeps the bytes of a bounded
// share; every file is still listed, and one beyond the bound is read when it is chosen.
TEST (UserPresetList, AFolderOfManyLargeFilesKeepsABoundedAmount)
{
    ToolbarRig rig;
    const auto folder = rig.user.presetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    for (int i = 0; i < 400; ++i)
        writeSparseFile (folder.getChildFile ("big " + juce::String (i).paddedLeft ('0', 3) + ".mirvpreset"), mebibyte);

    rig.user.writePreset ("zz Real", realPreset);

    const UserPresetList::Bounds defaults;
    const auto listed = UserPresetList::list (folder);
    ASSERT_EQ (listed.size(), 401u);
    EXPECT_LE (keptBytes (listed), defaults.maxKeptBytes);
    EXPECT_LE (keptFiles (listed), defaults.maxKeptFiles);
    EXPECT_FALSE (listed.back().contentKept);

    const auto chosen = UserPresetList::contentsOf (listed.back());
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (chosen->text.toString().toStdString(), realPreset);

    // Bounds given in files and in bytes.
    EXPECT_EQ (keptFiles (UserPresetList::list (folder, { 3, 64 * mebibyte })), 3u);
    EXPECT_EQ (keptFiles (UserPresetList::list (folder, { 1000, 2 * mebibyte + 1 })), 2u);

    // The toolbar's list holds the same bound, and applies the entry beyond it.
    auto& t = *rig.toolbar;
    t.rebuildPresetList();
    EXPECT_LE (keptBytes (t.presets), defaults.maxKeptBytes);
    EXPECT_EQ (t.presets.size(), 31u + 401u);

    t.applyPresetEntry (t.indexOf ("zz Real", true));
    EXPECT_EQ (rig.harness.get ("inputGain"), -6.0f);
}

// An entry whose bytes are read only when it is chosen was a regular file when the list was built;
// swapped for a FIFO since, it is refused without waiting for a writer.
TEST (UserPresetListConcurrent, AFileSwappedForAFifoAfterListingIsRefusedWithoutBlocking)
{
    ToolbarRig rig;
    rig.user.writePreset ("Swapped", realPreset);
    const auto file = rig.user.presetFile ("Swapped");

    const auto listed = UserPresetList::list (rig.user.presetFolder(), { 0, 0 });
    ASSERT_EQ (listed.size(), 1u);
    ASSERT_FALSE (listed[0].contentKept);

    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    std::optional<PresetFile::Contents> contents;
    ASSERT_TRUE (finishesWithoutBlocking (file, [&] { contents = UserPresetList::contentsOf (listed[0]); }))
        << "reading the chosen entry blocked on a FIFO";
    EXPECT_FALSE (contents.has_value());

    // Through the toolbar: refused with the one rejection line, nothing applied.
    auto& t = *rig.toolbar;
    t.presets.push_back (listed[0]);
    const auto before = rig.harness.get ("inputGain");
    LogCapture log;
    t.applyPresetEntry (static_cast<int> (t.presets.size()) - 1);

    EXPECT_EQ (log.lines, juce::StringArray ("TalvoToolbar: rejected \"Swapped\" -- Preset file rejected: "
                                             "malformed or unsafe content."));
    EXPECT_EQ (rig.harness.get ("inputGain"), before);
}

TEST (UserPresetList, NamesThatCannotTravelInASessionAreListedUnderASafeForm)
{
    const ScopedUserHome user;
    const auto folder = user.presetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    writeRawNamedPreset (folder, "Vocal \xed\xa0\x80", realPreset); // an encoded surrogate
    writeRawNamedPreset (folder, "~home", realPreset);              // no home path
    writeRawNamedPreset (folder, "x\xc0\xbc", realPreset);          // JUCE would copy it past its end
    user.writePreset ("Plain", realPreset);

    LogCapture log;
    const auto listed = UserPresetList::list (folder);

    juce::StringArray names;
    for (const auto& entry : listed)
    {
        names.add (entry.name);
        EXPECT_EQ (entry.file.getParentDirectory(), folder) << entry.name;
        EXPECT_TRUE (UserPresetList::contentsOf (entry).has_value()) << entry.name;
    }

    juce::StringArray expected { "Plain",
                                 juce::String (juce::CharPointer_UTF8 ("Vocal \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd")),
                                 "~home" };
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names, expected) << names.joinIntoString (" | ");
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("x\\xc0\\xbc.mirvpreset")) << log.lines[0];
}
