#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The hold-back that keeps animated drawing from repainting for moves nobody can see: a drawn
// value (a needle's angle, a spectrum column's height) stays where it was last drawn until it has
// moved at least a quarter of a device pixel from there, so the small steps of a steady signal
// add up until they show instead of each costing a repaint. A step onto the value's rest (a
// display's floor, a needle's target) is always taken, however small: a value at rest no longer
// moves, so a position held short of it would stay drawn for good.
class VisibleStep
{
public:
    static constexpr float minDevicePixels = 0.25f;

    // For a value that moves its drawing by `devicePixelsPerUnit` device pixels per unit.
    explicit VisibleStep (float devicePixelsPerUnit) noexcept;

    // For a value drawn in `component`, `logicalPixelsPerUnit` of its logical pixels per unit, at
    // the component's current scale to the device (1 when that scale is unusable).
    static VisibleStep forComponent (const juce::Component* component, float logicalPixelsPerUnit = 1.0f);

    // Whether a value drawn at `shown` is drawn at `next` now: when they differ and `next` is at
    // rest or lies a quarter of a device pixel or more away. A NaN `next` is never taken; a NaN
    // `shown` always gives way, so the drawing never sticks on a broken value.
    bool isTaken (float shown, float next, bool nextIsAtRest) const noexcept;

    // Moves `shown` to `next` when the step is taken; returns whether it was.
    bool take (float& shown, float next, bool nextIsAtRest) const noexcept;

private:
    float devicePixelsPerUnit;
};
