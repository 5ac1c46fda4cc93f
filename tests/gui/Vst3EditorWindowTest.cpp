#include <gtest/gtest.h>

#include "EditorAreas.h"
#include "HostedVst3.h"
#include "PixelStats.h"
#include "Screenshots.h"
#include "ShotChecks.h"
#include "XScreen.h"

#include <malloc.h>

// The built VST3 in a host's window on a virtual screen. A JUCE-hosted VST3 editor is a foreign X
// window embedded in the host's, so what it drew is read back from the screen, not from a
// component snapshot.

namespace
{
const juce::Point<int> hostWindowPlace { 40, 40 };

struct Shot
{
    int scalePercent;
    bool compact;
    bool stereo;
    const char* name;
};

std::string shotName (const ::testing::TestParamInfo<Shot>& info)
{
    return juce::String (info.param.name).replaceCharacter ('-', '_').toStdString();
}

// Silence and a -6 dBFS sine must leave the meters visibly apart. Parts that did not change
// match to the bit; the VU needle's sweep changes about 5 % of its window, the bar meters about a
// third of theirs.
constexpr int changeTolerance = 16;
constexpr float vuMoved = 0.01f;
constexpr float barMoved = 0.1f;

void expectMoved (const juce::Image& silent, const juce::Image& sine, const juce::String& name,
                  juce::Rectangle<int> designArea, float scale, float minimumShare)
{
    EXPECT_GT (shareChanged (silent, sine, EditorAreas::toPixels (designArea, scale), changeTolerance), minimumShare)
        << name << " shows the same with silence and with a sine";
}
} // namespace

class Vst3EditorWindow : public ::testing::TestWithParam<Shot>
{
protected:
    // One instance stays loaded across the shots, as in a session with several instances: the
    // plug-in's images are then decoded for the first shot's editor only, not for every shot.
    static void SetUpTestSuite() { keptInstance = std::make_unique<HostedVst3>(); }
    static void TearDownTestSuite() { keptInstance.reset(); }

    static inline std::unique_ptr<HostedVst3> keptInstance;
};

TEST_P (Vst3EditorWindow, ShowsTheDesignedPageWithMetersThatFollowTheAudio)
{
    const auto& shot = GetParam();
    const auto scale = static_cast<float> (shot.scalePercent) / 100.0f;

    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";

    HostedVst3 host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.useLayout (shot.stereo));
    ASSERT_TRUE (host.restoreEditorSettings (shot.compact, shot.scalePercent));
    host.prepare();

    HostWindow window (host.plugin(), hostWindowPlace);
    ASSERT_TRUE (window.hasEditor());

    // The editor paints, and its 33 ms timer feeds the meters from what the blocks measured.
    host.runAudioAndMessages (0.0f, 0.7);
    const auto area = window.getEditorScreenBounds();
    ASSERT_EQ (area.getPosition(), hostWindowPlace);
    const auto silent = screen.capture (area);
    saveScreenshot (silent, juce::String (shot.name) + "-silent");

    // Long enough for a value flash started by the opening (1.8 s, then a 0.7 s fade) to be over.
    host.runAudioAndMessages (minusSixDbfs(), 2.2);
    ASSERT_EQ (window.getEditorScreenBounds(), area);
    const auto sine = screen.capture (area);
    const auto file = saveScreenshot (sine, shot.name);
    SCOPED_TRACE (file.getFullPathName().toStdString());

    // The restored session state chose the scale and the layout.
    const auto designHeight = shot.compact ? EditorAreas::compactHeight : EditorAreas::fullHeight;
    ASSERT_EQ (area.getWidth(), juce::roundToInt (EditorAreas::designWidth * scale));
    ASSERT_EQ (area.getHeight(), juce::roundToInt (static_cast<float> (designHeight) * scale));
    ASSERT_EQ (sine.getBounds(), area.withZeroOrigin());

    ShotChecks::expectDrawn (sine, EditorAreas::drawnParts (shot.compact, shot.stereo), scale);
    ShotChecks::expectDisplayRow (sine, shot.compact, scale);

    // A mono instance hides the stereo-only knobs: plain panel where they would sit.
    if (! shot.stereo)
        ShotChecks::expectPlain (sine, EditorAreas::stereoOnlyKnobs (shot.compact), scale);

    // Opening the window changed no value, so no knob flashed one: each caption reads the same in
    // the first shot as in the second, taken after any flash would have ended.
    for (const auto& knob : EditorAreas::knobs (shot.compact, shot.stereo))
        EXPECT_EQ (shareChanged (silent, sine, EditorAreas::toPixels (EditorAreas::captionOf (knob.bounds), scale),
                                 changeTolerance),
                   0.0f)
            << knob.name << " caption changed between the shots: it showed a value as the window opened";

    expectMoved (silent, sine, "VU window", EditorAreas::vuWindow (shot.compact, shot.stereo), scale, vuMoved);

    if (! shot.compact)
    {
        expectMoved (silent, sine, "IN meter", EditorAreas::inputMeter(), scale, barMoved);
        expectMoved (silent, sine, "OUT meter", EditorAreas::outputMeter(), scale, barMoved);
    }
}

INSTANTIATE_TEST_SUITE_P (Shots, Vst3EditorWindow,
                          ::testing::Values (Shot { 100, false, false, "vst3-100-full-mono" },
                                             Shot { 150, true, true, "vst3-150-compact-stereo" },
                                             Shot { 200, false, true, "vst3-200-full-stereo" }),
                          shotName);

// The host's own bypass switch (the VST3 parameter flagged as bypass) reaches the plug-in with the
// next block; the editor then shows the VU's unlit faces, and the lit ones again when the host
// switches the plug-in back on. With silence the needle rests at its stop in every shot, so only
// the face changes.
TEST_F (Vst3EditorWindow, HostBypassDimsTheVuAndLightsItAgain)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";

    HostedVst3 host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.useLayout (false));
    host.prepare();
    auto* hostBypass = host.plugin().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);

    HostWindow window (host.plugin(), hostWindowPlace);
    ASSERT_TRUE (window.hasEditor());
    const auto area = window.getEditorScreenBounds();
    const auto vu = EditorAreas::toPixels (EditorAreas::vuWindow (false, false), 1.0f);

    const auto shootAfter = [&] (const char* name)
    {
        host.runAudioAndMessages (0.0f, 0.5);
        const auto shot = screen.capture (area);
        saveScreenshot (shot, name);
        return shot;
    };

    const auto lit = shootAfter ("vst3-bypass-off");
    hostBypass->setValueNotifyingHost (1.0f);
    const auto dimmed = shootAfter ("vst3-bypass-on");
    hostBypass->setValueNotifyingHost (0.0f);
    const auto litAgain = shootAfter ("vst3-bypass-off-again");

    // The unlit face differs over most of the window; the same face twice over almost none of it.
    EXPECT_GT (shareChanged (lit, dimmed, vu, changeTolerance), 0.5f) << "host bypass left the VU lit";
    EXPECT_LT (shareChanged (lit, litAgain, vu, changeTolerance), 0.02f) << "the VU stayed dim after the bypass ended";
}

namespace
{
int countEntries (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

// Heap bytes in use, in every arena and in mapped blocks: the plug-in allocates from the same heap.
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct ProcessResources
{
    size_t heapBytes;
    int xWindows, fileDescriptors, threads;
};

ProcessResources measureResources (const XScreen& screen)
{
    return { heapInUse(), screen.countWindows(), countEntries ("/proc/self/fd"), countEntries ("/proc/self/task") };
}
} // namespace

TEST (Vst3EditorLifetime, OpeningAndClosingTheEditorTwentyTimesLeavesNothingBehind)
{
    XScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display: run under xvfb-run";

    HostedVst3 host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.useLayout (true));
    host.prepare();

    size_t heapWhileOpen = 0;
    const auto openAndClose = [&]
    {
        {
            HostWindow window (host.plugin(), hostWindowPlace);
            ASSERT_TRUE (window.hasEditor());
            host.runAudioAndMessages (minusSixDbfs(), 0.1);
            heapWhileOpen = heapInUse();
        }
        // Let the X server and both message loops finish with the closed windows.
        host.runAudioAndMessages (minusSixDbfs(), 0.05);
    };

    // The first editor fills what the process keeps for the next one (decoded images, fonts).
    openAndClose();
    const auto before = measureResources (screen);
    const auto editorFootprint = heapWhileOpen > before.heapBytes ? heapWhileOpen - before.heapBytes : 0;

    for (int opening = 0; opening < 20; ++opening)
    {
        SCOPED_TRACE (opening);
        openAndClose();
    }

    const auto after = measureResources (screen);
    EXPECT_EQ (after.xWindows, before.xWindows);
    EXPECT_EQ (after.fileDescriptors, before.fileDescriptors);
    EXPECT_EQ (after.threads, before.threads);

    // An editor left behind on each of the 20 openings would keep 20 footprints; allow less than
    // half of one for the heap's own bookkeeping.
    const auto growth = after.heapBytes > before.heapBytes ? after.heapBytes - before.heapBytes : 0;
    EXPECT_GT (editorFootprint, 0u);
    EXPECT_LT (growth, editorFootprint / 2)
        << "heap grew by " << growth << " bytes; one open editor holds " << editorFootprint;
}
