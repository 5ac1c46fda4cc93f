#include "editor/look/ScreenVisibility.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr juce::uint32 minimisedAnswerLifetimeMs = 500;

// Whether a window is minimised, asked of the window system at most twice a second per window: on
// Linux each question is a round trip to the X server that the message thread waits for, and a
// display asks on every 33 ms tick. A window restored from the dock shows its spectrum again
// within half a second.
bool isMinimisedRecently (juce::ComponentPeer& peer)
{
    struct Answer
    {
        const juce::ComponentPeer* peer;
        juce::uint32 askedAtMs;
        bool minimised;
    };

    static std::vector<Answer> answers;
    const auto now = juce::Time::getMillisecondCounter();
    const auto isStale = [now] (const Answer& a) { return now - a.askedAtMs >= minimisedAnswerLifetimeMs; };

    for (const auto& a : answers)
        if (a.peer == &peer && ! isStale (a))
            return a.minimised;

    // Windows that went or were not asked about lately leave their answers behind here.
    answers.erase (std::remove_if (answers.begin(), answers.end(),
                                   [&] (const Answer& a) { return a.peer == &peer || isStale (a); }),
                   answers.end());
    answers.push_back ({ &peer, now, peer.isMinimised() });
    return answers.back().minimised;
}
} // namespace

bool isShownOnScreen (const juce::Component& component)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return false;

    const juce::Component* top = &component;

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        top = c;
    }

    if (auto* peer = top->getPeer())
        if (isMinimisedRecently (*peer))
            return false;

    if (top == &component)
        return true;

    const auto inWindow = top->getLocalArea (&component, component.getLocalBounds());
    return inWindow.intersects (top->getLocalBounds());
}
