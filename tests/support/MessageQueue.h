#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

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

// Runs the real message loop (timers and X events included) until `done` or the time is up;
// false when the time ran out first.
inline bool dispatchUntil (const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds (5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
