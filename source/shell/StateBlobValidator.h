#pragma once

#include <cstddef>
#include <cstdint>

// Checks a session-state blob before any of it is parsed. The blob is the parameter tree in
// JUCE's ValueTree binary format; the walk reads exactly the bytes that
// juce::ValueTree::readFromStream would read, under fixed limits, without building anything and
// without handing a byte to JUCE's readers (whose array and binary handling trusts the counts it
// reads). Every count, length and nesting level is bounded by the bytes that remain.
namespace StateLimits
{
inline constexpr std::uint64_t maxBlobBytes = 1048576;
inline constexpr int maxDepth = 64;              // levels of nodes, the root being level 1
inline constexpr int maxNodes = 4096;            // nodes in the whole tree
inline constexpr int maxCount = 4096;            // properties or children of one node
inline constexpr int maxTotalProperties = 16384; // properties in the whole tree
inline constexpr int maxNameBytes = 256;         // bytes of a node type or property name
inline constexpr int maxArrayDepth = 8;          // nesting of array values inside one property
inline constexpr const char* rootType = "PARAMS";
} // namespace StateLimits

struct StateWalkResult
{
    bool accepted = false;
    std::size_t bytesConsumed = 0; // bytes the tree occupies; trailing bytes are not read
};

StateWalkResult walkStateBlob (const void* data, std::uint64_t size) noexcept;

bool validateStateBlob (const void* data, std::uint64_t size) noexcept;
