#include <gtest/gtest.h>

#include "editor/look/FilmstripCache.h"
#include "editor/widgets/meters/AnalogVU.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <functional>

namespace
{
// A page holding the VU at an integer position, as the channel page does.
struct PageWithVu
{
    explicit PageWithVu (bool stereo)
    {
        page.setBounds (0, 0, 400, 300);
        vu.setBounds (100, 40, 187, stereo ? 200 : 100);
        vu.setStereo (stereo);
        page.addAndMakeVisible (vu);
        page.setVisible (true);
    }

    juce::Rectangle<int> layerArea (int index) const { return vu.getLayer (index)->getBounds() + vu.getPosition(); }

    juce::Component page;
    AnalogVU vu;
};

// Asks the occlusion question for `painted` as a window's repaint asks it: the region to repaint
// goes to a software renderer in device pixels, then the scale from logical to device pixels is
// added (JUCE's Linux peer does the same). Reducing the clip to a list of rectangles under the
// scale instead takes another path, which JUCE 8 answers with the whole image.
bool covered (const juce::Component& painted, const juce::RectangleList<int>& clip, float scale,
              const juce::Array<juce::Component*>& layers)
{
    juce::Image image (juce::Image::ARGB,
                       static_cast<int> (std::ceil (static_cast<float> (painted.getWidth()) * scale)),
                       static_cast<int> (std::ceil (static_cast<float> (painted.getHeight()) * scale)), true,
                       juce::SoftwareImageType());
    juce::RectangleList<int> deviceClip;

    for (const auto& r : clip)
        deviceClip.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, deviceClip);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    return isPaintCoveredByLayers (g, painted, layers);
}

struct OcclusionCase
{
    const char* name;
    bool stereo;
    std::function<bool (PageWithVu&, float scale)> ask;
    bool atScale1, atScale1_5, atScale2;
};

const OcclusionCase occlusionCases[] = {
    { "clip equal to the layer", false,
      [] (PageWithVu& p, float s) { return covered (p.page, p.layerArea (0), s, p.vu.getVisibleLayers()); }, true, false,
      true },
    { "clip inside the layer", false,
      [] (PageWithVu& p, float s) { return covered (p.page, p.layerArea (0).reduced (10), s, p.vu.getVisibleLayers()); },
      true, false, true },
    { "clip one pixel larger than the layer", false,
      [] (PageWithVu& p, float s) { return covered (p.page, p.layerArea (0).withTrimmedRight (-1), s, p.vu.getVisibleLayers()); },
      false, false, false },
    { "clip equal to the layer, asked by the VU itself", false,
      [] (PageWithVu& p, float s) { return covered (p.vu, p.vu.getLayer (0)->getBounds(), s, p.vu.getVisibleLayers()); },
      true, false, true },
    // JUCE 7's software renderer answers clipRegionIntersects under a scaling transform from the
    // clip's bounding box, so the bezel between the two layers counts as part of the region there.
    { "stereo: a clip region of both layers", true,
      [] (PageWithVu& p, float s) {
          juce::RectangleList<int> both (p.layerArea (0));
          both.add (p.layerArea (1));
          return covered (p.page, both, s, p.vu.getVisibleLayers());
      },
      true, false, false },
    { "stereo: the box around both layers takes in the bezels between them", true,
      [] (PageWithVu& p, float s) {
          return covered (p.page, p.layerArea (0).getUnion (p.layerArea (1)), s, p.vu.getVisibleLayers());
      },
      false, false, false },
    { "mono: the hidden layer covers nothing", false,
      [] (PageWithVu& p, float s) {
          return covered (p.page, p.layerArea (1), s, juce::Array<juce::Component*> ({ p.vu.getLayer (1) }));
      },
      false, false, false },
    { "a parent between layer and painted component is invisible", false,
      [] (PageWithVu& p, float s) {
          const auto layers = p.vu.getVisibleLayers();
          p.vu.setVisible (false);
          return covered (p.page, p.layerArea (0), s, layers);
      },
      false, false, false },
    { "the painted component itself is invisible", false,
      [] (PageWithVu& p, float s) {
          p.page.setVisible (false);
          return covered (p.page, p.layerArea (0), s, p.vu.getVisibleLayers());
      },
      false, false, false },
    { "no layers", false,
      [] (PageWithVu& p, float s) { return covered (p.page, p.layerArea (0), s, {}); }, false, false, false },
};
} // namespace

TEST (LayerOcclusion, TableOfClipsScalesAndVisibility)
{
    // As the processor does in the plug-in, hold the image cache so each VU does not decode again.
    const auto imageCache = getFilmstripCache();

    for (const auto& c : occlusionCases)
    {
        const std::pair<float, bool> expectations[] = { { 1.0f, c.atScale1 },
                                                        { 1.5f, c.atScale1_5 },
                                                        { 2.0f, c.atScale2 } };

        for (const auto& [scale, expected] : expectations)
        {
            SCOPED_TRACE (juce::String (c.name) + " at scale " + juce::String (scale));
            PageWithVu page (c.stereo);
            EXPECT_EQ (c.ask (page, scale), expected);
        }
    }
}

TEST (LayerOcclusion, ScaledParentWhoseLayerEdgesFallBetweenPixelsIsNotCovered)
{
    // The editor scales the page by its window width / 1524: at 150 % a layer edge at an odd page
    // coordinate lands on a half pixel of the editor, which must then paint.
    juce::Component editor;
    PageWithVu page (false);
    editor.setBounds (0, 0, 700, 500);
    editor.addAndMakeVisible (page.page);
    editor.setVisible (true);

    const auto area = page.layerArea (0).toFloat();
    const auto layers = page.vu.getVisibleLayers();

    page.page.setTransform (juce::AffineTransform::scale (1.5f));
    const auto scaledArea = editor.getLocalArea (&page.page, area).getSmallestIntegerContainer();
    const auto onHalfPixel = std::abs (editor.getLocalArea (&page.page, area).getX() * 1.0f
                                       - std::round (editor.getLocalArea (&page.page, area).getX()))
                             > 0.01f;
    ASSERT_TRUE (onHalfPixel) << "the layer's left edge should land on a half pixel at 150 %";
    EXPECT_FALSE (covered (editor, scaledArea, 1.0f, layers));

    // At 200 % every edge is whole again.
    page.page.setTransform (juce::AffineTransform::scale (2.0f));
    const auto doubled = editor.getLocalArea (&page.page, area).getSmallestIntegerContainer();
    EXPECT_TRUE (covered (editor, doubled, 1.0f, layers));
}

TEST (LayerOcclusion, VuSkipsItsPaintForARepaintConfinedToALayer)
{
    // Painted alone with the clip on its layer, the VU draws nothing; one pixel more and its bezel
    // shows in that pixel's column.
    PageWithVu page (false);
    const auto layer = page.vu.getLayer (0)->getBounds();

    const auto paintVuOnly = [&] (juce::Rectangle<int> clip, float scale)
    {
        juce::Image image (juce::Image::ARGB, static_cast<int> (187 * scale), static_cast<int> (100 * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (clip);
        page.vu.paint (g);
        return countPixelsNear (image, image.getBounds(), juce::Colours::transparentBlack, 0)
               < image.getWidth() * image.getHeight();
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        EXPECT_FALSE (paintVuOnly (layer, scale)) << scale;
        EXPECT_TRUE (paintVuOnly (layer.withTrimmedLeft (-1), scale)) << scale;
    }

    // At 1.5 the question is never answered yes, so the VU paints.
    EXPECT_TRUE (paintVuOnly (layer, 1.5f));
}
