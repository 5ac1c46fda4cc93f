#pragma once

#include <cstdint>

// Screens the text of a user preset file before it reaches JUCE's XML parser. One forward pass
// accepts only a small, strict subset of XML and rejects everything else:
// - at most 1 MiB, nesting depth 64, 65536 start and empty-element tags, 256 attributes per tag
//   and 65536 bytes per attribute value;
// - no document type, entity or element declarations ("<!" opens only a comment or CDATA);
// - processing instructions (the XML declaration among them) only before the first element;
// - attribute values quoted, without '<' or '>';
// - every '&' in text or in a value starts a reference such as "&amp;" or "&#38;";
// - the whole text is well-formed UTF-8 (no stray, truncated or overlong sequences, surrogates or
//   code points beyond U+10FFFF), so the parser, which decodes UTF-8 unchecked, sees the same
//   markup as this scan.
// Well-formedness beyond that (matching end tags, a single root) is left to the parser.
//
// Reads only text[0] .. text[length - 1]: no terminator is needed or read. Allocates nothing and
// keeps no state, so it may run on any thread. A null pointer or a length of 0 is accepted (an
// empty text).
bool isSafePresetXml (const char* text, std::uint64_t length) noexcept;
