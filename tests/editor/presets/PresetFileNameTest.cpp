/*
 * Tests PresetFileName. isAcceptable decides whether a typed name can be used as a preset file
 * name. fileInFolder turns an accepted name into a file directly inside a folder with the
 * .mirvpreset extension, or returns an empty File when either the name or the folder is refused.
 * The cases cover length in UTF-8 bytes, names that are empty or only spaces, leading dots and
 * tildes, trailing dots and spaces, path separators, characters reserved on Windows, control
 * characters and device names.
 */
#include <gtest/gtest.h>

#include "editor/presets/PresetFileName.h"

namespace
{
struct NameCase
{
    juce::String name;
    bool acceptable;
};

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}

// One character that takes two bytes in UTF-8, used to tell byte counts from character counts.
const juce::String eAcute = juce::String::fromUTF8 ("\xc3\xa9");
} // namespace

TEST (PresetFileName, AcceptsPlainNamesAndRefusesWhatCouldLeaveTheFolderOrMeanADevice)
{
    // The limit is 200 UTF-8 bytes: 200 x's pass, 201 fail, and 199 x's plus one two-byte
    // character make 201 bytes and fail. Device names are refused in any case and with or without
    // an extension, while com10 and console are not device names and pass.
    const NameCase cases[] = {
        { "Lead 2", true },
        { "a.b", true },
        { "Bass (DI) #2 & more", true },
        { juce::String::fromUTF8 ("\xc3\x9c"
                                  "ber Bass"),
          true },
        { "com10", true },
        { "console", true },
        { repeated ("x", 200), true },
        { repeated ("x", 201), false },
        { repeated (eAcute, 100), true },        // 200 bytes in 100 characters
        { repeated ("x", 199) + eAcute, false }, // 201 bytes
        { repeated ("y", 300), false },
        { "", false },
        { "  ", false },
        { "x ", false },
        { "x.", false },
        { ".", false },
        { "..", false },
        { ".x", false },
        { "~", false },
        { "~x", false },
        { "~/x", false },
        { "a/b", false },
        { "../b", false },
        { "a\\b", false },
        { "a:b", false },
        { "a<b", false },
        { "a>b", false },
        { "a\"b", false },
        { "a|b", false },
        { "a?b", false },
        { "a*b", false },
        { "a\tb", false },
        { "a\nb", false },
        { "a\x7f"
          "b",
          false },
        { "con", false },
        { "CON", false },
        { "Con.fig", false },
        { "nul", false },
        { "prn.x", false },
        { "aux", false },
        { "COM1", false },
        { "lpt9", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetFileName::isAcceptable (c.name), c.acceptable) << "\"" << c.name << "\"";
}

TEST (PresetFileName, FileLiesDirectlyInTheFolderOrIsEmpty)
{
    const juce::File folder ("/tmp/presets-folder");

    // The extension is appended to the whole name, so a.b becomes a.b.mirvpreset and its .b part
    // is kept.
    EXPECT_EQ (PresetFileName::fileInFolder (folder, "Lead 2"), juce::File ("/tmp/presets-folder/Lead 2.mirvpreset"));
    EXPECT_EQ (PresetFileName::fileInFolder (folder, "a.b"), juce::File ("/tmp/presets-folder/a.b.mirvpreset"));

    // A refused name gives an empty File rather than a path that might point outside the folder.
    for (const auto* refused : { "~x", "..", "a/b", "" })
        EXPECT_EQ (PresetFileName::fileInFolder (folder, refused), juce::File()) << refused;

    // An empty folder also yields an empty File.
    EXPECT_EQ (PresetFileName::fileInFolder (juce::File(), "Lead 2"), juce::File());
}
