/*
 * Checks isSafePresetXml against a table of labelled texts with their expected verdicts, and
 * against a few whole documents. Each text goes through validate, which runs the check in a heap
 * block of exactly the text's size and, on Unix-like systems, a second time with the text ending
 * right at a page mapped without access, so a read past the given length shows up as a sanitizer
 * report or a fault. Both runs must agree. Further tests cover null and short lengths, the text
 * the toolbar saves, every prefix of valid documents, heap allocation during the check, and two
 * texts that JUCE's parser reads as markup the scan would otherwise not count.
 */
#include <gtest/gtest.h>

#include "editor/presets/PresetTextValidator.h"
#include "shell/MirovelChannelProcessor.h"
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <sys/mman.h>
 #include <unistd.h>
 // Left undefined elsewhere, which #if treats as 0, so validateBeforeGuardPage and the cross-check
 // in validate drop out on other systems.
 #define MIROVEL_HAS_GUARD_PAGES 1
#endif

namespace
{
// Reserves once, then appends; repeat ("<a>", 3) gives "<a><a><a>", and zero times gives an empty
// string.
std::string repeat (const std::string& piece, size_t times)
{
    std::string result;
    result.reserve (piece.size() * times);

    for (size_t i = 0; i < times; ++i)
        result += piece;

    return result;
}

// Each attribute gets its own name and an empty value with a leading space, so attributes (2)
// gives ` a0="" a1=""`, and a tag holds exactly the count it names.
std::string attributes (size_t count)
{
    std::string result;

    for (size_t i = 0; i < count; ++i)
        result += " a" + std::to_string (i) + "=\"\"";

    return result;
}

// A heap block of exactly the text's size, so AddressSanitizer reports any read past its end.
bool validateInExactHeapBlock (const std::string& bytes)
{
    // No terminator is appended, so a scan that looks for one runs off the block; for an empty
    // text the block has size 0 and the check gets length 0.
    auto block = std::make_unique<char[]> (bytes.size());
    std::memcpy (block.get(), bytes.data(), bytes.size());
    return isSafePresetXml (block.get(), bytes.size());
}

#if MIROVEL_HAS_GUARD_PAGES
// The text ends exactly where an inaccessible page begins, so a read past the end faults even
// without a sanitizer.
bool validateBeforeGuardPage (const std::string& bytes)
{
    // With 4096-byte pages and a 5000-byte text: dataPages is 2, three pages are mapped, the guard
    // starts at offset 8192 and the text at 3192. An empty text maps one page that is all guard,
    // and starts at the guard itself.
    const auto pageSize = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    const auto dataPages = (bytes.size() + pageSize - 1) / pageSize;
    const auto mappedSize = (dataPages + 1) * pageSize;

    void* mapping = mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::runtime_error ("mmap failed");

    auto* base = static_cast<char*> (mapping);
    auto* guard = base + dataPages * pageSize;
    // Only the last page loses access; the data pages before it stay readable and writable for the
    // memcpy below.
    mprotect (guard, pageSize, PROT_NONE);

    auto* text = guard - bytes.size();
    std::memcpy (text, bytes.data(), bytes.size());
    const bool accepted = isSafePresetXml (text, bytes.size());

    munmap (mapping, mappedSize);
    return accepted;
}
#endif

// The heap run decides the returned verdict; the guard-page run only has to match it, so each
// table case is checked under both layouts.
bool validate (const std::string& bytes)
{
    const bool accepted = validateInExactHeapBlock (bytes);
#if MIROVEL_HAS_GUARD_PAGES
    EXPECT_EQ (validateBeforeGuardPage (bytes), accepted);
#endif
    return accepted;
}

// A preset file as the toolbar saves it: the tree's state as XML text with the default format
// (declaration, CR LF line ends, wrapped attributes).
std::string savedPresetText()
{
    // A real processor supplies the parameter tree. The two extra properties put non-parameter
    // state into the text as well, as a saved preset carries it.
    MirovelChannelProcessor processor;
    auto state = processor.apvts.copyState();
    state.setProperty ("compactView", true, nullptr);
    state.setProperty ("uiScalePct", 150, nullptr);
    return state.createXml()->toString().toStdString();
}

// A leaf counts 1 and each parent one more than its deepest child, so a root with one nested child
// gives 2.
int elementDepth (const juce::XmlElement& element)
{
    int deepestChild = 0;

    for (const auto* child : element.getChildIterator())
        deepestChild = std::max (deepestChild, elementDepth (*child));

    return 1 + deepestChild;
}

struct ValidatorCase
{
    std::string label;
    std::string bytes;
    bool accepted;
};

// Most limits come in pairs, one case at the limit and one a byte, tag or level past it, so a
// boundary moved either way fails a case.
std::vector<ValidatorCase> validatorCases()
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    // Worked numbers behind some labels: 65531 bytes plus the five of "&amp;" make a 65536-byte
    // value, so the value limit counts bytes as written, not decoded. "<r>" plus 65535 empty tags
    // is 65536 tags, so start tags share that limit. In the sibling case, 63 opens plus the closed
    // siblings plus "<c>" reach depth 64. Five unmatched end tags before 65 opens still fail,
    // since the depth does not go below 0.
    return {
        { "empty text", "", true },
        { "text with '>', control and non-ASCII bytes", "no markup > at all\t\x01\xc3\xa9", true },

        { "1048576 bytes", std::string (1048576, 'x'), true },
        { "1048577 bytes", std::string (1048577, 'x'), false },

        { "depth 64", repeat ("<a>", 64), true },
        { "depth 65", repeat ("<a>", 65), false },
        { "depth 64 with closed siblings", repeat ("<a>", 63) + repeat ("<b></b>", 10) + "<c>", true },
        { "end tags never take the depth below 0", repeat ("</a>", 5) + repeat ("<a>", 65), false },
        { "unmatched end tags pass", "</a></b><c/></>", true },

        { "256 attributes", "<a" + attributes (256) + "/>", true },
        { "257 attributes", "<a" + attributes (257) + "/>", false },
        { "257 attributes on a start tag", "<a" + attributes (257) + ">", false },

        { "65536-byte value", "<a v=\"" + std::string (65536, 'x') + "\"/>", true },
        { "65537-byte value", "<a v=\"" + std::string (65537, 'x') + "\"/>", false },
        { "65536-byte value ending in a reference", "<a v=\"" + std::string (65531, 'x') + "&amp;\"/>", true },
        { "65537-byte value ending in a reference", "<a v=\"" + std::string (65532, 'x') + "&amp;\"/>", false },

        { "65536 empty-element tags", repeat ("<a/>", 65536), true },
        { "65537 empty-element tags", repeat ("<a/>", 65537), false },
        { "65537th tag is a start tag", repeat ("<a/>", 65536) + "<a>", false },
        { "65536 tags, start and empty", "<r>" + repeat ("<a/>", 65535), true },

        { "shortest comment", "<!---->", true },
        { "comment cannot close on its opening hyphens", "<!-->", false },
        { "comment with markup inside", "<a><!-- <!DOCTYPE a> <b -- --></a>", true },
        { "unterminated comment", "<a><!-- x --", false },

        { "closed CDATA with angle brackets", "<a><![CDATA[<b> & ]] > ]]></a>", true },
        { "open CDATA", "<a><![CDATA[<b> & ]]</a>", false },
        { "CDATA marker cut short", "<a><![CDATA</a>", false },

        { "declaration before the root", declaration + "\r\n\r\n<PARAMS/>", true },
        { "declaration after the root", "<PARAMS/>" + declaration, false },
        { "instruction after a comment, before the root",
          "<!-- c --><?pi body?"
          "?><a/>",
          true },
        { "instruction inside the root", "<a><?pi x?></a>", false },
        { "instruction with '>' inside", "<?pi a>b?><a/>", false },
        { "instruction with '<' inside", "<?pi a<b?><a/>", false },
        { "unterminated instruction", "<?pi x?", false },
        { "'<?' at the end", "<?", false },

        { "DOCTYPE before the root", "<!DOCTYPE a><a/>", false },
        { "DOCTYPE after the declaration", declaration + "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
        { "DOCTYPE inside the root", "<a><!DOCTYPE a></a>", false },
        { "ENTITY declaration", "<!ENTITY e SYSTEM \"file:///etc/passwd\"><a/>", false },

        { "single '<'", "<", false },
        { "trailing '<'", "<a/><", false },
        { "'<' before white space", "< a/>", false },
        { "'<' before non-ASCII", "<\xc3\xa9/>", false },

        { "'/' apart from its '>'", "<a / >", false },
        { "'/' followed by another byte", "<a/x>", false },
        { "'/' at the end", "<a/", false },
        { "end tag with white space before '>'", "<a></a \r\n>", true },
        { "end tag with an attribute", "<a></a b=\"1\">", false },
        { "end tag cut off", "<a></a", false },

        { "double and single quotes", "<a b=\"it's\" c='say \"hi\"'/>", true },
        { "attributes without white space between them", "<a b=\"1\"c='2'/>", true },
        { "white space around '='", "<a b \t=\n\"1\"\x0b/>", true },
        { "unquoted value", "<a b=1/>", false },
        { "attribute without '='", "<a b/>", false },
        { "value containing '<'", "<a b=\"x<y\"/>", false },
        { "value containing '>'", "<a b=\"x>y\"/>", false },
        { "value without its closing quote", "<a b=\"x/>", false },
        { "tag cut off after '='", "<a b=", false },
        { "byte 0x0e is not white space", "<a\x0e b=\"1\"/>", false },

        { "non-ASCII in text", "<a>gr\xc3\xbc\xc3\x9f</a>", true },
        { "non-ASCII in a value", "<a b=\"\xc3\xa9\xe2\x82\xac\"/>", true },
        { "non-ASCII in an element name", "<a\xc3\xa9/>", false },
        { "non-ASCII in an attribute name", "<a b\xc3\xa9=\"1\"/>", false },

        { "four-byte character", "<a>\xf0\x9f\x8e\x9b</a>", true },
        { "byte-order mark", "\xef\xbb\xbf<a/>", true },
        { "lone 0xFF in text", "<a>\xff</a>", false },
        { "continuation byte without a lead", "<a>\x80</a>", false },
        { "sequence cut off by the end of the text", "<a/>\xe2\x82", false },
        { "sequence cut off by a quote", "<a b=\"\xc3\"/>", false },
        { "lead byte swallowing a '<'", "\xe2<a/>", false },
        { "ill-formed byte in a comment", "<!-- \xfe --><a/>", false },
        { "overlong '<'", "\xc0\xbc!DOCTYPE a>", false },
        { "overlong three-byte form", "<a>\xe0\x80\xbc</a>", false },
        { "surrogate", "<a>\xed\xa0\x80</a>", false },
        { "beyond U+10FFFF", "<a>\xf4\x90\x80\x80</a>", false },

        { "name starting with a digit", "<1a/>", true },
        { "name starting with a dot", "<.a/>", true },
        { "name starting with a colon", "<:a/>", true },
        { "name starting with a hyphen", "<-a/>", true },
        { "name starting with an underscore", "<_a/>", true },

        { "references in text and values", "<a b=\"&quot;&#38;&#x26;\">&lt;&gt;&amp;&apos;&#10;</a>", true },
        { "bare '&' in text", "<a>AT&T</a>", false },
        { "bare '&' in a value", "<a b=\"AT&T\"/>", false },
        { "'&' at the end", "<a>&", false },
        { "empty reference", "<a>&;</a>", false },
        { "reference swallowing an end tag", "<r>&</x>;<a></a></r>", false },
    };
}
} // namespace

// Streaming the label names the failing case, as the loop otherwise reports every mismatch alike.
TEST (PresetTextValidator, AcceptsExactlyTheStrictSubset)
{
    for (const auto& testCase : validatorCases())
        EXPECT_EQ (validate (testCase.bytes), testCase.accepted) << testCase.label;
}

// A null pointer passes at any length, and a length of 0 passes without regard to the bytes given.
TEST (PresetTextValidator, NullPointerIsAnEmptyText)
{
    EXPECT_TRUE (isSafePresetXml (nullptr, 0));
    EXPECT_TRUE (isSafePresetXml (nullptr, 10));
    EXPECT_TRUE (isSafePresetXml ("<", 0));
}

// `<a b="1"/>` is exactly 10 bytes, so length 10 ends before the '<' of "<!DOCTYPE" and length 11
// ends on that lone '<', which the table's trailing-'<' case rejects.
TEST (PresetTextValidator, ReadsOnlyTheGivenLength)
{
    // The byte after the given length would make the text unsafe; it must not be looked at.
    const char text[] = "<a b=\"1\"/><!DOCTYPE";
    EXPECT_TRUE (isSafePresetXml (text, 10));
    EXPECT_FALSE (isSafePresetXml (text, 11));

    // Nor is a terminator needed: a '<' cut off at the length is rejected, not read past.
    EXPECT_FALSE (isSafePresetXml ("<a/><b/>", 5));
}

TEST (PresetTextValidator, AcceptsAPresetFileAsTheToolbarWritesIt)
{
    const auto text = savedPresetText();
    // Guards against an empty or differently rooted save, which would make the acceptance below
    // say nothing.
    ASSERT_NE (text.find ("<PARAMS"), std::string::npos);
    // The default 1000 Hz as the tree holds it: "1000.0" with JUCE 7, JUCE 8 keeps the default's
    // trip through the skewed range (1000.000061...).
    const auto mfFreq = MirovelChannelProcessor().apvts.copyState().getChildWithProperty ("id", "mfFreq");
    // The expected element is built from the tree's own value string, so the search matches
    // whatever digits the saved text carries.
    const auto element = "<PARAM id=\"mfFreq\" value=\"" + mfFreq["value"].toString().toStdString() + "\"/>";
    ASSERT_NE (text.find (element), std::string::npos) << element;

    EXPECT_TRUE (validate (text));
}

// Each document is valid as a whole, so its prefixes cut tags, values, comments, CDATA and
// references at every byte.
TEST (PresetTextValidator, EveryPrefixOfAValidDocumentStaysInBounds)
{
    const std::vector<std::string> documents {
        savedPresetText(),
        "<?xml version=\"1.0\"?>\n<!-- c --><a x='1'y=\"&amp;\">t&#38;<![CDATA[<>]]><b/></a >",
        "<r><a b=\"\xc3\xa9\"/></r><?",
    };

    for (const auto& document : documents)
    {
        // The loop includes length 0, the empty text, and the full length, the document itself.
        for (size_t length = 0; length <= document.size(); ++length)
        {
            const auto prefix = document.substr (0, length);
            const bool accepted = validate (prefix);

            // Only prefixes ending in '<' have a fixed verdict; the others may go either way, and
            // are run just so the guard-page check can catch reads past the cut.
            if (! prefix.empty() && prefix.back() == '<')
            {
                EXPECT_FALSE (accepted) << prefix;
            }
        }
    }
}

TEST (PresetTextValidator, AllocatesNothing)
{
    // The text is built before the counter exists, so only allocations made inside the check
    // itself are counted.
    const auto text = savedPresetText() + repeat ("<a b='c'><!-- x --><![CDATA[y]]></a>", 1000);

    testalloc::ScopedAllocationCounter allocations;
    EXPECT_TRUE (isSafePresetXml (text.data(), text.size()));
    EXPECT_EQ (allocations.count(), 0);
}

// JUCE's parser takes everything up to the next ';' after a '&' as an entity name, so a bare '&'
// in a value hides the end tags that follow it from the parser while this scan still counts
// them. Without the reference rule this text would pass with a counted depth of 1 and parse
// 71 levels deep (and, repeated to the tag limit, exhaust the stack).
TEST (PresetTextValidator, RefusesAmpersandsThatHideTagsFromTheParser)
{
    const auto text = "<r>" + repeat ("<a v=\"&\"></a>;\">", 70) + repeat ("</a>", 70) + "</r>";

    const auto parsed = juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    ASSERT_NE (parsed, nullptr);
    // A depth over 64 shows the parser nested the elements that the validator has to count.
    EXPECT_GT (elementDepth (*parsed), 64);

    EXPECT_FALSE (validate (text));
}

// JUCE's parser decodes UTF-8 without checking it. The overlong form C0 BC decodes to '<', so
// without the UTF-8 rule this text passes as plain text while the parser reads a document type
// declaration and expands the entity it defines.
TEST (PresetTextValidator, RefusesIllFormedUtf8ThatTheParserReadsAsMarkup)
{
    const std::string text = "\xc0\xbc!DOCTYPE a [\xc0\xbc!ENTITY e \"expanded\">]><a v=\"&e;\"/>";

    const auto parsed = juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    ASSERT_NE (parsed, nullptr);
    // The parsed attribute holding the entity's replacement text confirms the parser took those
    // bytes as markup.
    EXPECT_EQ (parsed->getStringAttribute ("v"), "expanded");

    EXPECT_FALSE (validate (text));
}
