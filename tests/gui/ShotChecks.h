#pragma once

#include <gtest/gtest.h>

#include "EditorAreas.h"
#include "PixelStats.h"

// What every screenshot of the plug-in's window must show, in the pixels of a window drawn at
// `scale` whose top left is `origin` in the shot.
namespace ShotChecks
{
// Plain panel, the header's empty corner or a window that never painted give fewer than 20
// distinct colours and a brightness spread under 1; the drawn parts give hundreds of colours and
// a spread above 13 (the gain-reduction meter at rest is the lowest).
constexpr int drawnColours = 64;
constexpr float drawnSpread = 8.0f;

// The display row's dark well (the window fill behind the EQ curve, history and meters) covers
// about three quarters of the row in full mode; in compact mode it is nowhere on the page.
const juce::Colour wellColour { 0xff0a0c0f };
constexpr int wellTolerance = 4;
constexpr float wellPresent = 0.5f;
constexpr float wellAbsent = 0.02f;

inline void expectDrawn (const juce::Image& shot, const std::vector<EditorAreas::Area>& parts, float scale,
                         juce::Point<int> origin = {})
{
    for (const auto& part : parts)
    {
        const auto stats = measurePixels (shot, EditorAreas::toPixels (part.bounds, scale, origin));
        EXPECT_GE (stats.distinctColours, drawnColours) << part.name << " looks blank";
        EXPECT_GT (stats.lumaSpread, drawnSpread) << part.name << " looks blank";
    }
}

inline void expectPlain (const juce::Image& shot, const std::vector<EditorAreas::Area>& parts, float scale,
                         juce::Point<int> origin = {})
{
    for (const auto& part : parts)
        EXPECT_LT (measurePixels (shot, EditorAreas::toPixels (part.bounds, scale, origin)).distinctColours,
                   drawnColours)
            << part.name << " is drawn where plain panel belongs";
}

inline void expectDisplayRow (const juce::Image& shot, bool compact, float scale, juce::Point<int> origin = {})
{
    if (compact)
    {
        const juce::Rectangle<int> page { 0, EditorAreas::header().getBottom(), EditorAreas::designWidth,
                                          EditorAreas::compactHeight - EditorAreas::header().getBottom() };
        EXPECT_LT (shareOfColour (shot, EditorAreas::toPixels (page, scale, origin), wellColour, wellTolerance),
                   wellAbsent)
            << "the compact page shows the display row's well";
    }
    else
    {
        EXPECT_GT (shareOfColour (shot, EditorAreas::toPixels (EditorAreas::displayRow(), scale, origin), wellColour,
                                  wellTolerance),
                   wellPresent)
            << "the display row's well is missing";
    }
}
} // namespace ShotChecks
