#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

// One step of JUCE's message loop on Linux. This build has no modal loops (JUCE's public
// runDispatchLoopUntil needs them), so a test that needs posted messages delivered drives the
// queue itself through the function JUCE's own loop calls: JUCE 7 declares it in juce, JUCE 8 in
// juce::detail. The one place that names it.
namespace juce
{
#if JUCE_MAJOR_VERSION >= 8
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace MessageQueue
{
// Delivers one waiting message; when none waits, returns false at once if asked to, else waits
// for one.
inline bool dispatchNext (bool returnIfNoPendingMessages)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#else
    return juce::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#endif
}
} // namespace MessageQueue

// Delivers every message waiting on the message thread's queue (asynchronous callbacks, modal
// results, posted commands).
inline void deliverPendingMessages()
{
    while (MessageQueue::dispatchNext (true))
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

        if (! MessageQueue::dispatchNext (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
