/*
 * Checks what constructing ConsoleLookAndFeel sets up: the palette written onto JUCE colour ids,
 * the embedded regular typeface used for plain and popup-menu fonts, and four knob filmstrips
 * placed in the shared filmstrip cache. A small subclass re-exposes the strip and shadow-cache
 * members through using-declarations, so the tests can read them without changing the class.
 */
#include <gtest/gtest.h>

#include "editor/ConsoleFonts.h"
#include "editor/ConsoleLookAndFeel.h"
#include "editor/ConsolePalette.h"

namespace
{
// Opens the look-and-feel's strips and shadow cache to the tests.
struct InspectableLookAndFeel : ConsoleLookAndFeel
{
    using ConsoleLookAndFeel::freqStrip;
    using ConsoleLookAndFeel::gainStrip;
    using ConsoleLookAndFeel::mainStrip;
    using ConsoleLookAndFeel::otherStrip;
    using ConsoleLookAndFeel::shadowCache;
};
} // namespace

TEST (ConsoleLookAndFeel, ConstructionSetsThePaletteOnJuceColourIds)
{
    const ConsoleLookAndFeel lookAndFeel;

    // Each pair is a JUCE colour id and the exact ARGB it must hold. A zero value means fully
    // transparent, as for the slider text box outline and background. Entries like 0x294fae78 are
    // the accent 0xff4fae78 with a lower alpha byte.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff101114 },
        { juce::Slider::textBoxTextColourId, 0xffe2e4e8 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::rotarySliderFillColourId, 0xff4fae78 },
        { juce::Label::textColourId, 0xffe2e4e8 },
        { juce::ComboBox::backgroundColourId, 0xff181a1f },
        { juce::ComboBox::textColourId, 0xffe2e4e8 },
        { juce::ComboBox::outlineColourId, 0xff2a2d34 },
        { juce::ComboBox::arrowColourId, 0xff4fae78 },
        { juce::PopupMenu::backgroundColourId, 0xff1d2025 },
        { juce::PopupMenu::textColourId, 0xffe2e4e8 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x294fae78 },
        { juce::PopupMenu::highlightedTextColourId, 0xfff0f2f5 },
        { juce::PopupMenu::headerTextColourId, 0xff80858e },
        { juce::TextButton::buttonColourId, 0xff181a1f },
        { juce::TextButton::buttonOnColourId, 0x594fae78 },
        { juce::TextButton::textColourOffId, 0xff80858e },
        { juce::TextButton::textColourOnId, 0xffe2e4e8 },
        { juce::TextEditor::backgroundColourId, 0xff141619 },
        { juce::TextEditor::textColourId, 0xffe2e4e8 },
        { juce::TextEditor::outlineColourId, 0xff2a2d34 },
        { juce::ListBox::backgroundColourId, 0xff181a1f },
    };

    // Colour ids are plain integers, so a failure prints the id in hex to show which entry
    // differs.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
}

TEST (ConsoleLookAndFeel, EmbeddedRegularFaceIsTheDefaultSansSerifFace)
{
    ConsoleLookAndFeel lookAndFeel;

    // A default 12-point font must resolve to the same typeface pointer as getEmbeddedTypeface
    // (false), the non-bold embedded face.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f)), getEmbeddedTypeface (false));

    // JUCE 7 resolves plain fonts through its default look-and-feel, which this one never
    // becomes: the fonts it hands to JUCE's own texts carry the embedded face themselves.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
    // This compares pointers, so the popup menu font must carry the embedded face itself.
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), getEmbeddedTypeface (false));
}

TEST (ConsoleLookAndFeel, ConstructionLoadsTheFourKnobStrips)
{
    const InspectableLookAndFeel lookAndFeel;

    // Each strip must be 128 px wide and hold 150 frames, each 128 px tall.
    for (const auto* strip : { &lookAndFeel.mainStrip, &lookAndFeel.gainStrip, &lookAndFeel.freqStrip, &lookAndFeel.otherStrip })
    {
        EXPECT_EQ (strip->strip.getWidth(), 128);
        EXPECT_EQ (strip->frameCount, 150);
        EXPECT_EQ (strip->frameHeight, 128);
    }

    // The shared cache must hold exactly four images, one per strip.
    EXPECT_EQ (getFilmstripCache()->images.size(), 4u);
    // The shadow cache must be empty straight after construction.
    EXPECT_TRUE (lookAndFeel.shadowCache.empty());
}
