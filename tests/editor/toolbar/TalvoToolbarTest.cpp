/*
 * Checks the toolbar's children, their order, texts, colours and bounds, and how naming mode swaps
 * the preset controls for the name editor. The helpers turn expected bounds into named `Placement`
 * lists, compare them with `expectPlacements`, and check that no two visible children overlap at
 * any width. `render` paints the toolbar into an image so the pixel tests can read colours and
 * where text was drawn. Each test builds its own `ToolbarRig`. The tests that set a
 * `ConsoleLookAndFeel` detach it again right after rendering.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsoleLookAndFeel.h"
#include "editor/toolbar/ToolbarTestSupport.h"
#include "support/MessageQueue.h"

namespace
{
using Bounds = juce::Rectangle<int>;

// One expected rectangle for one child. The name is printed only when the bounds differ.
struct Placement
{
    const char* name;
    juce::Component* component;
    Bounds bounds;
};

// Uses EXPECT rather than ASSERT, so one run reports every misplaced child, not just the first.
void expectPlacements (const std::vector<Placement>& placements)
{
    for (const auto& p : placements)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.name << ": " << p.component->getBounds().toString();
}

// The right group and the preset arrow "<" at 1314 x 68 do not depend on the left group's mode.
std::vector<Placement> fixedPlacements (InspectableToolbar& t)
{
    // The options button ends at 1306, leaving an 8 px margin to the 1314 edge. The channel group
    // runs from 981 (down) through 1003 (label) to 1077 (up), with 2 px gaps.
    return {
        { "options", &t.optionsButton, { 1284, 8, 22, 52 } },
        { "advanced", &t.advancedButton, { 1254, 8, 22, 52 } },
        { "reset", &t.resetButton, { 1184, 15, 54, 38 } },
        { "auto", &t.autoButton, { 1130, 15, 38, 38 } },
        { "random", &t.randomButton, { 1084, 15, 38, 38 } },
        { "channel up", &t.channelUpButton, { 1057, 15, 20, 38 } },
        { "channel label", &t.channelLabel, { 1003, 8, 52, 52 } },
        { "channel down", &t.channelDownButton, { 981, 15, 20, 38 } },
        { "preset prev", &t.presetPrevButton, { 7, 8, 20, 52 } },
    };
}

// Only shown children count. A hidden child keeps its last bounds; in naming mode the preset
// button still covers 34 to 796, and it would otherwise clash with the name editor.
std::vector<juce::Component*> visibleChildren (const juce::Component& parent)
{
    std::vector<juce::Component*> visible;
    for (auto* child : parent.getChildren())
        if (child->isVisible())
            visible.push_back (child);
    return visible;
}

void expectNoOverlapAndNoNegativeSize (const juce::Component& toolbar)
{
    const auto children = visibleChildren (toolbar);

    // Each unordered pair is tested once, because `j` starts after `i`. Seventeen children at most
    // give 136 pairs.
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_GE (children[i]->getWidth(), 0);
        EXPECT_GE (children[i]->getHeight(), 0);

        for (size_t j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE (children[i]->getBounds().intersects (children[j]->getBounds()))
                << children[i]->getBounds().toString() << " and " << children[j]->getBounds().toString() << " at width "
                << toolbar.getWidth();
    }
}

// The image starts fully transparent, so any pixel the toolbar leaves unpainted reads as zero
// rather than as a colour.
juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (TalvoToolbar, ChildrenLieInTheirZOrderWithTheirTextsTooltipsAndSizes)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;

    struct Child
    {
        juce::Component* component;
        const char* text;
        const char* tooltip;
        bool compact;
        bool visible;
    };

    // Listed in z-order: index `i` here must be child `i` of the toolbar. A null text skips the
    // text check. The naming controls and the message line start hidden.
    const Child expected[] = {
        { &t.presetPrevButton, "<", "", false, true },
        { &t.presetNextButton, ">", "", false, true },
        { &t.presetButton, nullptr, "", false, true },
        { &t.saveButton, "SAVE", "", true, true },
        { &t.saveAsButton, "SAVE AS", "", true, true },
        { &t.resetButton, "RESET", "", true, true },
        { &t.optionsButton, "", "Options", false, true },
        { &t.advancedButton, "", "Advanced Mode: show/hide the upper display rack", false, true },
        { &t.channelDownButton, "<", "", true, true },
        { &t.channelUpButton, ">", "", true, true },
        { &t.randomButton, "RAND", "Assign a random channel to this instance", true, true },
        { &t.autoButton, "AUTO", "Auto-assign the next channel number", true, true },
        { &t.channelLabel, nullptr, "Analog channel (component-tolerance variation)", false, true },
        { &t.nameEditor(), nullptr, nullptr, false, false },
        { &t.okButton, "OK", "", false, false },
        { &t.cancelButton, "X", "", false, false },
        { &t.messageLine, nullptr, nullptr, false, false },
    };

    // Matching the count first means no extra or missing child can hide behind the loop.
    ASSERT_EQ (t.getNumChildComponents(), static_cast<int> (std::size (expected)));

    for (int i = 0; i < t.getNumChildComponents(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (t.getChildComponent (i), e.component);
        EXPECT_EQ (e.component->isVisible(), e.visible);
        EXPECT_TRUE (e.component->getName().isEmpty());

        if (auto* button = dynamic_cast<juce::TextButton*> (e.component))
        {
            if (e.text != nullptr)
            {
                EXPECT_EQ (button->getButtonText(), e.text);
            }

            EXPECT_EQ (button->getTooltip(), e.tooltip);
            // A button with no "compact" property counts as not compact.
            EXPECT_EQ (static_cast<bool> (button->getProperties().getWithDefault ("compact", false)), e.compact);
        }
    }

    EXPECT_EQ (t.channelLabel.getTooltip(), "Analog channel (component-tolerance variation)");
    EXPECT_EQ (t.channelLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (t.channelLabel.findColour (juce::Label::textColourId).getARGB(), 0xffe2e4e8u);
    EXPECT_EQ (t.presetButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff181a1fu);
    EXPECT_EQ (t.nameEditor().getTextToShowWhenEmpty(), "New preset name...");
}

TEST (TalvoToolbar, ConstructionTakesThePresetNameFromTheSavedState)
{
    ProcessorHarness harness;
    harness.processor.apvts.state.setProperty ("talvoPresetName", "Night Take", nullptr);

    const InspectableToolbar toolbar (harness.processor.apvts, harness.processor, harness.processor.meterState);

    EXPECT_EQ (toolbar.currentName, "Night Take");
    EXPECT_EQ (toolbar.currentIndex, -1); // no list entry carries that name
}

TEST (TalvoToolbar, LayoutAtTheDesignSizeInBothLeftGroupModes)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;

    auto placements = fixedPlacements (t);
    // The preset button spans 34 to 796. A 7 px gap then leads to ">" at 803.
    placements.push_back ({ "preset", &t.presetButton, { 34, 8, 762, 52 } });
    placements.push_back ({ "preset next", &t.presetNextButton, { 803, 8, 20, 52 } });
    placements.push_back ({ "save", &t.saveButton, { 830, 15, 56, 38 } });
    // 894 + 70 = 964, which leaves 17 px before the channel-down button at 981.
    placements.push_back ({ "save as (clipped to what is left)", &t.saveAsButton, { 894, 15, 70, 38 } });
    expectPlacements (placements);

    // In naming mode the left group packs tighter: editor 34 to 230, ">" 237 to 257, OK 264 to
    // 300, X 308 to 332.
    t.beginPresetNaming();

    placements = fixedPlacements (t);
    placements.push_back ({ "name editor", &t.nameEditor(), { 34, 10, 196, 48 } });
    placements.push_back ({ "preset next", &t.presetNextButton, { 237, 8, 20, 52 } });
    placements.push_back ({ "ok", &t.okButton, { 264, 8, 36, 52 } });
    placements.push_back ({ "cancel", &t.cancelButton, { 308, 8, 24, 52 } });
    // The hidden column keeps its last bounds.
    placements.push_back ({ "preset (hidden)", &t.presetButton, { 34, 8, 762, 52 } });
    expectPlacements (placements);

    t.endPresetNaming();
    // Leaving naming puts ">" back where the full-width preset button leaves room for it.
    EXPECT_EQ (t.presetNextButton.getBounds(), Bounds (803, 8, 20, 52));
}

TEST (TalvoToolbar, ShownControlsNeverOverlapAtTheDesignWidthOrNarrower)
{
    // The editor always gives the toolbar its design size and scales it, so 1314 is the
    // narrowest width it gets; narrower ones must still not overlap or go negative.
    ToolbarRig rig;
    auto& t = *rig.toolbar;

    for (const bool naming : { false, true })
    {
        naming ? t.beginPresetNaming() : t.endPresetNaming();

        // Steps of 37 from 1314 reach 19 after 35 steps, so 0 itself is never tried.
        for (int width = 1314; width >= 0; width -= 37)
        {
            t.setSize (width, 68);
            expectNoOverlapAndNoNegativeSize (t);
        }
    }

    // The normal layout with a message beside the preset name (OK on a blank name puts one there).
    t.setSize (1314, 68);
    // The loop above ends with naming on, so OK commits whatever the editor holds. The asserts
    // then confirm that it closed naming and left a message.
    t.okButton.onClick();
    ASSERT_FALSE (t.namingMode);
    ASSERT_TRUE (t.messageLine.isVisible());

    for (int width = 1314; width >= 0; width -= 37)
    {
        t.setSize (width, 68);
        expectNoOverlapAndNoNegativeSize (t);
    }
}

TEST (TalvoToolbar, PresetNamingSwapsThePresetControlsForTheNameEditor)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    // Set directly so that SAVE AS has a known name to offer.
    t.currentName = "Drum Bus";

    t.saveAsButton.onClick();

    EXPECT_TRUE (t.namingMode);
    EXPECT_EQ (t.nameEditor().getText(), "Drum Bus");
    for (auto* shown : { static_cast<juce::Component*> (&t.nameEditor()), static_cast<juce::Component*> (&t.okButton),
                         static_cast<juce::Component*> (&t.cancelButton) })
        EXPECT_TRUE (shown->isVisible());
    for (auto* hidden : { &t.presetButton, &t.saveButton, &t.saveAsButton })
        EXPECT_FALSE (hidden->isVisible());

    // X, Escape, OK and Return all leave naming mode.
    const std::function<void()> leaves[] = { t.cancelButton.onClick, t.nameEditor().onEscapeKey, t.okButton.onClick,
                                             t.nameEditor().onReturnKey };

    for (const auto& leave : leaves)
    {
        t.beginPresetNaming();
        leave();

        EXPECT_FALSE (t.namingMode);
        EXPECT_FALSE (t.nameEditor().isVisible());
        EXPECT_FALSE (t.okButton.isVisible());
        EXPECT_FALSE (t.cancelButton.isVisible());
        EXPECT_TRUE (t.presetButton.isVisible());
        EXPECT_TRUE (t.saveButton.isVisible());
        EXPECT_TRUE (t.saveAsButton.isVisible());
        // Back from naming, the preset button regains its full design width.
        EXPECT_EQ (t.presetButton.getBounds(), Bounds (34, 8, 762, 52));
    }

    // Once naming is over the box goes: while a JUCE 7 text editor exists, JUCE asks the X server
    // where the pointer is ten times a second. It comes back with the next naming.
    deliverPendingMessages();
    EXPECT_FALSE (t.hasNameEditor());
    t.saveAsButton.onClick();
    EXPECT_TRUE (t.hasNameEditor());
    // The rebuilt editor goes directly before OK, the same z-order slot the first test expects.
    EXPECT_EQ (t.getIndexOfChildComponent (&t.nameEditor()) + 1, t.getIndexOfChildComponent (&t.okButton));
}

// The name box is as tall as the buttons beside it. What it shows, the hint while it is empty or
// the typed name, sits on the box's middle line, left-aligned, inside an outline of the palette.
TEST (TalvoToolbar, NameEditorCentresItsTextInTheBoxWithAPaletteOutline)
{
    ConsoleLookAndFeel lookAndFeel;

    for (const juce::String typed : { "", "Lead Vocal" })
    {
        SCOPED_TRACE (typed.toStdString());
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        t.setLookAndFeel (&lookAndFeel);
        t.beginPresetNaming();
        t.nameEditor().setText (typed, false);

        const auto image = render (t);
        t.setLookAndFeel (nullptr);

        const auto box = t.nameEditor().getBounds();
        ASSERT_EQ (box.getHeight(), 48);
        // The pixel at the middle of the box's top edge is the outline colour. This is the same
        // colour as the toolbar's foot rule.
        EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getY()).getARGB(), 0xff2a2d34u);

        // The rows and columns inside the outline where text is drawn.
        const auto inside = box.reduced (2);
        // Each bound starts past its far side, so if no bright pixel is found then `top > bottom`
        // and the ASSERT below fails.
        int top = inside.getBottom(), bottom = inside.getY() - 1, left = inside.getRight();

        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                    left = std::min (left, x);
                }

        ASSERT_LE (top, bottom) << "no text drawn";
        // Rows `top..bottom` are inclusive, so their middle is `(top + bottom + 1) / 2`. For
        // example, a box at y 10, 48 tall, has centre 34, and the text must sit within 3 px of it.
        EXPECT_NEAR (static_cast<float> (top + bottom + 1) * 0.5f, static_cast<float> (box.getCentreY()), 3.0f)
            << top << " to " << bottom;
        // Text starting within 16 px of the box's left edge counts as left-aligned.
        EXPECT_LT (left - box.getX(), 16);
    }
}

TEST (TalvoToolbar, AdvancedButtonCallsTheEditorAndOnlyTheEditorChangesItsState)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;

    // With `onAdvancedToggle` unset, the click must do nothing, and above all not throw.
    t.advancedButton.onClick(); // no callback set: nothing happens

    int toggles = 0;
    t.onAdvancedToggle = [&toggles] { ++toggles; };
    t.advancedButton.onClick();

    EXPECT_EQ (toggles, 1);
    // The click reports to the callback but does not flip `active` itself; only
    // `setAdvancedActive` does.
    EXPECT_FALSE (t.advancedButton.active);

    t.setAdvancedActive (true);
    EXPECT_TRUE (t.advancedButton.active);
    t.setAdvancedActive (false);
    EXPECT_FALSE (t.advancedButton.active);
}

TEST (TalvoToolbar, PaintsADarkStripWithARuleAlongItsFoot)
{
    ConsoleLookAndFeel lookAndFeel;
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    t.setLookAndFeel (&lookAndFeel);

    const auto image = render (t);
    t.setLookAndFeel (nullptr);

    // Points between controls: the margin, the gaps beside the options and reset buttons.
    for (const auto& p : { juce::Point<int> (2, 30), juce::Point<int> (1280, 30), juce::Point<int> (1245, 34),
                           juce::Point<int> (900, 4) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff141519u) << p.toString();

    // Row 67 is the last of the 68-pixel height. The rule must span the strip from x 0 to 1313.
    for (const int x : { 0, 500, 1280, 1313 })
        EXPECT_EQ (image.getPixelAt (x, 67).getARGB(), 0xff2a2d34u) << x;
}
