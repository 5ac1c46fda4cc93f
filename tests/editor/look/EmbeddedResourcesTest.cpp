/*
 * Checks the embedded-resource lookup against the committed files under resources/. Every listed
 * name must give exactly its file's bytes and file name, and the table must hold the same entries
 * in the same order. Null, unknown and near-miss names must give null and size 0. A local copy of
 * the lookup's hash shows that one of the misses collides with a real name, so the test passes
 * only if names are also compared after hashing.
 */
#include <gtest/gtest.h>

#include "editor/look/EmbeddedResources.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
struct ExpectedResource
{
    const char* resourceName;
    const char* fileName; // relative to resources/
};

// The table's order is part of its contract: scans (typefaces, image lookups) follow it.
const ExpectedResource expectedTable[] = {
    { "knob_strip_freq_png", "knob_strip_freq.png" },
    { "knob_strip_gain_png", "knob_strip_gain.png" },
    { "knob_strip_main_png", "knob_strip_main.png" },
    { "knob_strip_other_png", "knob_strip_other.png" },
    { "panel_bg_png", "panel_bg.png" },
    { "panel_bg_compact_png", "panel_bg_compact.png" },
    { "vu_bezel_real_png", "vu_bezel_real.png" },
    { "vu_face_real_mono_off_png", "vu_face_real_mono_off.png" },
    { "vu_face_real_mono_on_png", "vu_face_real_mono_on.png" },
    { "vu_face_real_st_off_png", "vu_face_real_st_off.png" },
    { "vu_face_real_st_on_png", "vu_face_real_st_on.png" },
    { "ui_sans_bold_otf", "fonts/ui_sans_bold.otf" },
    { "ui_sans_regular_otf", "fonts/ui_sans_regular.otf" },
};

juce::MemoryBlock readCommittedFile (const char* relativePath)
{
    juce::MemoryBlock bytes;
    // The source directory comes from the build's MIROVEL_SOURCE_DIR definition; a missing file
    // leaves the fresh block empty, and the size check below then reports it.
    juce::File (MIROVEL_SOURCE_DIR).getChildFile ("resources").getChildFile (relativePath).loadFileAsData (bytes);
    return bytes;
}

// The generated lookup's hash: bytes taken as signed chars, hash = hash * 31 + b, wrapping.
uint32_t generatedLookupHash (const char* name)
{
    uint32_t hash = 0;

    for (; *name != 0; ++name)
        hash = 31u * hash + (uint32_t) (int) static_cast<signed char> (*name);

    return hash;
}
} // namespace

TEST (EmbeddedResources, EveryNameGivesTheBytesOfItsCommittedFile)
{
    for (const auto& expected : expectedTable)
    {
        SCOPED_TRACE (expected.resourceName);
        const auto committed = readCommittedFile (expected.fileName);
        ASSERT_GT (committed.getSize(), 0u) << "missing resources/" << expected.fileName;

        int size = -1;
        const auto* data = getEmbeddedResource (expected.resourceName, size);

        ASSERT_NE (data, nullptr);
        ASSERT_EQ ((size_t) size, committed.getSize());
        EXPECT_EQ (std::memcmp (data, committed.getData(), committed.getSize()), 0);

        // Only the last path component is expected, so fonts/ui_sans_bold.otf gives
        // ui_sans_bold.otf.
        const auto fileName = juce::File (juce::String ("/") + expected.fileName).getFileName();
        EXPECT_STREQ (getEmbeddedResourceFileName (expected.resourceName), fileName.toRawUTF8());
    }
}

TEST (EmbeddedResources, TableListsThirteenEntriesInItsFixedOrder)
{
    const auto table = getEmbeddedResources();
    ASSERT_EQ (table.size(), std::size (expectedTable));

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_STREQ (table[i].resourceName, expectedTable[i].resourceName);
        int size = 0;
        // Each table entry must point at the same data the name lookup returns, and carry the same
        // size.
        EXPECT_EQ (table[i].data, getEmbeddedResource (table[i].resourceName, size));
        EXPECT_EQ (table[i].size, size);
    }
}

TEST (EmbeddedResources, NamesOutsideTheTableGiveNullAndZero)
{
    // "qBnel_bg_png" has the same hash as "panel_bg_png": only a name check tells them apart.
    ASSERT_EQ (generatedLookupHash ("qBnel_bg_png"), generatedLookupHash ("panel_bg_png"));

    // The misses cover null, empty, a case change, the colliding name, a file name in place of a
    // resource name, a trailing space and non-ASCII bytes.
    const char* misses[] = { nullptr, "", "Panel_bg_png", "qBnel_bg_png", "panel_bg.png", "panel_bg_png ", "\xff\x80" };

    for (const auto* name : misses)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // The size starts nonzero, so the check below proves that a miss resets it to 0.
        int size = 123;
        EXPECT_EQ (getEmbeddedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (getEmbeddedResourceFileName (name), nullptr);
    }
}
