#include "editor/presets/PresetTextValidator.h"

#include "shell/WellFormedUtf8.h"

namespace
{
constexpr std::uint64_t maxTextBytes = 0x100000;
constexpr std::int32_t maxDepth = 64;
constexpr std::uint64_t maxTags = 0x10000;
constexpr int maxAttributesPerTag = 256;
constexpr std::uint64_t maxValueBytes = 0x10000;

// Every read of the text goes through this accessor. A position at or past the end reads as
// `endOfText`, which is no character of any class below, so every lookahead stops there and no
// read ever touches memory beyond the given length.
class BoundedBytes
{
public:
    static constexpr int endOfText = -1;

    BoundedBytes (const char* bytesToRead, std::uint64_t numBytes) noexcept : bytes (bytesToRead), size (numBytes) {}

    int operator[] (std::uint64_t i) const noexcept
    {
        return i < size ? static_cast<unsigned char> (bytes[i]) : endOfText;
    }

    std::uint64_t length() const noexcept { return size; }

    bool matchesAt (std::uint64_t i, const char* literal) const noexcept
    {
        for (; *literal != 0; ++literal, ++i)
            if ((*this)[i] != static_cast<unsigned char> (*literal))
                return false;

        return true;
    }

    // Finds the first `literal` starting at `from` or later; sets `found` to its position.
    bool find (std::uint64_t from, const char* literal, std::uint64_t& found) const noexcept
    {
        for (auto i = from; i < size; ++i)
        {
            if (matchesAt (i, literal))
            {
                found = i;
                return true;
            }
        }

        return false;
    }

private:
    const char* bytes;
    std::uint64_t size;
};

constexpr int endOfText = BoundedBytes::endOfText;

// ASCII only: any byte of 0x80 and above ends a name.
bool isNameCharacter (int c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
           || c == ':' || c == '-';
}

bool isWhiteSpace (int c) noexcept
{
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

class PresetTextScanner
{
public:
    explicit PresetTextScanner (BoundedBytes textToScan) noexcept : text (textToScan) {}

    // Unclosed elements, several top-level elements and text after the last element all pass:
    // the parser judges those.
    bool scan() noexcept
    {
        while (pos < text.length())
        {
            const auto c = text[pos];

            if (c == '<')
            {
                if (! scanMarkup())
                    return false;
            }
            else if (c == '&')
            {
                if (! skipReference (pos))
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return true;
    }

private:
    bool scanMarkup() noexcept
    {
        const auto next = text[pos + 1];

        if (next == '!')
            return skipCommentOrCData();

        if (next == '?')
            return skipProcessingInstruction();

        if (next == '/')
            return scanEndTag();

        if (isNameCharacter (next))
            return scanStartTag();

        return false; // a '<' at the end, or before white space, a quote, '=', '<', '>', non-ASCII
    }

    // Everything else that begins with "<!" (DOCTYPE, ENTITY, ELEMENT...) is refused. The search
    // for the closing sequence starts after the opening one, so "<!-->" is no comment.
    bool skipCommentOrCData() noexcept
    {
        std::uint64_t close = 0;

        if (text.matchesAt (pos, "<!--"))
        {
            if (! text.find (pos + 4, "-->", close))
                return false;
        }
        else if (text.matchesAt (pos, "<![CDATA["))
        {
            if (! text.find (pos + 9, "]]>", close))
                return false;
        }
        else
        {
            return false;
        }

        pos = close + 3;
        return true;
    }

    bool skipProcessingInstruction() noexcept
    {
        if (elementSeen)
            return false;

        for (auto i = pos + 2;; ++i)
        {
            const auto c = text[i];

            if (c == '?' && text[i + 1] == '>')
            {
                pos = i + 2;
                return true;
            }

            if (c == endOfText || c == '<' || c == '>')
                return false;
        }
    }

    // The name is not compared with the open elements; an unmatched end tag never takes the
    // depth below 0.
    bool scanEndTag() noexcept
    {
        const auto i = skipWhiteSpace (skipName (pos + 2));

        if (text[i] != '>')
            return false;

        if (depth > 0)
            --depth;

        pos = i + 1;
        return true;
    }

    bool scanStartTag() noexcept
    {
        auto i = skipName (pos + 1);

        for (int attributeCount = 0;;)
        {
            i = skipWhiteSpace (i);
            const auto c = text[i];

            if (c == '>')
            {
                if (tagCount + 1 > maxTags || depth + 1 > maxDepth)
                    return false;

                ++depth;
                return acceptTagEndingBefore (i + 1);
            }

            if (c == '/')
            {
                if (text[i + 1] != '>' || tagCount + 1 > maxTags)
                    return false;

                return acceptTagEndingBefore (i + 2);
            }

            if (! isNameCharacter (c) || ++attributeCount > maxAttributesPerTag)
                return false;

            if (! scanAttribute (i))
                return false;
        }
    }

    bool acceptTagEndingBefore (std::uint64_t next) noexcept
    {
        ++tagCount;
        elementSeen = true;
        pos = next;
        return true;
    }

    // name, optional white space, '=', optional white space, a quoted value. No white space is
    // needed before the next attribute.
    bool scanAttribute (std::uint64_t& i) noexcept
    {
        i = skipWhiteSpace (skipName (i));

        if (text[i] != '=')
            return false;

        i = skipWhiteSpace (i + 1);
        const auto quote = text[i];

        if (quote != '"' && quote != '\'')
            return false;

        ++i;
        std::uint64_t valueBytes = 0;

        for (;;)
        {
            const auto c = text[i];

            if (c == quote)
            {
                ++i;
                return true;
            }

            if (c == endOfText || c == '<' || c == '>')
                return false;

            const auto start = i;

            if (c == '&')
            {
                if (! skipReference (i))
                    return false;
            }
            else
            {
                ++i;
            }

            valueBytes += i - start;

            if (valueBytes > maxValueBytes)
                return false;
        }
    }

    // '&', then name characters or '#', then ';'. JUCE's parser takes everything up to the next
    // ';' anywhere in the document as an entity name, and parses an unknown entity that begins
    // with '<' as markup; a bare '&' would therefore let it skip or re-read tags that this scan
    // has counted, and nest deeper than the depth limit allows.
    bool skipReference (std::uint64_t& i) const noexcept
    {
        auto end = i + 1;

        while (isNameCharacter (text[end]) || text[end] == '#')
            ++end;

        if (end == i + 1 || text[end] != ';')
            return false;

        i = end + 1;
        return true;
    }

    std::uint64_t skipName (std::uint64_t i) const noexcept
    {
        while (isNameCharacter (text[i]))
            ++i;

        return i;
    }

    std::uint64_t skipWhiteSpace (std::uint64_t i) const noexcept
    {
        while (isWhiteSpace (text[i]))
            ++i;

        return i;
    }

    BoundedBytes text;
    std::uint64_t pos = 0;
    std::int32_t depth = 0;
    std::uint64_t tagCount = 0;
    bool elementSeen = false;
};
} // namespace

bool isSafePresetXml (const char* text, std::uint64_t length) noexcept
{
    if (text == nullptr || length == 0)
        return true;

    if (length > maxTextBytes)
        return false;

    // Only in well-formed UTF-8 does every ASCII byte the scan reads stand for itself in the text
    // JUCE's parser sees, and does no character run past the end.
    if (! isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (text), length))
        return false;

    return PresetTextScanner (BoundedBytes (text, length)).scan();
}
