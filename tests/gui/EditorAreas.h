#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the parts of the plug-in's window sit, in design pixels: the window is 1524 wide before
// scaling, with a 68 px header above the channel page. The compact page drops the display row and
// moves the control row up by 276 px.
namespace EditorAreas
{
constexpr int designWidth = 1524;
constexpr int fullHeight = 680;
constexpr int compactHeight = 404;

struct Area
{
    juce::String name;
    juce::Rectangle<int> bounds;
};

inline juce::Rectangle<int> header()
{
    return { 0, 0, designWidth, 68 };
}

// The display row's window: EQ curve, gain-reduction history and the three bar meters.
inline juce::Rectangle<int> displayRow()
{
    return { 148, 110, 1226, 252 };
}
inline juce::Rectangle<int> eqWell()
{
    return { 148, 110, 589, 252 };
}
inline juce::Rectangle<int> inputMeter()
{
    return { 1107, 110, 86, 252 };
}
inline juce::Rectangle<int> reductionMeter()
{
    return { 1197, 110, 86, 252 };
}
inline juce::Rectangle<int> outputMeter()
{
    return { 1287, 110, 87, 252 };
}

inline int controlRowShift (bool compact)
{
    return compact ? -276 : 0;
}

inline juce::Rectangle<int> vuWindow (bool compact, bool stereo)
{
    const auto bounds = stereo ? juce::Rectangle<int> (886, 424, 187, 200) : juce::Rectangle<int> (886, 474, 187, 100);
    return bounds.translated (0, controlRowShift (compact));
}

struct Knob
{
    const char* name;
    int x, y;
};

inline std::vector<Area> knobAreas (const std::vector<Knob>& placed, bool compact)
{
    std::vector<Area> areas;
    for (const auto& knob : placed)
        areas.push_back ({ juce::String (knob.name) + " knob",
                           juce::Rectangle<int> (knob.x, knob.y + controlRowShift (compact), 86, 86) });
    return areas;
}

// The caption strip along a knob's bottom edge, where its value shows for a moment after a change.
inline juce::Rectangle<int> captionOf (juce::Rectangle<int> knob)
{
    return knob.withTop (knob.getBottom() - 15);
}

// The width and mono-maker knobs, shown only while the instance runs in stereo.
inline std::vector<Area> stereoOnlyKnobs (bool compact)
{
    return knobAreas ({ { "width", 1089, 527 }, { "mono maker", 1187, 527 } }, compact);
}

inline std::vector<Area> knobs (bool compact, bool stereo)
{
    auto areas = knobAreas ({ { "input trim", 156, 443 },
                              { "HPF", 252, 443 },
                              { "LPF", 252, 527 },
                              { "LF gain", 346, 443 },
                              { "mid gain", 444, 443 },
                              { "mid freq", 444, 527 },
                              { "HF gain", 542, 443 },
                              { "threshold", 660, 443 },
                              { "release", 771, 443 },
                              { "makeup", 660, 527 },
                              { "SC HPF", 771, 527 },
                              { "Bloom amount", 1138, 443 },
                              { "output trim", 1288, 443 } },
                            compact);

    if (stereo)
        for (auto& knob : stereoOnlyKnobs (compact))
            areas.push_back (std::move (knob));

    return areas;
}

// Everything a shot must show drawn: the header, the display row's parts in full mode, the VU
// window and every knob.
inline std::vector<Area> drawnParts (bool compact, bool stereo)
{
    std::vector<Area> areas { { "header", header() } };

    if (! compact)
    {
        areas.push_back ({ "EQ well", eqWell() });
        areas.push_back ({ "IN meter", inputMeter() });
        areas.push_back ({ "GR meter", reductionMeter() });
        areas.push_back ({ "OUT meter", outputMeter() });
    }

    areas.push_back ({ "VU window", vuWindow (compact, stereo) });

    for (auto& knob : knobs (compact, stereo))
        areas.push_back (std::move (knob));

    return areas;
}

// A design-pixel area in the pixels of a window drawn at `scale` whose top left is `origin`.
inline juce::Rectangle<int> toPixels (juce::Rectangle<int> design, float scale, juce::Point<int> origin = {})
{
    return (design.toFloat() * scale).getSmallestIntegerContainer().translated (origin.x, origin.y);
}
} // namespace EditorAreas
