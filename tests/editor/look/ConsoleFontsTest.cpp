/*
 * Tests for the console fonts: both embedded faces load once and are shared, the font-data checker
 * and typeface creation accept real fonts and reject damaged or foreign bytes, and the size
 * helpers behave as expected. Text width must scale with height. Fitted fonts must shrink in
 * proportion to the available width, with a floor of six pixels. Fraction stripping removes only
 * the first decimal point and the digits after it.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsoleFonts.h"
#include "editor/look/EmbeddedResources.h"

#include <cstring>

namespace
{
juce::MemoryBlock embeddedBytes (const char* resourceName)
{
    int size = 0;
    const auto* data = getEmbeddedResource (resourceName, size);
    // Copies the embedded bytes into a block owned by the caller, so each case has its own buffer.
    return { data, (size_t) size };
}

// Keeps the font's header and table directory but zeroes every table: the directory check alone
// would accept it.
juce::MemoryBlock fontWithBlankTables (const juce::MemoryBlock& font)
{
    // Passing true zero-fills the block, so every byte after the directory stays zero.
    juce::MemoryBlock blank (font.getSize(), true);
    const auto* bytes = static_cast<const unsigned char*> (font.getData());
    // The sfnt header stores the table count big-endian at bytes 4 and 5. The header is 12 bytes
    // and each directory record 16, so with 10 tables the first 172 bytes are copied and the table
    // data that follows is left blank.
    const auto numTables = (size_t) ((bytes[4] << 8) | bytes[5]);
    std::memcpy (blank.getData(), font.getData(), 12 + 16 * numTables);
    return blank;
}
} // namespace

TEST (ConsoleFonts, BothEmbeddedFacesLoad)
{
    const auto regular = getEmbeddedTypeface (false);
    const auto bold = getEmbeddedTypeface (true);

    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (regular->getName(), bold->getName());

    // Filled once: later calls hand out the same faces.
    EXPECT_EQ (getEmbeddedTypeface (false), regular);
}

TEST (ConsoleFonts, FontDataCheckerGivesAFaceOnlyForFonts)
{
    const auto font = embeddedBytes ("ui_sans_regular_otf");
    ASSERT_GT (font.getSize(), 1000u);

    juce::MemoryBlock noise (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    juce::MemoryBlock ottoAndZeros (4096, true);
    std::memcpy (ottoAndZeros.getData(), "OTTO", 4);

    // Holds the real header and room for just one 16-byte table record, so any directory listing
    // more than one table ends beyond the buffer.
    juce::MemoryBlock directoryPastTheEnd (font.getData(), 12 + 16);
    juce::MemoryBlock png;
    // A PNG signature followed by 200 random bytes, so the checker has to reject image data that
    // begins like a real file.
    png.append ("\x89PNG\r\n\x1a\n", 8);
    png.append (noise.getData(), 200);

    struct Case
    {
        const char* name;
        const void* data;
        size_t size;
        bool isFont;
    };

    const auto blank = fontWithBlankTables (font);
    const auto boldFont = embeddedBytes ("ui_sans_bold_otf");
    const Case cases[] = {
        { "font", font.getData(), font.getSize(), true },
        { "bold font", boldFont.getData(), boldFont.getSize(), true },
        { "first 100 bytes", font.getData(), 100, false },
        { "random bytes", noise.getData(), noise.getSize(), false },
        { "OTTO and zeros", ottoAndZeros.getData(), ottoAndZeros.getSize(), false },
        { "directory running past the end", directoryPastTheEnd.getData(), directoryPastTheEnd.getSize(), false },
        { "blank tables", blank.getData(), blank.getSize(), false },
        { "PNG", png.getData(), png.getSize(), false },
        { "empty", font.getData(), 0, false },
        { "null", nullptr, 100, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isLoadableFontData (c.data, c.size), c.isFont);
        // The checker and typeface creation must give the same verdict, so a face is created only
        // from data the checker accepts.
        EXPECT_EQ (createTypefaceFromFontData (c.data, c.size) != nullptr, c.isFont);
    }
}

TEST (ConsoleFonts, MakeFontUsesTheEmbeddedFaceAtTheRequestedHeight)
{
    for (const bool bold : { false, true })
    {
        for (const float height : { 6.0f, 11.0f, 13.5f, 17.0f })
        {
            const auto font = makeFont (height, bold);
            EXPECT_FLOAT_EQ (font.getHeight(), height);
            EXPECT_EQ (font.getTypefacePtr(), getEmbeddedTypeface (bold));
        }
    }
}

TEST (ConsoleFonts, TextWidthIsTheUnionOfGlyphBoxesWithWhitespace)
{
    const auto font = makeFont (12.0f, false);

    EXPECT_EQ (getTextWidth (font, {}), 0.0f);
    EXPECT_GT (getTextWidth (font, "W"), getTextWidth (font, "i"));
    EXPECT_GT (getTextWidth (font, "ab  "), getTextWidth (font, "ab"));
    // Doubling the height from 12 to 24 must double the width within 0.01, so widths scale
    // linearly with font size.
    EXPECT_NEAR (getTextWidth (makeFont (24.0f, false), "Gain"), 2.0f * getTextWidth (font, "Gain"), 0.01f);
}

TEST (ConsoleFonts, FittedFontShrinksInProportionButNotBelowSixPixels)
{
    const juce::String text ("INPUT TRIM");
    const auto width = getTextWidth (makeFont (12.0f, false), text);
    ASSERT_GT (width, 20.0f);

    struct Case
    {
        float maxWidth, height;
    };

    // The expected height is 12 scaled by maxWidth over the natural width, but never below 6. At
    // 0.75 of the width this gives 9, at 0.25 it would be 3 and is clamped to 6, and a negative
    // width also gives 6.
    const Case cases[] = { { width * 2.0f, 12.0f }, { width, 12.0f },        { width * 0.75f, 9.0f },
                           { width * 0.5f, 6.0f },  { width * 0.25f, 6.0f }, { -5.0f, 6.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maxWidth);
        EXPECT_NEAR (makeFittedFont (text, c.maxWidth, 12.0f, false).getHeight(), c.height, 1.0e-3f);
    }
}

TEST (ConsoleFonts, FittedTextFitsItsWidthUnlessAtTheMinimum)
{
    const juce::String texts[] = { "OUTPUT", "Comp Threshold", "MIROVEL CHANNEL PRESET", "W", "1.5 kHz" };

    for (const auto& text : texts)
    {
        for (const bool bold : { false, true })
        {
            for (const float maxWidth : { 8.0f, 25.0f, 40.0f, 70.0f, 140.0f })
            {
                SCOPED_TRACE (text + " in " + juce::String (maxWidth));
                const auto font = makeFittedFont (text, maxWidth, 14.0f, bold);

                // Above the floor the text must fit. At the floor, the text scaled from 14 down to
                // 6 pixels must still be too wide, which shows the clamp alone caused the
                // overflow.
                if (font.getHeight() > 6.0f)
                    EXPECT_LE (getTextWidth (font, text), maxWidth + 1.0e-3f);
                else
                    EXPECT_GT (getTextWidth (makeFont (14.0f, bold), text) * 6.0f / 14.0f, maxWidth - 1.0e-3f);
            }
        }
    }
}

TEST (ConsoleFonts, StripFractionDigitsRemovesTheFirstPointAndItsDigits)
{
    // Given "1.2.3", only the first point and its digit "2" go, leaving "1.3". Given ".5", nothing
    // is left.
    const std::pair<const char*, const char*> cases[] = {
        { "1.50 kHz", "1 kHz" },  { "3.5", "3" },   { "12 dB", "12 dB" }, { "1.2.3", "1.3" },
        { "-12.0 dB", "-12 dB" }, { ".5", "" },     { "5.", "5" },        { "", "" },
        { "0.25ms", "0ms" },      { "OFF", "OFF" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (stripFractionDigits (input), juce::String (expected)) << input;
}
