#include <gtest/gtest.h>

#include "editor/presets/PosixFile.h"
#include "editor/presets/UserPresetList.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

    user.writeRawNamedPreset ("Vocal \xed\xa0\x80", realPreset); // an encoded surrogate
    user.writeRawNamedPreset ("~home", realPreset);              // no home path
    user.writeRawNamedPreset ("x\xc0\xbc", realPreset);          // JUCE would copy it past its end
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

// The shown name once came from JUCE's reading of the whole raw name, which for bytes that are not
// text took in pieces of the extension ("caf\xE9.mirvpreset" showed as "caf?.m", "x\xE9" as "x?.",
// a name SAVE then refused). The extension is cut from the bytes first, then the rest made safe.
TEST (UserPresetList, ShownNamesAreTheRawNameWithoutItsExtensionMadeSafe)
{
    const auto replacement = std::string ("\xef\xbf\xbd");

    struct Case
    {
        std::string rawName;
        std::string shown;
    };

    const Case cases[] = {
        { "caf\xe9", "caf" + replacement }, { "caf" + replacement + ".m", "caf" + replacement + ".m" },
        { "x\xe9", "x" + replacement },     { "\xe9.m.n", replacement + ".m.n" },
        { "Dots.in.name", "Dots.in.name" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const ScopedUserHome user;
        user.writeRawNamedPreset (c.rawName, realPreset);

        const auto listed = UserPresetList::list (user.presetFolder());
        ASSERT_EQ (listed.size(), 1u);
        EXPECT_EQ (std::string (listed[0].name.toRawUTF8()), c.shown);
        EXPECT_EQ (UserPresetList::contentsOf (listed[0])->text.toString().toStdString(), realPreset);
    }
}

namespace
{
// Sets the modification time of a path itself (a link's own, not its target's) `seconds` back.
void ageBy (const juce::File& file, int seconds)
{
    const timespec times[2] = { { ::time (nullptr) - seconds, 0 }, { ::time (nullptr) - seconds, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
}

juce::StringArray everyNameIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& name : PosixFile::namesIn (folder).value_or (std::vector<std::string> {}))
        names.add (name);
    names.sort (false);
    return names;
}
} // namespace

// A save writes a hidden temporary file and renames it; one killed in between left the temporary
// file for good (50 interrupted saves left 11, 7.7 MB). Listing the folder removes such files once
// they are a minute old, and nothing else: no link is followed and no fresh one (a save under way
// in another instance) is touched.
TEST (UserPresetList, ListingRemovesOnlyTemporaryFilesOfOursLeftOverForAMinute)
{
    const ScopedUserHome user;
    const auto folder = user.presetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    user.writePreset ("Kept", realPreset);

    const auto outside = user.root.getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("not ours"));
    ageBy (outside, 3600);

    struct Case
    {
        const char* name;
        const char* kind; // "file", "link" (to the file outside) or "folder"
        int ageSeconds;
        bool removed;
    };

    const Case cases[] = {
        { ".preset-0123456789abcdef.partial", "file", 3600, true },
        { ".preset-1f.partial", "file", 61, true },
        { ".preset-2a.partial", "file", 0, false },    // a save under way elsewhere
        { ".preset-2b.partial", "file", 30, false },   // still under a minute
        { ".preset-3c.partial", "link", 3600, false }, // never followed, not even removed
        { ".preset-4d.partial", "folder", 3600, false },
        { ".preset-5e.partial.bak", "file", 3600, false },
        { "preset-6f.partial", "file", 3600, false },
        { ".preset-7G.partial", "file", 3600, false },
        { ".preset-.partial", "file", 3600, false },
        { ".preset-0123456789abcdef0.partial", "file", 3600, false },
        { ".Preset-8a.partial", "file", 3600, false },
        { "x.partial", "file", 3600, false },
    };

    juce::StringArray expected { "Kept.mirvpreset" };

    for (const auto& c : cases)
    {
        const auto path = folder.getChildFile (c.name);
        const std::string kind = c.kind;

        if (kind == "file")
            ASSERT_TRUE (path.replaceWithText ("partial bytes")) << c.name;
        else if (kind == "link")
            ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
        else
            ASSERT_TRUE (path.createDirectory().wasOk()) << c.name;

        ageBy (path, c.ageSeconds);

        if (! c.removed)
            expected.add (c.name);
    }

    expected.sort (false);
    const auto listed = UserPresetList::list (folder);

    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "Kept");
    EXPECT_EQ (everyNameIn (folder).joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_EQ (outside.loadFileAsString(), "not ours");
    EXPECT_TRUE (folder.getChildFile (".preset-4d.partial").isDirectory());
}
