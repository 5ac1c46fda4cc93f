#pragma once

#include <juce_events/juce_events.h>

// One step of JUCE's message loop on Linux. This build has no modal loops, so a test that needs
// posted messages delivered drives the queue itself.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers every message waiting on the message thread's queue (asynchronous callbacks, modal
// results, posted commands).
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
