#include <gtest/gtest.h>

#include "editor/look/FilmstripCache.h"
#include "editor/widgets/meters/AnalogVU.h"
#include "editor/widgets/meters/VuTestSupport.h"

namespace
{
constexpr float stop = 0.9075712f;

AnalogVU::Images withoutImage (int missing)
{
    auto images = AnalogVU::Images::fromCache();
    juce::Image* slots[] = { &images.faceStereoOn, &images.faceStereoOff, &images.faceMonoOn, &images.faceMonoOff,
                             &images.bezel };
    *slots[missing] = {};
    return images;
}

const juce::Colour needleRed { 0xffb03030 };
} // namespace

TEST (VuVectorFallback, AnyMissingImageSelectsTheVectorMetersAndFullRepaints)
{
    // As the processor does in the plug-in, hold the image cache so each VU does not decode again.
    const auto imageCache = getFilmstripCache();

    for (int missing = 0; missing < 5; ++missing)
    {
        SCOPED_TRACE (missing);
        AnalogVU vu (withoutImage (missing));
        vu.setBounds (0, 0, 187, 100);
        vu.setVisible (true);

        EXPECT_FALSE (vu.areImagesLoaded());
        EXPECT_EQ (vu.getLayer (0), nullptr);
        EXPECT_EQ (vu.getLayer (1), nullptr);
        EXPECT_TRUE (vu.getVisibleLayers().isEmpty());
        EXPECT_EQ (vu.getNumChildComponents(), 0);

        RepaintCounter repaints (vu);
        vu.setTargets (-18.0f, -18.0f);

        for (int t = 0; t < 60; ++t)
        {
            vu.stepNeedles();
            vu.repaintChangedLayers();
        }

        EXPECT_EQ (repaints.get(), 60);

        // The vector meter is drawn: its needle runs along 0 on the scale.
        const auto image = renderComponent (vu);
        const auto face = vu.getMeterBounds (0).reduced (7.0f);
        EXPECT_GE (redShareAlong (image, 1.0f, expectedNeedle (face), 0.3371f, face), 0.9f);
    }

    AnalogVU complete;
    EXPECT_TRUE (complete.areImagesLoaded());
}

TEST (VuVectorFallback, NeedleGeometryOfTheFace)
{
    const juce::Rectangle<float> face (10.0f, 20.0f, 150.0f, 80.0f);
    const auto geometry = VuNeedleGeometry::forFace (face);

    EXPECT_NEAR (geometry.length, (75.0f - 11.0f) / std::sin (stop) - 11.0f, 1.0e-4f);
    EXPECT_NEAR (geometry.length, 70.2f, 0.05f);
    EXPECT_NEAR (geometry.pivot.y - face.getBottom(), 17.6f, 1.0e-4f);
    EXPECT_EQ (geometry.pivot.x, face.getCentreX());

    EXPECT_EQ (VuNeedleGeometry::forFace ({ 5.0f, 5.0f, 0.0f, 0.0f }).length, 12.0f);
}

TEST (VuVectorFallback, NeedleEndsAtTheScaleEnds)
{
    AnalogVU vu;
    vu.setReferenceDb (-18.0f);

    EXPECT_EQ (vu.angleForValue (-38.0f), -stop);
    EXPECT_EQ (vu.angleForValue (-100.0f), -stop);
    EXPECT_NEAR (vu.angleForValue (-15.0f), stop, 1.0e-6f);
    EXPECT_NEAR (vu.angleForValue (20.0f), stop, 1.0e-6f);
}

TEST (VuVectorFallback, FacePrintsTheRedZoneRightOfZeroAndTheNeedle)
{
    AnalogVU vu (withoutImage (4));
    const juce::Rectangle<float> face (0.0f, 0.0f, 150.0f, 80.0f);
    const auto geometry = expectedNeedle (face);

    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Image image (juce::Image::ARGB, static_cast<int> (150 * scale), static_cast<int> (80 * scale), true,
                           juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            vu.paintVectorFace (g, face, -60.0f, "VU"); // needle on the left stop
        }

        // The thick red arc from 0 to +3, the thin one left of 0 is not red.
        const auto arcPoint = [&] (float angle)
        {
            const auto p = geometry.pointAt (angle, geometry.length) * scale;
            return image.getPixelAt (static_cast<int> (p.x), static_cast<int> (p.y));
        };
        EXPECT_TRUE (isNear (arcPoint (0.6f), needleRed, 30)) << scale;
        EXPECT_LT (rednessOf (arcPoint (-0.2f)), 60) << scale;

        // The needle at the left stop, and nothing red along 0 on the scale.
        EXPECT_GE (redShareAlong (image, scale, geometry, -stop, face, 0.3f, 0.9f), 0.9f) << scale;
        EXPECT_LE (redShareAlong (image, scale, geometry, 0.0f, face, 0.3f, 0.8f), 0.1f) << scale;
    }
}

TEST (VuVectorFallback, PaintersRunAtDegenerateAndDesignSizes)
{
    // As the processor does in the plug-in, hold the image cache so each VU does not decode again.
    const auto imageCache = getFilmstripCache();

    // Under the sanitizers this checks that zero-size faces, negative intermediate widths and
    // gradients of no extent neither fault nor divide by zero.
    const std::pair<int, int> sizes[] = { { 0, 0 }, { 13, 13 }, { 14, 14 }, { 164, 94 }, { 187, 100 }, { 187, 200 } };

    for (const auto& [w, h] : sizes)
    {
        for (const auto stereo : { false, true })
        {
            AnalogVU vu (withoutImage (0));
            vu.setBounds (0, 0, w, h);
            vu.setStereo (stereo);
            vu.setSource (AnalogVU::gainReduction);
            vu.setTargets (30.0f, -3.0f);
            vu.stepNeedles();

            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                EXPECT_TRUE (renderComponent (vu, scale).isValid());
        }
    }

    // The painters on their own, for a face of no size.
    AnalogVU vu (withoutImage (0));
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    vu.paintVectorMeter (g, { 1.0f, 1.0f, 0.0f, 0.0f }, 0.0f, "VU");
    vu.paintVectorFace (g, { 1.0f, 1.0f, 0.0f, 0.0f }, 0.0f, "VU");
}
