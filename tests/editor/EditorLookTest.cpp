#include <gtest/gtest.h>

#include "MirovelChannelEditorTestSupport.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <cmath>
#include <vector>

// The cached layers change how the window is drawn, not what it shows: the whole window with
// every static layer copied from its image equals the same window with the layers drawn straight
// into the paint, at every scale and layout, in mono and stereo, with a signal running.
namespace
{
struct Shot
{
    int scale;
    bool compact;
    int channels;
};

// Drawing a layer into an image and copying it over the window rounds each blend once more than
// drawing it straight: up to three levels in a channel where two translucent layers meet.
constexpr int blendRounding = 3;

class CachingSwitch
{
public:
    explicit CachingSwitch (bool enabled) { LayerCache::setCachingEnabled (enabled); }
    ~CachingSwitch() { LayerCache::setCachingEnabled (true); }
};

void playAndTick (EditorRig& rig, int ticks)
{
    const auto channels = rig.harness.processor.getTotalNumInputChannels();
    std::vector<float> signal (512 * 3);
    double phase = 0.0;

    for (int t = 0; t < ticks; ++t)
    {
        for (auto& sample : signal)
        {
            sample = 0.3f * static_cast<float> (std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 700.0 / 48000.0;
        }

        rig.harness.runSame (signal, channels, 512);
        rig.tick();
        rig.page().eqCurve.refresh();
        rig.page().grHistoryDisplay.refresh();
    }
}

class EditorLook : public ::testing::TestWithParam<Shot>
{
};

TEST_P (EditorLook, CachedLayersShowWhatDirectDrawingShows)
{
    const auto shot = GetParam();
    EditorRig rig (shot.channels, shot.scale, shot.compact);
    rig.harness.set ("compOn", 1.0f);
    rig.harness.set ("compThresh", -30.0f);
    rig.harness.set ("lfGain", 4.0f);
    rig.harness.set ("hpfFreq", 60.0f);
    rig.open();
    rig.meters().numChannels.store (shot.channels);
    playAndTick (rig, 30);

    const auto cached = renderComponent (*rig.editor);
    juce::Image direct;
    {
        const CachingSwitch off (false);
        direct = renderComponent (*rig.editor);
    }

    ASSERT_EQ (cached.getBounds(), direct.getBounds());
    int differing = 0, largest = 0;

    for (int y = 0; y < cached.getHeight(); ++y)
        for (int x = 0; x < cached.getWidth(); ++x)
        {
            const auto distance = colourDistance (cached.getPixelAt (x, y), direct.getPixelAt (x, y));
            largest = std::max (largest, distance);
            differing += distance > blendRounding ? 1 : 0;
        }

    EXPECT_EQ (differing, 0) << "largest channel difference " << largest;
    RecordProperty ("largestChannelDifference", largest);
}

INSTANTIATE_TEST_SUITE_P (Shots, EditorLook,
                          ::testing::Values (Shot { 100, false, 1 }, Shot { 100, false, 2 }, Shot { 100, true, 1 },
                                             Shot { 100, true, 2 }, Shot { 150, false, 1 }, Shot { 150, false, 2 },
                                             Shot { 150, true, 1 }, Shot { 150, true, 2 }, Shot { 200, false, 1 },
                                             Shot { 200, false, 2 }, Shot { 200, true, 1 }, Shot { 200, true, 2 }),
                          [] (const auto& testInfo)
                          {
    const auto& s = testInfo.param;
    return (juce::String (s.scale) + (s.compact ? "_compact_" : "_full_") + (s.channels == 1 ? "mono" : "stereo"))
        .toStdString();
});
} // namespace
