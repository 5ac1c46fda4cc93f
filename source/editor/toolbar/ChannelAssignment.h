#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The rules by which the toolbar assigns the instance's analog channel (the "analogChannel"
// parameter, 1 to 72). A stereo instance occupies two neighbouring channels, n and n + 1, so its
// highest assignable channel is 71.
namespace ChannelAssignment
{
constexpr int lowestChannel = 1;
constexpr int channelCount = 72;

// 71 for a stereo instance, 72 for a mono one.
int highestChannel (bool stereo) noexcept;

// n held within 1 .. highestChannel (stereo); no wrap-around.
int clampChannel (int n, bool stereo) noexcept;

// "CH n" for a mono instance; "Ln Rm" for a stereo one, with m = n + 1 but never above 72 (host
// automation can leave 72 on a stereo instance, and there is no channel 73 to name).
juce::String labelText (int n, bool stereo);

// The next channel that AUTO hands out: 1, 2, ..., 72, 1, ... across every instance in the
// process, drawn with one atomic increment of nextAutoChannel.
int takeAutoChannel() noexcept;
} // namespace ChannelAssignment

// Process-wide AUTO counter, zero when the library loads. Shared by every toolbar in the process;
// tests reset it by storing 0.
extern std::atomic<std::uint32_t> nextAutoChannel;
