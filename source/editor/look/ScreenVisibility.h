#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether anything of the component can reach the screen: it and every parent are visible, it
// has an area, its window is not minimised (as the window system said within the last half
// second) and some of it lies inside its window. A display that is not shown skips the work that
// only feeds its picture.
bool isShownOnScreen (const juce::Component& component);
