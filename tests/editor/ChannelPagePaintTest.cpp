#include <gtest/gtest.h>

#include "ChannelPageTestSupport.h"
#include "MirovelChannelEditorTestSupport.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/look/FilmstripCache.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
const juce::Colour sentinel { 0xff123456 };
const juce::Colour well { 0xff0a0c0f };

juce::Image filledImage (int width, int height, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true, juce::SoftwareImageType());
    image.clear (image.getBounds(), sentinel);
    return image;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

int countChanged (const juce::Image& image)
{
    return countPixels (image, image.getBounds(), [] (juce::Colour c) { return c != sentinel; });
}

// The page's own paint (without its children) into a transparent image.
juce::Image paintPageOnly (ChannelPage& page, bool overChildren = false)
{
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // In a window the editor copies the artwork from its cached background; the page paints the
    // same artwork when drawn on its own.
    if (overChildren)
        page.paintOverChildren (g);
    else
        page.paintArtwork (g);

    return image;
}

// A needle's repaint lies under the VU's window layers: neither the page nor the editor draws
// anything there, at whole display scales. Anywhere else they paint as usual.
TEST (ChannelPagePaint, NothingIsDrawnUnderTheVuWindowLayers)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        EditorRig rig (2);
        rig.tick();
        auto& page = rig.page();
        auto& editor = *rig.editor;
        editor.setVisible (true);
        page.setVisible (true);

        const auto layers = page.vuMeter->getVisibleLayers();
        ASSERT_EQ (layers.size(), 2);

        for (auto* layer : layers)
        {
            const auto inPage = page.getLocalArea (layer, layer->getLocalBounds());
            auto image = filledImage (page.getWidth(), page.getHeight(), scale);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (inPage);
                page.paint (g);
            }
            EXPECT_EQ (countChanged (image), 0) << "page at " << scale;

            const auto inEditor = editor.getLocalArea (layer, layer->getLocalBounds());
            auto editorImage = filledImage (editor.getWidth(), editor.getHeight(), scale);
            {
                juce::Graphics g (editorImage);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (inEditor);
                editor.paint (g);
            }
            EXPECT_EQ (countChanged (editorImage), 0) << "editor at " << scale;

            // The same area with a little of the VU title's row paints.
            auto wider = filledImage (editor.getWidth(), editor.getHeight(), scale);
            {
                juce::Graphics g (wider);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (inEditor.getUnion (inEditor.translated (0, -40)));
                editor.paint (g);
            }
            EXPECT_GT (countChanged (wider), 0);
        }
    }
}

TEST (ChannelPagePaint, TheDisplayWellAndItsBezelExistOnlyInFullMode)
{
    PageRig rig (1, false);
    auto& page = *rig.page;

    // The gap between the EQ curve and the history shows the well.
    const auto gapX = page.eqCurve.getRight() + 3;
    const auto full = paintPageOnly (page);
    EXPECT_EQ (full.getPixelAt (gapX, 150), well);
    EXPECT_GT (countPixels (full, page.windowFrame, [] (juce::Colour c) { return c == well; }),
               page.windowFrame.getWidth() * page.windowFrame.getHeight() * 9 / 10);

    // The bezel darkens the well's top edge.
    const auto bezel = paintPageOnly (page, true);
    EXPECT_GT (bezel.getPixelAt (gapX, page.windowFrame.getY() + 1).getAlpha(), 100);

    page.setCompact (true);
    page.setSize (1524, 336);

    EXPECT_EQ (countPixels (paintPageOnly (page), page.getLocalBounds(), [] (juce::Colour c) { return c == well; }), 0);
    EXPECT_EQ (countPixels (paintPageOnly (page, true), page.getLocalBounds(),
                            [] (juce::Colour c) { return ! c.isTransparent(); }),
               0);
}

TEST (ChannelPagePaint, SectionTitlesAreDrawnInTheAccentInsideTheirBoxes)
{
    PageRig rig (2);
    rig.showStereoControls (true);
    auto& page = *rig.page;
    const auto image = paintPageOnly (page);
    const auto isAccent = [] (juce::Colour c)
    { return c.getAlpha() > 200 && c.getGreen() > 140 && c.getGreen() > c.getRed() + 60; };

    int inside = 0;

    for (const auto& title : page.titleRects)
    {
        const auto n = countPixels (image, title, isAccent);
        EXPECT_GT (n, 8) << title;
        inside += countPixels (image, title.expanded (2), isAccent);
    }

    // No title ink strays outside its box.
    EXPECT_EQ (countPixels (image, page.bottomPanel, isAccent), inside);
}

// The product title sits in two lines in the free space left of INPUT, each word whole.
TEST (ChannelPagePaint, ProductTitleFitsItsAreaOnTwoLines)
{
    PageRig rig (1);
    auto& page = *rig.page;
    const auto image = paintPageOnly (page);
    const auto area = page.titleArea;
    const auto isLight = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.75f; };
    const auto cy = area.getCentreY();

    EXPECT_GT (countPixels (image, area.withTop (cy - 20).withBottom (cy), isLight), 40);
    EXPECT_GT (countPixels (image, area.withTop (cy).withBottom (cy + 20), isLight), 40);

    const auto font = makeFont (16.0f, true);
    EXPECT_LE (getTextWidth (font, "MIROVEL"), (float) area.getWidth());
    EXPECT_LE (getTextWidth (font, "CHANNEL"), (float) area.getWidth());
}

// The emblem's ring text runs clockwise from the top, 32 characters 11.25 degrees apart: the
// letters of "TALVO" and "DEVELOPMENT" carry ink, the spaces round the bars none.
TEST (ChannelPagePaint, EmblemRingTextStartsAtTheTopAndRunsClockwise)
{
    PageRig rig (1);
    auto& page = *rig.page;
    constexpr float scale = 3.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) page.getWidth() * scale),
                       juce::roundToInt ((float) page.getHeight() * scale), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        page.paint (g);
    }

    const auto area = page.emblemArea.toFloat();
    const auto radius = std::min (0.22f * area.getHeight(), 0.47f * area.getWidth());
    const auto centre = area.getCentre();

    const auto inkAt = [&] (int k)
    {
        const auto angle = (float) k * juce::MathConstants<float>::twoPi / 32.0f - juce::MathConstants<float>::halfPi;
        const auto p = (centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * 0.9f * radius) * scale;
        const auto r = 2.5f * scale;
        return countPixels (image, juce::Rectangle<float> (2 * r, 2 * r).withCentre (p).toNearestInt(),
                            [] (juce::Colour c) { return c.getAlpha() > 120 && c.getBrightness() > 0.7f; });
    };

    for (const auto letter : { 0, 1, 14, 15, 16 }) // T A, D E V
        EXPECT_GT (inkAt (letter), 3) << letter;

    for (const auto space : { 11, 13, 29, 31 })
        EXPECT_EQ (inkAt (space), 0) << space;
}

// Without a decodable panel image for the current mode, the page draws its own panels, so the
// window never shows neither artwork nor panels.
TEST (ChannelPagePaint, DrawsItsOwnPanelsWhereTheModesArtworkIsMissing)
{
    const juce::String compactArt ("panel_bg_compact.png");
    auto cache = getFilmstripCache();
    {
        const std::scoped_lock lock (cache->lock);

        if (cache->images.count (compactArt) != 0)
            GTEST_SKIP() << "the compact artwork is already decoded in this process";

        cache->images.emplace (compactArt, juce::Image()); // remembered as undecodable
    }

    {
        EditorRig rig (1, 100, false);
        auto& page = rig.page();
        EXPECT_TRUE (page.hasPanelImage);
        const auto fullPanel = paintPageOnly (page);
        EXPECT_TRUE (fullPanel.getPixelAt (100, 310).isTransparent());

        rig.editor->setCompact (true);
        EXPECT_FALSE (page.hasPanelImage);

        const auto drawn = paintPageOnly (page);
        EXPECT_EQ (drawn.getPixelAt (100, 34), juce::Colour (0xff181a1f)); // plate
        EXPECT_EQ (drawn.getPixelAt (60, 100), juce::Colour (0xff0c0e11)); // left rail

        // The editor behind shows its plain window colour and the header.
        const auto window = renderComponent (*rig.editor);
        EXPECT_EQ (window.getPixelAt (20, 200), juce::Colour (0xff101114));
        EXPECT_EQ (window.getPixelAt (100, 68 + 34), juce::Colour (0xff181a1f));
        EXPECT_EQ (window.getPixelAt (4, 4), juce::Colour (0xff181a1f));

        rig.editor->setCompact (false);
        EXPECT_TRUE (page.hasPanelImage);
    }

    const std::scoped_lock lock (cache->lock);
    cache->images.erase (compactArt);
}
} // namespace
