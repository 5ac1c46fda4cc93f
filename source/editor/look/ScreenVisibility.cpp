#include "editor/look/ScreenVisibility.h"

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
        if (peer->isMinimised())
            return false;

    if (top == &component)
        return true;

    const auto inWindow = top->getLocalArea (&component, component.getLocalBounds());
    return inWindow.intersects (top->getLocalBounds());
}
