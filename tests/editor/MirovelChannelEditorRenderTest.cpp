/*
 * Renders the whole editor with the software renderer for three fixed shots, each a scale, layout,
 * channel count and parameter settings, once after silence and once after a 220 Hz sine, and saves
 * the playing picture to disk. The runSine and settle helpers feed the processor and step the
 * editor's and displays' timers between renders, so the pictures show a running signal. Each
 * playing render is checked for its window size and for enough colours and brightness spread in
 * the header, knobs, VU windows and, in the full layout, the EQ, history and meters. The meters
 * and VU needles must also differ between the silent and playing pictures.
 */
#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "editor/EditorRenders.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <cmath>
#include <set>
#include <vector>

// The whole window rendered as the software renderer draws it, at three scales and layouts, with
// a sine running through the processor. The images are kept in "editor-renders" under the test's
// working directory (the build's tests folder) for a person to look at.
namespace
{
struct Setting
{
    const char* id;
    float value;
};

struct Shot
{
    const char* name;
    int scale;
    bool compact;
    int channels;
    std::vector<Setting> settings; // applied before the window opens, so no knob shows its value
};

// The shots cover 100, 150 and 200 %, full and compact, mono and stereo; each name is the saved
// file's name and, with hyphens turned to underscores, the test's name.
const Shot shots[] = {
    { "editor-100-full-mono", 100, false, 1, { { "compOn", 1.0f }, { "compThresh", -30.0f } } },
    { "editor-150-compact-stereo",
      150,
      true,
      2,
      { { "compOn", 1.0f },
        { "compThresh", -30.0f },
        { "bloomMode", 1.0f },
        { "bloomEngine", 1.0f },
        { "vuSource", 1.0f },
        { "stWidth", 130.0f },
        { "polarity", 1.0f } } },
    { "editor-200-full-stereo",
      200,
      false,
      2,
      { { "compOn", 1.0f },
        { "compThresh", -24.0f },
        { "compLink", 1.0f },
        { "hpfFreq", 80.0f },
        { "lfGain", 4.0f },
        { "mfGain", -3.0f },
        { "hfGain", 5.0f },
        { "hfFreqHi", 1.0f },
        { "bloomMode", 2.0f },
        { "analogChannel", 12.0f } } },
};

void runSine (EditorRig& rig, float amplitude, int blocks)
{
    const auto channels = rig.harness.processor.getTotalNumInputChannels();
    std::vector<float> signal (512 * (size_t) blocks);

    // The phase comes from the index alone, so every call starts the sine again at zero; at 48 kHz
    // one 220 Hz cycle is about 218 samples.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f);

    rig.harness.runSame (signal, channels, 512);
}

void settle (EditorRig& rig, float amplitude)
{
    // Processing between ticks, as a host runs audio while the window is open; the displays'
    // own timers are stepped along with the editor's.
    for (int i = 0; i < 30; ++i)
    {
        // Three 512-sample blocks per tick, so thirty ticks run 46080 samples, under a second of
        // audio.
        runSine (rig, amplitude, 3);
        rig.tick();
        rig.page().eqCurve.refresh();
        rig.page().grHistoryDisplay.refresh();
    }
}

// How much is drawn in an area: the number of distinct colours and the brightness spread.
struct Variety
{
    size_t colours = 0;
    float spread = 0.0f;
};

Variety varietyOf (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    // lo starts at 1 and hi at 0 so the first pixel sets both; an area with no pixels reports a
    // spread of 0 rather than -1.
    float lo = 1.0f, hi = 0.0f;
    // Clipping to the image keeps getPixelAt inside it when a component reaches past the render.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            colours.insert (c.getARGB());
            lo = std::min (lo, c.getBrightness());
            hi = std::max (hi, c.getBrightness());
        }

    return { colours.size(), colours.empty() ? 0.0f : hi - lo };
}

juce::Rectangle<int> inWindow (MirovelChannelEditor& editor, juce::Component& component)
{
    // getLocalArea follows the editor's scale transform, so the design-unit bounds come out in the
    // rendered image's pixels.
    return editor.getLocalArea (&component, component.getLocalBounds());
}

void expectDrawn (const juce::Image& image, juce::Rectangle<int> area, const char* what)
{
    const auto v = varietyOf (image, area);
    // An area counts as drawn with at least 12 distinct ARGB values and a brightness spread above
    // 0.2.
    EXPECT_GE (v.colours, 12u) << what << " " << area.toString();
    EXPECT_GT (v.spread, 0.2f) << what << " " << area.toString();
}

class EditorRender : public ::testing::TestWithParam<Shot>
{
};

TEST_P (EditorRender, EveryPartOfTheWindowIsDrawnAndTheMetersMove)
{
    const auto shot = GetParam();
    EditorRig rig (shot.channels, shot.scale, shot.compact);

    for (const auto& setting : shot.settings)
        rig.harness.set (setting.id, setting.value);

    rig.open();
    auto& editor = *rig.editor;
    auto& page = rig.page();

    settle (rig, 0.0f);
    const auto silent = renderComponent (editor);

    settle (rig, 0.18f); // about -18 dBFS RMS: the VU near 0 at its default calibration
    const auto playing = renderComponent (editor);
    saveEditorRender (playing, shot.name);

    const auto s = (float) shot.scale / 100.0f;
    // At 150 % compact: 1524 × 1.5 = 2286 wide and 404 × 1.5 = 606 high.
    EXPECT_EQ (playing.getWidth(), juce::roundToInt (1524 * s));
    EXPECT_EQ (playing.getHeight(), juce::roundToInt ((shot.compact ? 404 : 680) * s));

    // The header's design rectangle scaled and rounded, e.g. 0, 0, 2286, 102 at 150 %.
    expectDrawn (
        playing,
        juce::Rectangle<float> (0, 0, 1524, 68).transformedBy (juce::AffineTransform::scale (s)).toNearestInt(),
        "header");

    for (auto* knob : { page.inputGain.get(), page.hpfFreq.get(), page.mfGain.get(), page.compRelease.get(),
                        page.bloomAmount.get(), page.outputGain.get() })
        expectDrawn (playing, inWindow (editor, *knob), knob->paramID.toRawUTF8());

    for (auto* layer : page.vuMeter->getVisibleLayers())
        expectDrawn (playing, inWindow (editor, *layer), "VU window");

    EXPECT_EQ (page.vuMeter->getVisibleLayers().size(), shot.channels);

    if (shot.compact)
    {
        EXPECT_FALSE (page.eqCurve.isVisible());
        EXPECT_FALSE (page.inputMeter.isVisible());
    }
    else
    {
        expectDrawn (playing, inWindow (editor, page.eqCurve), "EQ well");
        expectDrawn (playing, inWindow (editor, page.grHistoryDisplay), "GR history");

        for (auto* meter :
             std::initializer_list<juce::Component*> { &page.inputMeter, &page.reductionMeter, &page.outputMeter })
        {
            const auto area = inWindow (editor, *meter);
            expectDrawn (playing, area, "meter");
            // The silent render must still show something in the meter, so a difference below
            // comes from the signal, not from an empty area.
            EXPECT_GT (varietyOf (silent, area).colours, 0u);

            int differing = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    differing += silent.getPixelAt (x, y) != playing.getPixelAt (x, y) ? 1 : 0;

            // At least a twentieth of the meter's pixels must change, e.g. more than 200 for a 20
            // × 200 meter.
            EXPECT_GT (differing, area.getWidth() * area.getHeight() / 20) << "meter unchanged by the sine";
        }
    }

    // The VU needles moved between silence and the sine.
    int vuDiffering = 0;

    for (auto* layer : page.vuMeter->getVisibleLayers())
    {
        const auto area = inWindow (editor, *layer);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                vuDiffering += silent.getPixelAt (x, y) != playing.getPixelAt (x, y) ? 1 : 0;
    }

    // Summed over all visible VU windows, so in stereo a needle that moved in either window
    // counts.
    EXPECT_GT (vuDiffering, 50);
}

INSTANTIATE_TEST_SUITE_P (Shots, EditorRender, ::testing::ValuesIn (shots),
                          [] (const auto& testInfo)
                          { return juce::String (testInfo.param.name).replace ("-", "_").toStdString(); });
} // namespace
