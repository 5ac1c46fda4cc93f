#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "WindowRepaintLog.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <cmath>
#include <vector>

// The editor as a window system sees it: only the areas that the editor and its children ask to
// repaint are painted again, into a picture kept between ticks. Whatever a tick or a layout
// change forgets to ask for shows as a stale or black area when that picture is compared with a
// window opened afresh in the same state, or with a full paint of the same editor.
namespace
{
struct WindowState
{
    int scale;
    bool compact;
    int channels;
};

juce::String describe (const WindowState& s)
{
    return juce::String (s.scale) + " % " + (s.compact ? "compact" : "full") + " "
           + (s.channels == 1 ? "mono" : "stereo");
}

// One editor tick with the displays' own timer steps, each repainting what it reports changed.
void tickWindow (EditorRig& rig, int times = 1)
{
    for (int i = 0; i < times; ++i)
    {
        rig.tick();

        auto& eq = rig.page().eqCurve;
        if (eq.refresh())
            eq.repaint (eq.getAreaToRepaint());

        auto& history = rig.page().grHistoryDisplay;
        if (history.refresh())
            history.repaint (history.getAreaToRepaint());
    }
}

// An editor rig whose sine carries on from one call to the next, from phase 0 in each rig: what a
// test plays depends on that test alone.
struct ToneRig : EditorRig
{
    using EditorRig::EditorRig;

    void playTone (float amplitude, int blocks, double hz = 1000.0)
    {
        const auto channels = harness.processor.getTotalNumInputChannels();
        std::vector<float> signal (512 * static_cast<size_t> (blocks));

        for (auto& sample : signal)
        {
            sample = amplitude * static_cast<float> (std::sin (tonePhase));
            tonePhase += juce::MathConstants<double>::twoPi * hz / 48000.0;
        }

        harness.runSame (signal, channels, 512);
    }

    double tonePhase = 0.0;
};

void setChannels (EditorRig& rig, int channels)
{
    rig.meters().numChannels.store (channels);
}

struct Difference
{
    int pixels = 0;
    int largest = 0;
    juce::Rectangle<int> where;
};

// Pixels whose largest channel difference exceeds `tolerance`.
Difference compare (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    Difference d;

    if (a.getBounds() != b.getBounds())
    {
        d.pixels = -1;
        return d;
    }

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto distance = colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y));

            if (distance > tolerance)
            {
                ++d.pixels;
                d.largest = std::max (d.largest, distance);
                d.where = d.where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.where.getUnion ({ x, y, 1, 1 });
            }
        }

    return d;
}

// An editor in `state` with silence played long enough for every meter and needle to settle.
juce::Image freshWindow (const WindowState& state)
{
    ToneRig rig (state.channels, state.scale, state.compact);
    setChannels (rig, state.channels);
    rig.playTone (0.0f, 2);
    tickWindow (rig, 90);
    return renderComponent (*rig.editor);
}

struct LayoutChange
{
    WindowState from, to;
};

class EditorLayoutChange : public ::testing::TestWithParam<LayoutChange>
{
};

TEST_P (EditorLayoutChange, LeavesTheWindowAsAWindowOpenedInTheNewState)
{
    const auto [from, to] = GetParam();
    SCOPED_TRACE ((describe (from) + " to " + describe (to)).toStdString());

    ToneRig rig (from.channels, from.scale, from.compact);
    setChannels (rig, from.channels);
    rig.playTone (0.0f, 2);
    auto& log = WindowRepaintLog::attachTo (*rig.editor);
    tickWindow (rig, 30);
    log.update();

    // The change arrives as it does in use: the channel count from the processor through the
    // meter state on the next tick, scale and layout from the toolbar's callbacks.
    setChannels (rig, to.channels);
    rig.editor->setCompact (to.compact);
    rig.editor->setUiScale (to.scale);
    tickWindow (rig, 90);

    const auto incremental = log.update();
    const auto d = compare (incremental, freshWindow (to));
    EXPECT_EQ (d.pixels, 0) << "largest difference " << d.largest << " within " << d.where.toString();
}

INSTANTIATE_TEST_SUITE_P (Changes, EditorLayoutChange,
                          ::testing::Values (LayoutChange { { 150, true, 1 }, { 150, true, 2 } },
                                             LayoutChange { { 100, false, 1 }, { 100, false, 2 } },
                                             LayoutChange { { 200, false, 2 }, { 200, false, 1 } },
                                             LayoutChange { { 100, false, 2 }, { 150, false, 2 } },
                                             LayoutChange { { 200, true, 1 }, { 125, true, 1 } },
                                             LayoutChange { { 125, true, 2 }, { 125, false, 2 } },
                                             LayoutChange { { 175, false, 1 }, { 175, true, 2 } }),
                          [] (const auto& testInfo)
                          {
    return (describe (testInfo.param.from) + " to " + describe (testInfo.param.to))
        .retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyz ")
        .replace (" ", "_")
        .toStdString();
});

// With a signal that rises, holds and falls, the picture built from the areas the ticks asked
// for equals a full paint of the same editor: nothing that moved was left out.
class EditorSignalTicks : public ::testing::TestWithParam<WindowState>
{
};

TEST_P (EditorSignalTicks, RepaintEverythingThatMoved)
{
    const auto state = GetParam();
    ToneRig rig (state.channels, state.scale, state.compact);
    rig.harness.set ("compOn", 1.0f);
    rig.harness.set ("compThresh", -30.0f);
    rig.harness.set ("bloomMode", 1.0f);
    rig.open();
    setChannels (rig, state.channels);

    auto& log = WindowRepaintLog::attachTo (*rig.editor);
    log.update();

    const float amplitudes[] = { 0.05f, 0.5f, 1.2f, 0.3f, 0.0f };

    for (const auto amplitude : amplitudes)
    {
        for (int i = 0; i < 12; ++i)
        {
            rig.playTone (amplitude, 3, 300.0 + 400.0 * amplitude);
            tickWindow (rig);
            log.update();
        }

        // Where a repaint's clip cuts through a path (the EQ curve across a spectrum's columns),
        // JUCE's edge tables round the cut pixel's coverage a level or two apart from a full
        // paint; anything left stale differs by far more.
        const auto d = compare (log.update(), renderComponent (*rig.editor), 2);
        EXPECT_EQ (d.pixels, 0) << "after amplitude " << amplitude << ": largest difference " << d.largest << " within "
                                << d.where.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (States, EditorSignalTicks,
                          ::testing::Values (WindowState { 100, false, 2 }, WindowState { 150, false, 1 },
                                             WindowState { 200, false, 2 }, WindowState { 150, true, 2 }),
                          [] (const auto& testInfo)
                          {
    return describe (testInfo.param)
        .retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyz ")
        .replace (" ", "_")
        .toStdString();
});

// Once silence has settled every meter, needle and display, ticking on asks for no repaint at
// all: an idle window costs no painting.
TEST (EditorRepaint, ASettledSilentWindowAsksForNoRepaint)
{
    for (const auto& state :
         { WindowState { 100, false, 2 }, WindowState { 150, false, 1 }, WindowState { 200, true, 2 } })
    {
        SCOPED_TRACE (describe (state).toStdString());
        ToneRig rig (state.channels, state.scale, state.compact);
        setChannels (rig, state.channels);
        rig.playTone (0.5f, 20);
        tickWindow (rig, 10);

        // Silence: the bars fall, the holds drop, the needles return and the history runs flat.
        rig.playTone (0.0f, 4);
        tickWindow (rig, 200);

        auto& log = WindowRepaintLog::attachTo (*rig.editor);
        log.update();
        tickWindow (rig, 60);
        EXPECT_TRUE (log.getDirty().isEmpty()) << log.getDirty().getBounds().toString();
    }
}

// The static layers are rendered once and then only copied, tick after tick; a new scale renders
// them once more.
TEST (EditorRepaint, CachedLayersAreRenderedOnceAcrossTicks)
{
    ToneRig rig (2, 100, false);
    setChannels (rig, 2);
    auto& page = rig.page();
    auto& log = WindowRepaintLog::attachTo (*rig.editor);

    rig.playTone (0.3f, 3);
    tickWindow (rig);
    log.update();

    const auto counts = [&]
    {
        return std::vector<int> { rig.editor->getBackdropLayer().getRenderCount(),
                                  page.inputMeter.getStaticLayer().getRenderCount(),
                                  page.eqCurve.getGridLayer().getRenderCount(), page.eqCurve.getCurveShapeCount(),
                                  page.grHistoryDisplay.getStaticLayer().getRenderCount() };
    };

    EXPECT_EQ (counts(), std::vector<int> ({ 1, 1, 1, 1, 1 }));

    for (int i = 0; i < 40; ++i)
    {
        rig.playTone (0.1f + 0.02f * (float) i, 3);
        tickWindow (rig);
        log.update();
    }

    EXPECT_EQ (counts(), std::vector<int> ({ 1, 1, 1, 1, 1 }));

    rig.editor->setUiScale (150);
    tickWindow (rig);
    log.update();
    EXPECT_EQ (counts(), std::vector<int> ({ 2, 2, 2, 1, 2 })) << "the curve's shapes are in the display's own units";
}

// In the compact layout the EQ display is hidden: its timer steps run no transform, however much
// signal the rings hold, and the transforms start again when it shows.
TEST (EditorRepaint, AHiddenDisplayRunsNoTransform)
{
    ToneRig rig (2, 100, true);
    setChannels (rig, 2);
    auto& eq = rig.page().eqCurve;

    for (int i = 0; i < 20; ++i)
    {
        rig.playTone (0.5f, 3);
        tickWindow (rig);
    }

    EXPECT_EQ (eq.getTransformCount(), 0);

    rig.editor->setCompact (false);
    rig.playTone (0.5f, 3);
    tickWindow (rig);
    EXPECT_GT (eq.getTransformCount(), 0);
}
} // namespace
