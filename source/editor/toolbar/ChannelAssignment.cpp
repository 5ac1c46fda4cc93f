/*
 * Implements the channel rules declared in the header and defines the process-wide AUTO counter
 * that every toolbar draws from.
 */
#include "editor/toolbar/ChannelAssignment.h"

std::atomic<std::uint32_t> nextAutoChannel { 0 };

namespace ChannelAssignment
{
int highestChannel (bool stereo) noexcept
{
    return stereo ? channelCount - 1 : channelCount;
}

int clampChannel (int n, bool stereo) noexcept
{
    if (n < lowestChannel)
        return lowestChannel;

    return juce::jmin (n, highestChannel (stereo));
}

juce::String labelText (int n, bool stereo)
{
    if (stereo)
        return "L" + juce::String (n) + " R" + juce::String (juce::jmin (n + 1, channelCount));

    return "CH " + juce::String (n);
}

int takeAutoChannel() noexcept
{
    const auto previous = nextAutoChannel.fetch_add (1u);
    // fetch_add returns the count before this call, so counts 0, 71 and 72 hand out channels 1, 72
    // and 1.
    return static_cast<int> (previous % static_cast<std::uint32_t> (channelCount)) + 1;
}
} // namespace ChannelAssignment
