#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The VU faces: cream printed scales, 626 px wide, opaque. The needle pivots below the face at
// (313, 1.22 H); the scale runs from -20 at -52 degrees to +3 at +52 degrees (0 up, clockwise),
// red above 0. The top-left and bottom-left corners stay clear for the texts drawn at run time.
// The unlit faces are the lit ones with the lamp off.
namespace artgen
{
enum class VuFaceLayout
{
    mono,   // 626 x 301
    stereo, // 626 x 295
};

constexpr int vuFaceWidth = 626;
constexpr float vuScaleRadius = 297.0f; // inner edge of the printed arc; the needle's tip reaches it

// The printed marks in dB, left to right.
constexpr std::array<float, 12> vuMarksDb { -20.0f, -10.0f, -7.0f, -5.0f, -4.0f, -3.0f,
                                            -2.0f,  -1.0f,  0.0f,  1.0f,  2.0f,  3.0f };

juce::Point<int> vuFaceSize (VuFaceLayout layout) noexcept;
juce::Point<float> vuPivot (VuFaceLayout layout) noexcept;

// The needle angle (radians, 0 up, clockwise) of a level in dB on this scale: deflection linear
// in amplitude, -20 dB at -52 degrees, +3 dB at +52 degrees.
float vuAngleForDb (float db) noexcept;

// One printed shape of the main scale: its outline in face pixels and its ink.
struct VuPrintedShape
{
    juce::Path outline;
    juce::Colour ink;
};

// The main scale as printed, shape by shape: the lines (red band, arc and every tick), then one
// numeral per entry of vuMarksDb in that order, then the two signs ("-" left, "+" right). Each
// numeral sits on its mark's angle just far enough out to keep clear of every line.
struct VuScalePrint
{
    std::vector<VuPrintedShape> lines;
    std::vector<VuPrintedShape> numerals;
    std::vector<VuPrintedShape> signs;
};

VuScalePrint makeVuScalePrint (VuFaceLayout layout);

juce::Image renderVuFace (VuFaceLayout layout, bool lit);
} // namespace artgen
