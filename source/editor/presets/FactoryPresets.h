#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One stored setting of a preset: a parameter ID and the plain value in the parameter's own units
// (dB, Hz, ms, %, 0 or 1 for switches, the index for choices).
struct PresetParamValue
{
    const char* paramID; // one of the ParamIds strings, static storage
    float value;
};

// A factory preset lists only what differs from the defaults; the toolbar returns every other
// parameter (except the session parameters) to its default before it sets these values, in order.
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<PresetParamValue> values;
};

// The 31 factory presets in menu order; a preset's position is its factory index. Built on each
// call, never cached or written.
std::vector<FactoryPreset> buildFactoryPresets();
