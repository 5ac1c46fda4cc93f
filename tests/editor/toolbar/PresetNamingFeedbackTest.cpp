#include <gtest/gtest.h>

#include "editor/EditorRenders.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/presets/PresetDisplayName.h"
#include "editor/toolbar/ToolbarTestSupport.h"

#include <algorithm>

namespace
{
// Words repeated past any width the toolbar has, so that a shortened form is made of the same
// glyphs as the short name.
const juce::String longName = juce::String::repeatedString ("Lead Vocal ", 18).trimEnd();

// The rows of an area (in component pixels, read at `scale`) that hold bright text pixels.
juce::Range<int> textRows (const juce::Image& image, juce::Rectangle<int> area, float scale)
{
    const auto scaled = (area.toFloat() * scale).toNearestInt();
    auto top = scaled.getBottom(), bottom = scaled.getY() - 1;

    for (int y = scaled.getY(); y < scaled.getBottom(); ++y)
        for (int x = scaled.getX(); x < scaled.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    return { top, bottom + 1 };
}
} // namespace

// SAVE AS once put the caret after the offered name, so typing appended to it ("InitMy Vocal").
TEST (PresetNamingFeedback, SaveAsOffersTheCurrentNameSelectedSoTypingReplacesIt)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    t.applyPresetEntry (t.indexOf ("Init", false));

    t.saveAsButton.onClick();
    EXPECT_EQ (t.nameEditor().getHighlightedRegion(), juce::Range<int> (0, 4));

    t.nameEditor().insertTextAtCaret ("My Vocal");
    EXPECT_EQ (t.nameEditor().getText(), "My Vocal");
}

// A refused name once gave no sign at all. The reason now stands in amber beside the name editor,
// and goes when the name is edited.
TEST (PresetNamingFeedback, ARefusedNameSaysWhyBesideTheNameEditor)
{
    struct Case
    {
        juce::String typed;
        const char* reason;
    };

    const Case cases[] = {
        { "Drums/Kick", "cannot contain" },
        { "Bass?", "cannot contain" },
        { juce::String::repeatedString ("y", 201), "too long" },
        { "CON", "reserved" },
        { ".hidden", "cannot start with" },
    };

    LookedToolbar looked;
    auto& t = looked.t;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        t.saveAsButton.onClick();
        t.nameEditor().setText (c.typed, false);
        t.okButton.onClick();

        ASSERT_TRUE (t.namingMode);
        ASSERT_TRUE (t.messageLine.isVisible());
        EXPECT_TRUE (t.messageLine.getText().contains (c.reason)) << t.messageLine.getText();

        // Drawn, in one area of its own between the cancel button and the channel group.
        const auto area = t.messageLine.getBounds();
        EXPECT_GE (area.getX(), t.cancelButton.getRight());
        EXPECT_LE (area.getRight(), t.channelDownButton.getX());
        EXPECT_GT (amberPixels (snapshot (t, 1.0f), area, 1.0f), 100);

        // The editor reports edits later, by message: one for the refused text itself (typed just
        // before Return) keeps the reason; an edit that changes the text clears it.
        t.nameEditor().onTextChange();
        EXPECT_TRUE (t.messageLine.isVisible());

        t.nameEditor().setText ("Drums", false);
        t.nameEditor().onTextChange();
        EXPECT_FALSE (t.messageLine.isVisible());
        EXPECT_EQ (amberPixels (snapshot (t, 1.0f), area, 1.0f), 0);
        t.cancelButton.onClick();
    }
}

// A 200-byte name was squeezed into an unreadable font on the button and made its menu 2,164 px
// wide. It is shown shortened, in the button's own font, and the file keeps its whole name.
TEST (PresetNamingFeedback, LongNamesAreShortenedForDisplayOnly)
{
    LookedToolbar looked;
    auto& t = looked.t;
    auto& lookAndFeel = looked.lookAndFeel;

    t.saveAsButton.onClick();
    t.nameEditor().setText (longName, false);
    t.okButton.onClick();
    ASSERT_FALSE (t.namingMode) << t.messageLine.getText();
    ASSERT_TRUE (looked.rig.user.presetFile (longName).existsAsFile());
    EXPECT_EQ (looked.rig.harness.processor.apvts.state.getProperty ("talvoPresetName").toString(), longName);

    const auto shown = t.presetButton.getButtonText();
    const auto font = lookAndFeel.getTextButtonFont (t.presetButton, t.presetButton.getHeight());
    EXPECT_NE (shown, longName);
    EXPECT_TRUE (shown.startsWith ("Lead Vocal Lead"));
    EXPECT_TRUE (shown.endsWith ("Vocal Lead Vocal"));
    EXPECT_TRUE (shown.containsChar (0x2026));
    EXPECT_LE (getTextWidth (font, shown), static_cast<float> (t.presetButton.getWidth() - 8));
    EXPECT_EQ (t.presetButton.getTooltip(), longName);

    // Drawn in the same font as a short name: its letters are as tall.
    const auto longRows = textRows (snapshot (t, 1.0f), t.presetButton.getBounds(), 1.0f);
    t.applyPresetEntry (t.indexOf ("Lead Vocal", false));
    const auto shortRows = textRows (snapshot (t, 1.0f), t.presetButton.getBounds(), 1.0f);
    ASSERT_FALSE (longRows.isEmpty());
    EXPECT_EQ (longRows, shortRows);
    EXPECT_EQ (t.presetButton.getTooltip(), "");

    // The menu: the long entry is shortened and still ticked while current.
    t.applyPresetEntry (t.indexOf (longName, true));
    const auto menu = t.createPresetMenu();
    int widest = 0;
    bool tickedLongEntry = false;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        int width = 0, height = 0;
        lookAndFeel.getIdealPopupMenuItemSize (item.text, false, -1, width, height);
        widest = std::max (widest, width);
        tickedLongEntry = tickedLongEntry || (item.isTicked && item.text.containsChar (0x2026));
    }

    EXPECT_LE (widest, static_cast<int> (PresetDisplayName::maxMenuWidth) + 60);
    EXPECT_TRUE (tickedLongEntry);
}

// What a user sees, at the editor's smallest and largest scale: the toolbar with a long preset
// name, and with a refused name and its reason. The images are kept in editor-renders/.
TEST (PresetNamingFeedback, RendersAtBothScalesWithALongNameAndARefusal)
{
    LookedToolbar looked;
    auto& t = looked.t;
    t.saveAsButton.onClick();
    t.nameEditor().setText (longName, false);
    t.okButton.onClick();

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto suffix = juce::String (juce::roundToInt (scale * 100.0f));

        t.endPresetNaming();
        const auto named = snapshot (t, scale);
        saveEditorRender (named, "toolbar-long-name-" + suffix);
        EXPECT_FALSE (textRows (named, t.presetButton.getBounds(), scale).isEmpty());

        t.saveAsButton.onClick();
        t.nameEditor().setText ("Drums/Kick", false);
        t.okButton.onClick();
        const auto refused = snapshot (t, scale);
        saveEditorRender (refused, "toolbar-refused-name-" + suffix);
        EXPECT_GT (amberPixels (refused, t.messageLine.getBounds(), scale), static_cast<int> (100 * scale * scale));
    }
}
