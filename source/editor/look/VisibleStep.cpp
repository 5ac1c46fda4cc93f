#include "editor/look/VisibleStep.h"

#include <cmath>

VisibleStep::VisibleStep (float pixelsPerUnit) noexcept : devicePixelsPerUnit (pixelsPerUnit) {}

VisibleStep VisibleStep::forComponent (const juce::Component* component, float logicalPixelsPerUnit)
{
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (component);
    const auto usableScale = std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
    return VisibleStep (logicalPixelsPerUnit * usableScale);
}

bool VisibleStep::isTaken (float shown, float next, bool nextIsAtRest) const noexcept
{
    // A NaN has no place to be drawn at: the drawing stays where it is.
    if (next == shown || std::isnan (next))
        return false;

    // "Not below" rather than "at least", so that a move from a NaN or to an infinity is taken.
    return nextIsAtRest || ! (std::abs (next - shown) * devicePixelsPerUnit < minDevicePixels);
}

bool VisibleStep::take (float& shown, float next, bool nextIsAtRest) const noexcept
{
    if (! isTaken (shown, next, nextIsAtRest))
        return false;

    shown = next;
    return true;
}
