#include <gtest/gtest.h>

#include "shell/SessionState.h"
#include "shell/WellFormedUtf8.h"

#include <string>

namespace
{
std::string replaced (const std::string& bytes)
{
    return toWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
}

bool wellFormed (const std::string& bytes)
{
    return isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
}

// A name with exactly these bytes, as JUCE builds a file name from a directory entry.
juce::String rawName (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.c_str()));
}

const std::string fffd = "\xef\xbf\xbd";
} // namespace

// One U+FFFD for each maximal ill-formed part; well-formed bytes around it stay as they are.
TEST (WellFormedUtf8, EachIllFormedPartBecomesOneReplacementCharacter)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        std::string expected;
    };

    const Case cases[] = {
        { "plain ASCII", "Lead Vocal", "Lead Vocal" },
        { "well-formed two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8",
          "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8" },
        { "encoded surrogate (ED A0 80)", "Vocal \xed\xa0\x80", "Vocal " + fffd + fffd + fffd },
        { "surrogate pair as two sequences", "\xed\xa0\xbd\xed\xb8\x80x",
          fffd + fffd + fffd + fffd + fffd + fffd + "x" },
        { "stray continuation byte", "a\x80z", "a" + fffd + "z" },
        { "overlong '<' (C0 BC)", "\xc0\xbc", fffd + fffd },
        { "sequence cut by the end", "ab\xe2\x82", "ab" + fffd },
        { "sequence cut by ASCII", "\xe2\x82x", fffd + "x" },
        { "beyond U+10FFFF (F4 90)", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "byte FF", "\xff", fffd },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (replaced (c.bytes), c.expected) << c.label;
        EXPECT_TRUE (wellFormed (replaced (c.bytes))) << c.label;
    }
}

// The session checks decide which names the state may carry: the name itself when it passes,
// else its replaced form, which always passes.
TEST (SessionStatePresetName, OnlyNamesTheSessionLoadAcceptsArePublished)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool accepted;
        std::string published;
    };

    const Case cases[] = {
        { "plain", "Lead Vocal", true, "Lead Vocal" },
        { "empty", "", true, "" },
        { "non-ASCII", "Gesang \xc3\xa4", true, "Gesang \xc3\xa4" },
        { "encoded surrogate", "Vocal \xed\xa0\x80", false, "Vocal " + fffd + fffd + fffd },
        { "stray byte", "x\xfe", false, "x" + fffd },
    };

    for (const auto& c : cases)
    {
        const auto name = rawName (c.bytes);
        EXPECT_EQ (SessionState::acceptsPresetName (name), c.accepted) << c.label;

        const auto published = SessionState::publishablePresetName (name);
        EXPECT_EQ (std::string (published.toRawUTF8()), c.published) << c.label;
        EXPECT_TRUE (SessionState::acceptsPresetName (published)) << c.label;
    }
}
