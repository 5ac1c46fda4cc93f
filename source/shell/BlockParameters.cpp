/*
 * Looks up each sound-shaping parameter's raw atomic once, then reads them all once per block.
 * Both are generated from the row list in ParameterList.h by one X-macro, so handles and fields
 * stay in step. Each row kind has its own reading rule: floats are read raw or truncated, bools
 * are true above one half, choices are rounded to an index. The rules use relaxed loads, so the
 * fields are not read as one consistent set.
 */
#include "shell/BlockParameters.h"

#include "shell/ParameterIds.h"

#include <algorithm>

namespace
{
std::atomic<float>* handle (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    // A missing ID trips this assertion in debug builds; release builds keep whatever the tree
    // returned.
    jassert (value != nullptr);
    return value;
}

float valueOf (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed);
}

// The reading rules, one per kind and "read as" type of ParameterList.h.
template <typename ReadAs>
ReadAs readFloat (const std::atomic<float>* raw) noexcept;

template <>
float readFloat<float> (const std::atomic<float>* raw) noexcept
{
    return valueOf (raw);
}

// A whole number: the value truncated toward zero.
template <>
int readFloat<int> (const std::atomic<float>* raw) noexcept
{
    // Truncation toward zero: 2.9 reads 2, and -1.7 reads -1.
    return static_cast<int> (valueOf (raw));
}

bool readBool (const std::atomic<float>* raw) noexcept
{
    // Strictly above one half, so exactly 0.5 reads false.
    return valueOf (raw) > 0.5f;
}

template <typename ReadAs>
ReadAs readChoice (const std::atomic<float>* raw) noexcept;

// A choice's index: its value plus 0.5, truncated toward zero.
template <>
int readChoice<int> (const std::atomic<float>* raw) noexcept
{
    // Rounds non-negative values to the nearest index: 1.5 reads 2, and 1.49 reads 1.
    return static_cast<int> (valueOf (raw) + 0.5f);
}

// A two-entry choice: true at its second entry.
template <>
bool readChoice<bool> (const std::atomic<float>* raw) noexcept
{
    return readBool (raw);
}
} // namespace

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& tree)
{
#define MIROVEL_LOOK_UP(id, ...) id = handle (tree, ParamIds::id);
    // Expands to one lookup per float, bool and choice row; the skipped rows get no handle.
    MIROVEL_TREE_PARAMETERS (MIROVEL_LOOK_UP, MIROVEL_LOOK_UP, MIROVEL_LOOK_UP, MIROVEL_PARAMETER_SKIPPED)
#undef MIROVEL_LOOK_UP
}

BlockParameters BlockParameters::read (const ParameterHandles& h) noexcept
{
    BlockParameters p {};

#define MIROVEL_READ_FLOAT(id, name, minimum, maximum, interval, skew, defaultValue, valueText, readAs)                \
 p.id = readFloat<readAs> (h.id);
#define MIROVEL_READ_BOOL(id, name, defaultValue) p.id = readBool (h.id);
#define MIROVEL_READ_CHOICE(id, name, automation, readAs, ...) p.id = readChoice<readAs> (h.id);
    MIROVEL_TREE_PARAMETERS (MIROVEL_READ_FLOAT, MIROVEL_READ_BOOL, MIROVEL_READ_CHOICE, MIROVEL_PARAMETER_SKIPPED)
#undef MIROVEL_READ_FLOAT
#undef MIROVEL_READ_BOOL
#undef MIROVEL_READ_CHOICE

    return p;
}

int oversamplingIndexFor (int osRealtimeIndex, int osOfflineIndex, bool nonRealtime) noexcept
{
    // Offline choice 0 falls back to the realtime index, and any other offline choice is shifted
    // down by one. So offline choice 3 in a render runs index 2, and out-of-range values are
    // clamped to 0..3.
    const auto index = nonRealtime && osOfflineIndex != 0 ? osOfflineIndex - 1 : osRealtimeIndex;
    return std::clamp (index, 0, 3);
}
