#include <gtest/gtest.h>

#include "editor/look/FilmstripCache.h"
#include "editor/widgets/meters/AnalogVU.h"
#include "editor/widgets/meters/VuTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float stop = 0.9075712f;
constexpr float zeroOnScale = 0.3371f; // the needle angle at 0 on the scale
const float settle = std::ldexp (1.0f, -11);

float angleDifference (const AnalogVU& vu, int channel)
{
    return std::abs (vu.angleForValue (vu.getNeedleDb (channel)) - vu.angleForValue (vu.getTargetDb (channel)));
}

// The VU as the editor drives it on one tick, after the targets are set.
void tick (AnalogVU& vu, int times = 1)
{
    for (int i = 0; i < times; ++i)
    {
        vu.stepNeedles();
        vu.repaintChangedLayers();
    }
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

TEST (AnalogVU, NeedleAngleIsLinearInAmplitudeBetweenTheStops)
{
    EXPECT_EQ (needleAngleForDb (-20.0f), -stop);
    EXPECT_EQ (needleAngleForDb (-40.0f), -stop);
    EXPECT_EQ (needleAngleForDb (-1000.0f), -stop);
    EXPECT_NEAR (needleAngleForDb (0.0f), zeroOnScale, 1.0e-4f);
    EXPECT_NEAR (needleAngleForDb (3.0f), stop, 1.0e-6f);
    EXPECT_LT (needleAngleForDb (3.0f), stop); // the scale constant lands +3 a hair short of the stop
    EXPECT_EQ (needleAngleForDb (10.0f), needleAngleForDb (3.0f));

    // Linear in amplitude: -6 dB sits halfway (in amplitude) between -20 dB and 0 dB's angles.
    const auto a = needleAngleForDb (-6.0206f);
    EXPECT_NEAR ((a + stop) / (needleAngleForDb (0.0f) + stop), (0.5f - 0.1f) / 0.9f, 1.0e-4f);
}

TEST (AnalogVU, ReadingsAgainstTheReferenceAndInGainReductionMode)
{
    AnalogVU vu;

    vu.setReferenceDb (-18.0f);
    EXPECT_NEAR (vu.angleForValue (-18.0f), zeroOnScale, 1.0e-4f);

    vu.setReferenceDb (-14.0f);
    EXPECT_EQ (vu.angleForValue (-18.0f), needleAngleForDb (-4.0f));

    vu.setReferenceDb (-20.0f);
    EXPECT_EQ (vu.angleForValue (-18.0f), needleAngleForDb (2.0f));

    vu.setSource (AnalogVU::gainReduction);
    EXPECT_EQ (vu.angleForValue (0.0f), needleAngleForDb (0.0f));
    EXPECT_EQ (vu.angleForValue (-3.0f), needleAngleForDb (0.0f)); // a gain increase reads like none
    EXPECT_EQ (vu.angleForValue (6.0f), needleAngleForDb (-6.0f));
    EXPECT_EQ (vu.angleForValue (20.0f), -stop);
    EXPECT_EQ (vu.angleForValue (30.0f), -stop);
}

TEST (AnalogVU, NeedleFromSilenceSnapsOntoItsTargetOnTick28AndThenStopsRepainting)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, 100);
    ASSERT_TRUE (vu.areImagesLoaded());
    RepaintCounter layerRepaints (*vu.getLayer (0));

    vu.setReferenceDb (-18.0f);
    vu.setTargets (-18.0f, -18.0f);

    for (int t = 1; t <= 26; ++t)
    {
        tick (vu);
        EXPECT_GE (angleDifference (vu, 0), settle) << "tick " << t;
    }

    tick (vu);
    EXPECT_LT (angleDifference (vu, 0), settle);
    EXPECT_NE (vu.getNeedleDb (0), -18.0f);

    tick (vu);
    EXPECT_EQ (vu.getNeedleDb (0), -18.0f);
    EXPECT_EQ (vu.getNeedleDb (1), -18.0f);
    // Ticks 1 and 2 both leave the needle on the left stop; the last steps before the snap move
    // the tip by less than a quarter pixel and wait for it, which draws the needle at its target.
    EXPECT_EQ (layerRepaints.take(), 20);
    EXPECT_EQ (vu.getShownAngle (0), vu.angleForValue (-18.0f));

    tick (vu, 100);
    EXPECT_EQ (layerRepaints.take(), 0);
    EXPECT_EQ (vu.getNeedleDb (0), -18.0f);
}

// A steady tone wobbles the target by a few hundredths of a dB on every tick: the needle follows
// it, but its drawn angle (and so the picture) changes only once the tip would move a quarter of a
// device pixel, at 100 % and at 200 %.
TEST (AnalogVU, StepsTooSmallToSeeRepaintNothingUntilTheyAddUp)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        AnalogVU vu;
        vu.setBounds (0, 0, 187, 100);
        vu.setTransform (juce::AffineTransform::scale (scale));
        vu.setTargets (-18.0f, -18.0f);
        tick (vu, 60);
        RepaintCounter layerRepaints (*vu.getLayer (0));

        const auto length = VuNeedleGeometry::forFace (AnalogVU::getWindowBounds (vu.getMeterBounds (0))).length;
        const auto quarterPixel = 0.25f / (length * scale);

        for (int t = 0; t < 50; ++t)
        {
            vu.setTargets (t % 2 == 0 ? -17.97f : -18.03f, -18.0f);
            tick (vu);
            EXPECT_LT (std::abs (vu.getShownAngle (0) - vu.angleForValue (vu.getNeedleDb (0))), quarterPixel);
        }

        EXPECT_EQ (layerRepaints.take(), 0);

        // A real move repaints on every tick until the steps get small again.
        vu.setTargets (-10.0f, -18.0f);
        tick (vu);
        EXPECT_EQ (layerRepaints.take(), 1);
        EXPECT_EQ (vu.getShownAngle (0), vu.angleForValue (vu.getNeedleDb (0)));
    }
}

TEST (AnalogVU, SettleCountRestartsOnAnyLargeDifference)
{
    AnalogVU vu;
    vu.setReferenceDb (-18.0f);

    // Angle differences (around 0 on the scale, where 1 dB is about 0.16 rad) and the expected
    // count, and whether the needle snapped.
    struct Step
    {
        float needleDb;
        int count;
        bool snapped;
    };

    const Step steps[] = { { -18.001f, 1, false }, { -18.5f, 0, false },  { -18.001f, 1, false },
                           { -18.001f, 2, true },  { -18.001f, 2, true }, { -17.0f, 0, false } };

    int count = 0;

    for (const auto& step : steps)
    {
        auto needle = step.needleDb;
        vu.settleNeedle (needle, -18.0f, count);
        EXPECT_EQ (count, step.count) << step.needleDb;
        EXPECT_EQ (needle == -18.0f, step.snapped) << step.needleDb;
    }
}

TEST (AnalogVU, NeedlePushedAwayEveryOtherTickNeverSnaps)
{
    AnalogVU vu;
    vu.setReferenceDb (-18.0f);

    for (int t = 0; t < 400; ++t)
    {
        const auto target = t % 2 == 0 ? -18.0f : -17.9f;
        vu.setTargets (target, target);
        vu.stepNeedles();
        EXPECT_NE (vu.getNeedleDb (0), target) << "tick " << t;
    }
}

TEST (AnalogVU, NonFiniteTargetsNeverStickTheNeedle)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    AnalogVU vu;
    vu.setSource (AnalogVU::gainReduction);
    vu.setTargets (nan, inf);
    EXPECT_EQ (vu.getTargetDb (0), 0.0f);
    EXPECT_EQ (vu.getTargetDb (1), 0.0f);
    tick (vu, 5);
    EXPECT_TRUE (std::isfinite (vu.getNeedleDb (0)) && std::isfinite (vu.getNeedleDb (1)));

    vu.setTargets (6.0f, 6.0f);
    tick (vu, 60);
    EXPECT_EQ (vu.getNeedleDb (0), 6.0f);

    // Levels floor at -60.
    vu.setSource (AnalogVU::inputLevel);
    vu.setTargets (-inf, nan);
    EXPECT_EQ (vu.getTargetDb (0), AnalogVU::restingDb);
    EXPECT_EQ (vu.getTargetDb (1), AnalogVU::restingDb);

    // A leap too large for float arithmetic restarts the needle at its target.
    vu.setTargets (3.0e38f, 3.0e38f);
    tick (vu);
    vu.setTargets (-3.0e38f, -3.0e38f);
    tick (vu);
    EXPECT_EQ (vu.getNeedleDb (0), -3.0e38f);

    vu.setTargets (-18.0f, -18.0f);
    tick (vu, 400);
    EXPECT_EQ (vu.getNeedleDb (0), -18.0f);
    EXPECT_EQ (vu.getNeedleDb (1), -18.0f);
}

TEST (AnalogVU, RepaintKeyHoldsSourceStereoLitAndTheNeedleAngle)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, 200);
    vu.setStereo (true);
    vu.setSource (AnalogVU::outputLevel);
    vu.setTargets (-12.0f, -30.0f);
    tick (vu);

    for (int i = 0; i < 2; ++i)
    {
        const auto angle = vu.angleForValue (vu.getNeedleDb (i));
        const auto expected = (std::uint64_t { 1 } << 35) | (std::uint64_t { 1 } << 34) | (std::uint64_t { 1 } << 33)
                              | (std::uint64_t { 1 } << 32) | bitsOf (angle);
        EXPECT_EQ (vu.getLayerKey (i), expected) << i;
    }

    RepaintCounter left (*vu.getLayer (0)), right (*vu.getLayer (1));

    // Unlit: the layers drop their images and repaint at once, and again for their new key.
    vu.setLit (false);
    EXPECT_EQ (left.take(), 1);
    EXPECT_EQ (right.take(), 1);
    vu.repaintChangedLayers();
    EXPECT_EQ (left.take(), 1);
    EXPECT_EQ (right.take(), 1);
    EXPECT_EQ (vu.getLayerKey (0) & (std::uint64_t { 1 } << 32), 0u);

    // Nothing changed: no repaint.
    vu.repaintChangedLayers();
    EXPECT_EQ (left.take() + right.take(), 0);
}

TEST (AnalogVU, LayersCoverTheFaceWindowsAndOnlyShownMetersHaveVisibleLayers)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, 100);

    auto* first = vu.getLayer (0);
    auto* second = vu.getLayer (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto window = AnalogVU::getWindowBounds (vu.getMeterBounds (0));
    EXPECT_EQ (vu.getMeterBounds (0), juce::Rectangle<float> (1.0f, 1.0f, 185.0f, 98.0f));
    EXPECT_EQ (first->getBounds(), window.getSmallestIntegerContainer());
    EXPECT_TRUE (first->isVisible());
    EXPECT_FALSE (second->isVisible());
    EXPECT_EQ (second->getBounds(), first->getBounds());
    EXPECT_EQ (vu.getVisibleLayers(), juce::Array<juce::Component*> ({ first }));
    bool clicks = true, childClicks = true;
    first->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    vu.setBounds (0, 0, 187, 200);
    vu.setStereo (true);
    EXPECT_TRUE (second->isVisible());
    EXPECT_EQ (vu.getMeterBounds (0), juce::Rectangle<float> (1.0f, 1.0f, 185.0f, 96.0f));
    EXPECT_EQ (vu.getMeterBounds (1), juce::Rectangle<float> (1.0f, 103.0f, 185.0f, 96.0f));
    EXPECT_GE (second->getY(), first->getBottom());
    EXPECT_EQ (vu.getVisibleLayers().size(), 2);
}

TEST (AnalogVU, StackedMetersStayInsideOutAtTinyHeights)
{
    AnalogVU vu;
    vu.setStereo (true);

    for (const auto height : { 0, 3, 7, 8, 9 })
    {
        vu.setBounds (0, 0, 40, height);

        for (int i = 0; i < 2; ++i)
        {
            const auto meter = vu.getMeterBounds (i);
            EXPECT_GE (meter.getHeight(), 0.0f) << height;
            EXPECT_LE (meter.getBottom(), std::max (1.0f, static_cast<float> (height) - 1.0f)) << height;
        }
    }
}

TEST (AnalogVU, CachedLayerImagesFollowTheDeviceScaleAndAreDroppedOnChanges)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, 100);
    auto* layer = vu.getLayer (0);

    renderComponent (vu, 2.0f);
    EXPECT_TRUE (layer->hasCachedImages());
    EXPECT_EQ (layer->getCachedScale(), 2.0f);

    renderComponent (vu, 1.5f);
    EXPECT_EQ (layer->getCachedScale(), 1.5f);

    vu.setSource (AnalogVU::gainReduction);
    EXPECT_FALSE (layer->hasCachedImages());

    renderComponent (vu);
    vu.setBounds (0, 0, 190, 100);
    EXPECT_FALSE (layer->hasCachedImages());
}

//==============================================================================
namespace
{
struct VuRender
{
    bool stereo;
    bool lit;
    float scale;
};

juce::Image renderVu (const VuRender& r)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, r.stereo ? 200 : 100);
    vu.setStereo (r.stereo);
    vu.setLit (r.lit);
    vu.setReferenceDb (-18.0f);
    vu.setTargets (-18.0f, -18.0f);
    tick (vu, 40);
    return renderComponent (vu, r.scale);
}

float differingShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 8 ? 1 : 0;

    return static_cast<float> (differing) / static_cast<float> (std::max (1, area.getWidth() * area.getHeight()));
}
} // namespace

TEST (AnalogVU, ArtRendersTheNeedleInsideTheWindowAtZeroOnTheScale)
{
    // As the processor does in the plug-in, hold the image cache so each VU does not decode again.
    const auto imageCache = getFilmstripCache();

    for (const auto stereo : { false, true })
    {
        for (const auto scale : { 1.0f, 2.0f })
        {
            const juce::Image images[] = { renderVu ({ stereo, true, scale }), renderVu ({ stereo, false, scale }) };

            AnalogVU geometrySource;
            geometrySource.setBounds (0, 0, 187, stereo ? 200 : 100);
            geometrySource.setStereo (stereo);

            for (int meter = 0; meter < (stereo ? 2 : 1); ++meter)
            {
                const auto window = AnalogVU::getWindowBounds (geometrySource.getMeterBounds (meter));
                const auto needle = expectedNeedle (window);

                for (const auto& image : images)
                {
                    SCOPED_TRACE (juce::String (stereo ? "stereo" : "mono") + " meter " + juce::String (meter) + " at "
                                  + juce::String (scale) + (&image == images ? " lit" : " off"));

                    // The bezel is open over the window and the needle pivots below the face:
                    // its red runs along 0.337 rad, and not along a mirrored angle.
                    EXPECT_GE (redShareAlong (image, scale, needle, zeroOnScale, window), 0.9f);
                    EXPECT_LE (redShareAlong (image, scale, needle, -0.5f, window), 0.1f);
                }

                const auto windowPixels = (window * scale).getSmallestIntegerContainer();
                EXPECT_GT (differingShare (images[0], images[1], windowPixels), 0.3f) << "lit and off look alike";
            }
        }
    }
}

TEST (AnalogVU, VuPaintsOnlyTheBezelsOutsideItsWindows)
{
    AnalogVU vu;
    vu.setBounds (0, 0, 187, 100);
    const auto image = renderComponent (vu);

    // The bezel frames the window; the window shows the face through the layer.
    const auto window = AnalogVU::getWindowBounds (vu.getMeterBounds (0));
    const auto frame = image.getPixelAt (5, 50);
    const auto face = image.getPixelAt (static_cast<int> (window.getX()) + 20, static_cast<int> (window.getCentreY()));
    EXPECT_EQ (frame.getAlpha(), 255);
    EXPECT_LT (frame.getBrightness(), 0.35f);
    EXPECT_GT (face.getBrightness(), 0.6f);

    // Outside the meter rectangle nothing is drawn.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (AnalogVU, ImageMetersPaintAtDegenerateSizesWithoutFault)
{
    // Zero-size meters stretch the images into nothing and zero-size layers cache 1 x 1 images;
    // under the sanitizers none of it may fault.
    const auto imageCache = getFilmstripCache();

    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 13, 13 }, { 40, 7 }, { 187, 9 } })
    {
        for (const auto stereo : { false, true })
        {
            AnalogVU vu;
            vu.setBounds (0, 0, w, h);
            vu.setStereo (stereo);
            vu.setTargets (-18.0f, 0.0f);
            tick (vu, 3);

            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                EXPECT_TRUE (renderComponent (vu, scale).isValid());

            // A layer of no size still paints its 1 x 1 cache without fault.
            for (int i = 0; i < 2; ++i)
            {
                juce::Image image (juce::Image::ARGB, 4, 4, true);
                juce::Graphics g (image);
                vu.getLayer (i)->paint (g);
            }
        }
    }
}
