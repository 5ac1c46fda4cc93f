#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// True when everything the graphics context is about to paint for `painted` lies under the given
// layers (child components somewhere below `painted` that paint themselves opaquely over their
// bounds), so the caller may skip its own paint. Only answers true at whole physical pixel scales
// and only counts layers that are shown inside `painted` and whose edges fall on whole device
// pixels; any doubt answers false and the caller paints as usual.
bool isPaintCoveredByLayers (juce::Graphics& g, const juce::Component& painted,
                             const juce::Array<juce::Component*>& layers);
