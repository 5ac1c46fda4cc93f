#include <gtest/gtest.h>

#include "ChannelPageTestSupport.h"
#include "MirovelChannelEditorTestSupport.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/toolbar/ToolbarIconButtons.h"
#include "editor/widgets/meters/MeterTestSupport.h"

namespace
{
using Bounds = juce::Rectangle<int>;

// The toolbar's text button showing `text`, or null.
juce::TextButton* findButton (juce::Component& toolbar, const juce::String& text)
{
    for (auto* child : toolbar.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

// The bounds of the light pixels (text on a dark ground) inside an area: the text's ink.
Bounds inkBounds (const juce::Image& image, Bounds area)
{
    Bounds ink;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.5f)
                ink = ink.isEmpty() ? Bounds (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

// The ink of a text drawn on one line in a font.
Bounds inkOf (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (getTextWidth (font, text)) + 40,
                       juce::roundToInt (font.getHeight() * 3.0f), true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 20, juce::roundToInt (font.getHeight() * 2.0f));
    return inkBounds (image, image.getBounds());
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << actual.toString();
}

struct SizeCase
{
    int storedScale;
    bool compact;
    int width, height;
    int scale;
};

class EditorOpeningSize : public ::testing::TestWithParam<SizeCase>
{
};

// The window opens at the stored scale and layout; a stored scale outside 100-200 % is clamped
// for the window but left as it is in the processor until the user picks one.
TEST_P (EditorOpeningSize, FollowsTheStoredScaleAndLayout)
{
    const auto c = GetParam();
    EditorRig rig (1, c.storedScale, c.compact);
    auto& editor = *rig.editor;

    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    EXPECT_EQ (editor.getScalePercent(), c.scale);
    EXPECT_EQ (editor.getToolbar().uiScale, c.scale);
    EXPECT_EQ (editor.isCompact(), c.compact);
    EXPECT_EQ (rig.page().compactLayout, c.compact);
    EXPECT_EQ (rig.harness.processor.uiScalePct.load(), c.storedScale);
    EXPECT_FALSE (editor.isResizable());
}

INSTANTIATE_TEST_SUITE_P (
    SizeTable, EditorOpeningSize,
    ::testing::Values (SizeCase { 100, false, 1524, 680, 100 }, SizeCase { 150, true, 2286, 606, 150 },
                       SizeCase { 110, false, 1676, 748, 110 }, // 1676.4 rounds down
                       SizeCase { 110, true, 1676, 444, 110 }, SizeCase { 200, false, 3048, 1360, 200 },
                       SizeCase { 250, false, 3048, 1360, 200 }, SizeCase { 50, false, 1524, 680, 100 }));

TEST (EditorScale, SetUiScaleResizesInPlaceAndWritesTheScaleBack)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    editor.setTopLeftPosition (30, 40);

    editor.setUiScale (175);

    EXPECT_EQ (editor.getBounds(), Bounds (30, 40, 2667, 1190));
    EXPECT_EQ (rig.harness.processor.uiScalePct.load(), 175);
    EXPECT_EQ (editor.getToolbar().uiScale, 175);

    // The children keep their design bounds; one transform scales both.
    EXPECT_EQ (editor.getToolbar().getBounds(), Bounds (210, 0, 1314, 68));
    EXPECT_EQ (rig.page().getBounds(), Bounds (0, 68, 1524, 612));
    expectNear (editor.getLocalArea (&rig.page(), rig.page().getLocalBounds().toFloat()),
                { 0.0f, 119.0f, 2667.0f, 1071.0f });
    expectNear (editor.getLocalArea (&editor.getToolbar(), editor.getToolbar().getLocalBounds().toFloat()),
                { 367.5f, 0.0f, 2299.5f, 119.0f });

    for (const auto& [request, applied] : { std::pair { 250, 200 }, { 99, 100 }, { -5, 100 }, { 201, 200 } })
    {
        editor.setUiScale (request);
        EXPECT_EQ (editor.getScalePercent(), applied) << request;
        EXPECT_EQ (rig.harness.processor.uiScalePct.load(), applied) << request;
        EXPECT_EQ (editor.getWidth(), MirovelChannelEditor::windowSizeFor (applied, false).x);
    }
}

TEST (EditorScale, TheOptionsMenuChoiceReachesTheWindow)
{
    EditorRig rig;
    ASSERT_TRUE (rig.editor->getToolbar().onUiScale != nullptr);

    rig.editor->getToolbar().onUiScale (150);

    EXPECT_EQ (rig.editor->getWidth(), 2286);
    EXPECT_EQ (rig.editor->getHeight(), 1020);
}

TEST (EditorCompact, TheAdvancedButtonTogglesTheLayoutAtTheCurrentScale)
{
    EditorRig rig (1, 125, false);
    auto& editor = *rig.editor;
    auto* advanced = findChild<AdvancedButton> (editor.getToolbar());
    ASSERT_NE (advanced, nullptr);
    EXPECT_EQ (editor.getBounds(), Bounds (0, 0, 1905, 850));
    EXPECT_FALSE (advanced->active);

    editor.getToolbar().onAdvancedToggle();

    EXPECT_EQ (editor.getBounds(), Bounds (0, 0, 1905, 505));
    EXPECT_TRUE (editor.isCompact());
    EXPECT_TRUE (rig.harness.processor.compactView.load());
    EXPECT_EQ (rig.harness.processor.uiScalePct.load(), 125);
    EXPECT_TRUE (advanced->active);
    EXPECT_TRUE (rig.page().compactLayout);
    EXPECT_EQ (rig.page().getBounds(), Bounds (0, 68, 1524, 336));
    EXPECT_EQ (editor.getPageArea(), Bounds (0, 68, 1524, 336));
    EXPECT_FALSE (rig.page().eqCurve.isVisible());

    editor.getToolbar().onAdvancedToggle();

    EXPECT_EQ (editor.getBounds(), Bounds (0, 0, 1905, 850));
    EXPECT_FALSE (rig.harness.processor.compactView.load());
    EXPECT_FALSE (advanced->active);
    EXPECT_EQ (rig.page().getBounds(), Bounds (0, 68, 1524, 612));
    EXPECT_TRUE (rig.page().eqCurve.isVisible());
}

TEST (EditorCompact, TheCurrentLayoutAgainChangesNothing)
{
    EditorRig rig (1, 100, true);
    rig.harness.processor.uiScalePct = 180; // as if a host restored another scale since

    rig.editor->setCompact (true);

    EXPECT_EQ (rig.editor->getBounds(), Bounds (0, 0, 1524, 404));
    EXPECT_EQ (rig.harness.processor.uiScalePct.load(), 180);
}

// Opened from a session saved in compact view, the page was switched before it had a size; it
// must still come out laid out at its compact size.
TEST (EditorCompact, AnEditorOpenedCompactLaysThePageOut)
{
    EditorRig rig (2, 150, true);
    auto& p = rig.page();

    EXPECT_EQ (p.getBounds(), Bounds (0, 68, 1524, 336));
    EXPECT_EQ (p.bottomPanel, Bounds (48, 30, 1428, 276));
    EXPECT_EQ (p.inputGain->getBounds(), Bounds (156, 99, 86, 86));
}

TEST (EditorState, ScaleAndLayoutSurviveTheSessionRoundTrip)
{
    juce::MemoryBlock saved;
    {
        EditorRig rig;
        rig.editor->setUiScale (175);
        rig.editor->setCompact (true);
        rig.editor.reset();
        rig.harness.processor.getStateInformation (saved);
    }

    ProcessorHarness restored (1);
    restored.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.processor.uiScalePct.load(), 175);
    EXPECT_TRUE (restored.processor.compactView.load());

    std::unique_ptr<juce::AudioProcessorEditor> editor (restored.processor.createEditorIfNeeded());
    auto* channelEditor = dynamic_cast<MirovelChannelEditor*> (editor.get());
    ASSERT_NE (channelEditor, nullptr);
    EXPECT_EQ (channelEditor->getBounds(), Bounds (0, 0, 2667, 707));
    EXPECT_TRUE (channelEditor->isCompact());
}

TEST (EditorShell, TheProcessorOpensThisEditor)
{
    ProcessorHarness harness (2);
    EXPECT_TRUE (harness.processor.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.processor.createEditorIfNeeded());

    EXPECT_NE (dynamic_cast<MirovelChannelEditor*> (editor.get()), nullptr);
    EXPECT_EQ (harness.processor.getActiveEditor(), editor.get());
}

// The toolbar's tooltips need a tooltip window; it lies above the page and the toolbar, takes no
// clicks from them, draws with the window's look-and-feel and scales with the window.
TEST (EditorShell, OwnsATooltipWindowThatScalesWithTheWindow)
{
    EditorRig rig (1, 200);
    auto& editor = *rig.editor;
    auto& tooltips = editor.getTooltipWindow();
    auto* layer = tooltips.getParentComponent();

    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->getParentComponent(), &editor);
    EXPECT_TRUE (layer->isAlwaysOnTop());
    EXPECT_TRUE (layer->isVisible());
    EXPECT_GT (editor.getIndexOfChildComponent (layer), editor.getIndexOfChildComponent (&rig.page()));
    EXPECT_EQ (&tooltips.getLookAndFeel(), &editor.getLookAndFeel());

    // A point on a toolbar button finds the button, not the layer over it.
    editor.setVisible (true);
    const auto button = editor.getLocalPoint (&editor.getToolbar(), juce::Point<int> (1200, 30));
    auto* hit = editor.getComponentAt (button);
    ASSERT_NE (hit, nullptr);
    EXPECT_TRUE (editor.getToolbar().isParentOf (hit)) << hit->getName();

    // A tip at a design position shows at twice that position in the window.
    const auto tipArea = editor.getLocalArea (layer, juce::Rectangle<int> (100, 50, 80, 20));
    EXPECT_EQ (tipArea, juce::Rectangle<int> (200, 100, 160, 40));

    editor.setCompact (true);
    EXPECT_EQ (layer->getBounds(), juce::Rectangle<int> (0, 0, 1524, 404));
}

// A toolbar tip is laid out in design pixels, so at 200 % it is drawn at twice its 100 % size, and
// in the pop-up menus' colours with an outline that sets it apart from the toolbar.
TEST (EditorShell, ToolbarTipsShowAtTheWindowsScaleInTheMenusColours)
{
    const juce::Colour menuBackground { 0xff1d2025 }, tipOutline { 0xff34383f };
    Bounds tipAt100;

    for (const int scale : { 100, 200 })
    {
        SCOPED_TRACE (scale);
        EditorRig rig (1, scale);
        auto& editor = *rig.editor;
        editor.setVisible (true);

        auto* random = findButton (editor.getToolbar(), "RAND");
        ASSERT_NE (random, nullptr);
        ASSERT_EQ (random->getTooltip(), "Assign a random channel to this instance");

        auto& tips = editor.getTooltipWindow();
        tips.displayTip (random->localPointToGlobal (random->getLocalBounds().getCentre()), random->getTooltip());
        ASSERT_TRUE (tips.isVisible());

        const auto tip = editor.getLocalArea (tips.getParentComponent(), tips.getBounds());
        EXPECT_TRUE (editor.getLocalBounds().contains (tip)) << tip.toString();

        if (scale == 100)
            tipAt100 = tip;
        else
            EXPECT_EQ (tip, tipAt100 * 2);

        const auto image = renderComponent (editor);
        const auto s = scale / 100;
        EXPECT_TRUE (isNear (image.getPixelAt (tip.getX() + 3 * s, tip.getCentreY()), menuBackground));
        EXPECT_TRUE (isNear (image.getPixelAt (tip.getCentreX(), tip.getY()), tipOutline));
    }
}

// JUCE 7 draws tooltips in a font of its default look-and-feel, not the window's: the tip's text
// must come out in the console's bold face, and its box must fit that text.
TEST (EditorShell, ToolbarTipsAreDrawnInTheConsoleFont)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    editor.setVisible (true);

    for (const auto* text : { "RAND", "AUTO" })
    {
        auto* button = findButton (editor.getToolbar(), text);
        ASSERT_NE (button, nullptr);
        SCOPED_TRACE (button->getTooltip());

        auto& tips = editor.getTooltipWindow();
        tips.displayTip (button->localPointToGlobal (button->getLocalBounds().getCentre()), button->getTooltip());
        ASSERT_TRUE (tips.isVisible());

        const auto tip = editor.getLocalArea (tips.getParentComponent(), tips.getBounds());
        const auto drawn = inkBounds (renderComponent (editor), tip.reduced (2));
        const auto console = inkOf (button->getTooltip(), makeFont (13.0f, true));

        EXPECT_NEAR (drawn.getWidth(), console.getWidth(), 1) << drawn.toString();
        EXPECT_NEAR (drawn.getHeight(), console.getHeight(), 1) << drawn.toString();

        // The box holds the text with a few pixels to spare on either side.
        EXPECT_GE (drawn.getX() - tip.getX(), 4) << tip.toString();
        EXPECT_GE (tip.getRight() - drawn.getRight(), 4) << tip.toString();
        EXPECT_LE (tip.getWidth() - drawn.getWidth(), 20) << tip.toString();

        tips.hideTip();
    }
}

TEST (EditorShell, DrawsWithItsOwnLookAndFeelAndReleasesIt)
{
    EditorRig rig;
    auto& lookAndFeel = rig.editor->getLookAndFeel();

    EXPECT_NE (dynamic_cast<ConsoleLookAndFeel*> (&lookAndFeel), nullptr);
    EXPECT_NE (&lookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (&rig.page().inputGain->slider.getLookAndFeel(), &lookAndFeel);

    // Opening and closing repeatedly leaves the processor without an editor and in one piece.
    for (int i = 0; i < 5; ++i)
    {
        rig.editor.reset();
        rig.open();
        rig.tick();
    }
}

TEST (EditorPaint, HeaderRuleAndMakerNameAtEveryScale)
{
    for (const auto scale : { 100, 150, 200 })
    {
        EditorRig rig (1, scale);
        const auto image = renderComponent (*rig.editor);
        const auto f = (float) scale / 100.0f;
        const auto at = [&image, f] (float x, float y)
        { return image.getPixelAt (juce::roundToInt (x * f), juce::roundToInt (y * f)); };
        SCOPED_TRACE (scale);

        EXPECT_EQ (at (4.0f, 4.0f), juce::Colour (0xff181a1f));
        EXPECT_EQ (at (4.0f, 68.2f), juce::Colour (0xff2a2d34));

        // The maker name is green text in the header's free left part.
        int green = 0;

        for (int y = juce::roundToInt (20 * f); y < juce::roundToInt (48 * f); ++y)
            for (int x = juce::roundToInt (16 * f); x < juce::roundToInt (206 * f); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                green += (c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 20) ? 1 : 0;
            }

        EXPECT_GT (green, (int) (150 * f * f));
    }
}

TEST (EditorPaint, TheBackgroundArtFillsThePageOnlyBelowTheHeader)
{
    for (const auto compact : { false, true })
    {
        EditorRig rig (1, 100, compact);
        const auto image = renderComponent (*rig.editor);

        // Left of the panels the window shows the artwork, not the bare window colour.
        int bare = 0, samples = 0;

        for (int y = 80; y < image.getHeight() - 4; y += 7)
        {
            ++samples;
            bare += image.getPixelAt (20, y) == juce::Colour (0xff101114) ? 1 : 0;
        }

        EXPECT_LT (bare, samples / 4) << "compact " << compact;
    }
}
} // namespace
