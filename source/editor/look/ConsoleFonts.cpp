/*
 * Loads the embedded font resources once, keeping one regular and one bold typeface, and builds
 * fonts from them at a requested height. Each font resource first passes a bounds check of its
 * sfnt table directory and a trial open in FreeType before JUCE is asked to make a typeface from
 * it. Fonts can also be shrunk to fit a width, measured through a glyph arrangement. Text helpers
 * strip the fraction digits from the first decimal point.
 */
#include "editor/look/ConsoleFonts.h"

#include "editor/look/EmbeddedResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// Filled on the first call to getEmbeddedTypeface. If no resource passes the checks, both stay
// null and fontFor falls back to the look-and-feel's default face.
juce::Typeface::Ptr regularTypeface;
juce::Typeface::Ptr boldTypeface;
bool typefacesLoaded = false;

// The smallest height makeFittedFont will shrink to, even if the text then overflows.
constexpr float minimumFittedHeight = 6.0f;

uint32_t readBigEndian32 (const unsigned char* bytes) noexcept
{
    return ((uint32_t) bytes[0] << 24) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 8) | (uint32_t) bytes[3];
}

uint32_t readBigEndian16 (const unsigned char* bytes) noexcept
{
    return ((uint32_t) bytes[0] << 8) | (uint32_t) bytes[1];
}

// An sfnt file: a 12-byte header (version tag, table count, search fields), then one 16-byte
// record per table (tag, checksum, offset, length).
bool hasSfntTableDirectory (const unsigned char* bytes, size_t size) noexcept
{
    constexpr size_t headerSize = 12, recordSize = 16;

    if (size < headerSize)
        return false;

    const auto version = readBigEndian32 (bytes);
    const bool knownVersion = version == 0x00010000u
                              || version == 0x4f54544fu /* OTTO */ || version == 0x74727565u /* true */;
    const auto numTables = (size_t) readBigEndian16 (bytes + 4);

    // The table count is a 16-bit field, so the directory size is at most 12 + 65535 * 16 bytes
    // and cannot overflow; the whole directory must lie inside the data.
    if (! knownVersion || numTables == 0 || headerSize + numTables * recordSize > size)
        return false;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + headerSize + i * recordSize;
        // Offset plus length is summed in 64 bits, so a table at offset 0xFFFFFFF0 with length
        // 0x20 is rejected rather than wrapping to 0x10.
        const auto end = (uint64_t) readBigEndian32 (record + 8) + (uint64_t) readBigEndian32 (record + 12);

        if (end > (uint64_t) size)
            return false;
    }

    return true;
}

bool freeTypeOpensFace (const unsigned char* bytes, size_t size)
{
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    bool usable = false;

    // The face and library are released before returning, so only the yes or no answer is kept.
    if (FT_New_Memory_Face (library, bytes, (FT_Long) size, 0, &face) == 0)
    {
        // JUCE scales glyphs by 1 / (ascender - descender).
        usable = FT_IS_SCALABLE (face) && face->num_glyphs > 0 && face->ascender > face->descender;
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return usable;
}

bool isFontFileName (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (".otf") || fileName.endsWithIgnoreCase (".ttf");
}

void loadEmbeddedTypefaces()
{
    for (const auto& entry : getEmbeddedResources())
    {
        const auto fileName = juce::String::fromUTF8 (entry.fileName);

        if (! isFontFileName (fileName) || entry.data == nullptr)
            continue;

        auto typeface = createTypefaceFromFontData (entry.data, (size_t) entry.size);

        // The match is case-sensitive. When several resources qualify, the last one in resource
        // order wins each slot.
        if (fileName.contains ("bold"))
            boldTypeface = typeface;
        else
            regularTypeface = typeface;
    }

    // Each style borrows the other when missing, so both are null only if no font loaded at all.
    if (boldTypeface == nullptr)
        boldTypeface = regularTypeface;

    if (regularTypeface == nullptr)
        regularTypeface = boldTypeface;
}

// A font from a typeface at a height or, without one, the look-and-feel's default face in bold
// or plain. JUCE 8 builds fonts from font options; JUCE 7 has none, so there a font from a
// typeface takes its height afterwards.
juce::Font fontFor (const juce::Typeface::Ptr& typeface, float height, bool bold)
{
    const auto style = bold ? juce::Font::bold : juce::Font::plain;

#if JUCE_MAJOR_VERSION >= 8
    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (height));

    return juce::Font (juce::FontOptions (height, style));
#else
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height, style);
#endif
}
} // namespace

bool isLoadableFontData (const void* data, size_t size)
{
    // The size must fit FT_Long, since it is cast to that type for FT_New_Memory_Face.
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<FT_Long>::max())
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    return hasSfntTableDirectory (bytes, size) && freeTypeOpensFace (bytes, size);
}

juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size)
{
    if (! isLoadableFontData (data, size))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Typeface::Ptr getEmbeddedTypeface (bool bold)
{
    if (! typefacesLoaded)
    {
        // The flag is set before loading, so a load that finds no fonts is not retried.
        typefacesLoaded = true;
        loadEmbeddedTypefaces();
    }

    return bold ? boldTypeface : regularTypeface;
}

juce::Font makeFont (float height, bool bold)
{
    return fontFor (getEmbeddedTypeface (bold), height, bold);
}

float getTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // A width limit of 1e10 means the line is effectively never curtailed. The bounding box
    // includes whitespace.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Font makeFittedFont (const juce::String& text, float maxWidth, float height, bool bold)
{
    auto font = makeFont (height, bold);
    const auto width = getTextWidth (font, text);

    // The height is scaled by the width ratio. For example, text 200 wide at height 20 with
    // maxWidth 150 gets height 15, floored at 6. The check that width exceeds 1 keeps the division
    // away from near-zero widths.
    if (width > maxWidth && width > 1.0f)
        return makeFont (std::max (maxWidth * height / width, minimumFittedHeight), bold);

    return font;
}

juce::String stripFractionDigits (const juce::String& text)
{
    const auto point = text.indexOfChar ('.');

    if (point < 0)
        return text;

    auto end = point + 1;

    // For example, in "12.50 dB" the point is at index 2 and end stops at index 5, giving "12 dB".
    // Only the first point is handled.
    while (end < text.length() && text[end] >= '0' && text[end] <= '9')
        ++end;

    return text.substring (0, point) + text.substring (end);
}
