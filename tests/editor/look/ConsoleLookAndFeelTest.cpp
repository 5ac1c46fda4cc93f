/*
 * Drives the console look-and-feel through its public drawing and font calls, and through a
 * subclass that exposes its strips and shadow cache, then checks colours, fonts and pixels of the
 * results. Knob tests first replace the constructor's strips with coded ones whose pixels carry
 * the frame index in red and a strip code in green, so one sampled pixel shows which frame of
 * which strip was drawn. Helpers paint into fresh transparent ARGB images, optionally under a
 * scale transform, and then search or compare pixels. Sliders and buttons are attached to the
 * look-and-feel only while they are painted or read, and are detached again before they are
 * destroyed.
 */
#include <gtest/gtest.h>

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsoleLookAndFeel.h"
#include "editor/look/ConsolePalette.h"

#include <functional>
#include <limits>
#include <tuple>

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

// A plain font of the given height with no typeface of its own, in the spelling each JUCE keeps
// (JUCE 8 deprecates the height constructor in favour of FontOptions).
juce::Font unnamedPlainFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
} // namespace

TEST (ConsoleLookAndFeel, ConstructionSetsThePaletteOnJuceColourIds)
{
    const ConsoleLookAndFeel lookAndFeel;

    // Each pair holds a JUCE colour id and the exact 32-bit ARGB value expected for it, including
    // the entries with zero alpha.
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

    // On failure the id is printed in hex, because the ids are plain integers that would otherwise
    // not identify the entry.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
}

TEST (ConsoleLookAndFeel, EmbeddedRegularFaceIsTheDefaultSansSerifFace)
{
    ConsoleLookAndFeel lookAndFeel;

    // A font with no typeface of its own must resolve to the embedded face selected by false, the
    // same face the label and combo box fonts carry.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (unnamedPlainFont (12.0f)), getEmbeddedTypeface (false));

    // JUCE 7 resolves plain fonts through its default look-and-feel, which this one never
    // becomes: the fonts it hands to JUCE's own texts carry the embedded face themselves.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), getEmbeddedTypeface (false));
}

TEST (ConsoleLookAndFeel, ConstructionLoadsTheFourKnobStrips)
{
    const InspectableLookAndFeel lookAndFeel;

    // Each strip, as loaded by the constructor, must be one 128 px wide column of 150 frames, each
    // 128 px tall.
    for (const auto* strip :
         { &lookAndFeel.mainStrip, &lookAndFeel.gainStrip, &lookAndFeel.freqStrip, &lookAndFeel.otherStrip })
    {
        EXPECT_EQ (strip->strip.getWidth(), 128);
        EXPECT_EQ (strip->frameCount, 150);
        EXPECT_EQ (strip->frameHeight, 128);
    }

    // The cache comes from a free function rather than from this instance; its four images match
    // the four strip holders.
    EXPECT_EQ (getFilmstripCache()->images.size(), 4u);
    // No knob has been drawn yet, so no shadow has been rendered into the cache.
    EXPECT_TRUE (lookAndFeel.shadowCache.empty());
}

namespace
{
// The knob sweep passed to every rotary draw is symmetric about zero, so position 0.5 lands at
// angle zero, straight up, as the last check of the zero-marker test relies on.
constexpr float startAngle = -2.3561945f;
constexpr float endAngle = 2.3561945f;

// A strip whose frame k is filled with red = k and the given green, so a drawn pixel tells both the
// frame and the strip it came from.
juce::Image makeCodedStrip (juce::uint8 green, juce::uint8 alpha = 255, int frameSize = 16)
{
    // Frames are stacked in one column, frame k covering rows k * frameSize up to (k + 1) *
    // frameSize - 1; the final true clears the image to transparent first.
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * FilmstripStrip::framesPerStrip, true);
    juce::Graphics g (strip);

    for (int k = 0; k < FilmstripStrip::framesPerStrip; ++k)
    {
        // Blue is fixed at 30 so isFramePixel can tell strip pixels apart from ticks, shadow and
        // texts; red holds k, which fits a byte because the position test expects the last frame
        // to be 149.
        g.setColour (juce::Colour ((juce::uint8) k, green, (juce::uint8) 30, alpha));
        g.fillRect (0, k * frameSize, frameSize, frameSize);
    }

    return strip;
}

// Coded strips in all four holders: green 4 main, 1 gain, 2 freq, 3 other.
void loadCodedStrips (InspectableLookAndFeel& lookAndFeel, juce::uint8 alpha = 255)
{
    // These calls replace whatever the constructor loaded into each holder; with alpha 0 the
    // frames draw nothing, while the shadow, ticks and texts still draw.
    loadFilmstrip (lookAndFeel.mainStrip, makeCodedStrip (4, alpha));
    loadFilmstrip (lookAndFeel.gainStrip, makeCodedStrip (1, alpha));
    loadFilmstrip (lookAndFeel.freqStrip, makeCodedStrip (2, alpha));
    loadFilmstrip (lookAndFeel.otherStrip, makeCodedStrip (3, alpha));
}

struct KnobSlider : juce::Slider
{
    // The defaults give the symmetric -12 to 12 range that the zero-marker and end-text tests rely
    // on; one decimal place and the dB suffix make the range ends read "-12.0 dB" and "12.0 dB".
    KnobSlider (double minimum = -12.0, double maximum = 12.0)
        : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
    {
        setRange (minimum, maximum);
        setNumDecimalPlacesToDisplay (1);
        setTextValueSuffix (" dB");
    }
};

juce::Image paintKnob (ConsoleLookAndFeel& lookAndFeel, juce::Slider& slider, int width, int height, float position,
                       float scale = 1.0f)
{
    // The image is sized in device pixels: width times scale, rounded up, and never below 1, so a
    // zero-sized knob still gets a valid image; for example, 100 at scale 1.5 gives 150.
    juce::Image image (juce::Image::ARGB, std::max (1, (int) std::ceil ((float) width * scale)),
                       std::max (1, (int) std::ceil ((float) height * scale)), true);
    juce::Graphics g (image);
    // Drawing then happens in logical pixels, and the scale set here is the one the shadow cache
    // key carries, as the shadow test shows.
    g.addTransform (juce::AffineTransform::scale (scale));
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, position, startAngle, endAngle, slider);
    return image;
}

// Stops at the first matching pixel; an image with no pixels gives false.
bool anyPixel (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

    return false;
}

// True only for an opaque pixel of a coded strip: blue 30 and a green from 1 to 4, the four strip
// codes.
bool isFramePixel (juce::Colour pixel) noexcept
{
    return pixel.getBlue() == 30 && pixel.getGreen() >= 1 && pixel.getGreen() <= 4 && pixel.getAlpha() == 255;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes count as different without any pixel comparison.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (ConsoleLookAndFeel, KnobPositionSelectsTheFrame)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);
    KnobSlider slider;

    // The expected frames match position × 149 rounded down: 0.5 gives 74.5, so frame 74, and
    // 0.999 gives 148.85, so frame 148. Positions below 0, above 1 or NaN land on the first or
    // last frame.
    const std::pair<float, int> cases[] = { { -0.5f, 0 },
                                            { 0.0f, 0 },
                                            { 0.5f, 74 },
                                            { 1.0f, 149 },
                                            { 1.5f, 149 },
                                            { 0.999f, 148 },
                                            { std::numeric_limits<float>::quiet_NaN(), 0 } };

    for (const auto& [position, frame] : cases)
    {
        SCOPED_TRACE (position);
        // The centre pixel lies inside the drawn frame, so its red is the frame index and its
        // green the strip code, 4 for main.
        const auto centre = paintKnob (lookAndFeel, slider, 100, 100, position).getPixelAt (50, 50);
        EXPECT_EQ (centre.getRed(), frame);
        EXPECT_EQ (centre.getGreen(), 4);
    }
}

TEST (ConsoleLookAndFeel, FilmstripPropertyChoosesTheStripAndFallsBackToMain)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);
    KnobSlider slider;

    // Names are matched exactly and case-sensitively; "Gain", an unknown name, an empty string or
    // no property at all all draw the main strip, green 4.
    const std::pair<const char*, int> cases[] = { { "gain", 1 }, { "freq", 2 },    { "other", 3 }, { "main", 4 },
                                                  { "Gain", 4 }, { "unknown", 4 }, { "", 4 },      { nullptr, 4 } };

    for (const auto& [name, green] : cases)
    {
        SCOPED_TRACE (name == nullptr ? "(absent)" : name);

        // The same slider is reused across cases, so the absent case must remove the property left
        // behind by the previous one.
        if (name == nullptr)
            slider.getProperties().remove ("filmstrip");
        else
            slider.getProperties().set ("filmstrip", name);

        EXPECT_EQ (paintKnob (lookAndFeel, slider, 100, 100, 0.5f).getPixelAt (50, 50).getGreen(), green);
    }

    // A named strip that did not load is drawn from the main strip.
    loadFilmstrip (lookAndFeel.gainStrip, juce::Image());
    slider.getProperties().set ("filmstrip", "gain");
    // Green 4 here shows that an empty gain holder falls back to the main strip instead of drawing
    // nothing.
    EXPECT_EQ (paintKnob (lookAndFeel, slider, 100, 100, 0.5f).getPixelAt (50, 50).getGreen(), 4);
}

TEST (ConsoleLookAndFeel, WithoutAnyStripTheVectorKnobIsDrawn)
{
    InspectableLookAndFeel lookAndFeel;

    // With empty images in all four holders there is no strip to fall back to, so the vector knob
    // is drawn even though the slider asks for gain.
    for (auto* strip :
         { &lookAndFeel.mainStrip, &lookAndFeel.gainStrip, &lookAndFeel.freqStrip, &lookAndFeel.otherStrip })
        loadFilmstrip (*strip, juce::Image());

    KnobSlider slider;
    slider.getProperties().set ("filmstrip", "gain");
    // The slider is attached only so its fill colour resolves through this look-and-feel, and it
    // is detached right after painting.
    slider.setLookAndFeel (&lookAndFeel);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto image = paintKnob (lookAndFeel, slider, 100, 100, 1.0f);
    slider.setLookAndFeel (nullptr);
    // The pixel expectations below use this accent as the fill colour.
    ASSERT_EQ (fill, ConsolePalette::accent);

    // Body in the middle, pointer towards the end angle, no shadow rendered.
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colour (0xff24262c).interpolatedWith (fill, 0.1f));
    // At position 1.0 the pointer aims at the end angle, towards the lower right, so (68, 68)
    // falls on it.
    EXPECT_EQ (image.getPixelAt (68, 68), ConsolePalette::text);
    EXPECT_TRUE (lookAndFeel.shadowCache.empty());

    // At the end position the value arc covers the whole track: fill colour on its right side.
    EXPECT_EQ (image.getPixelAt (95, 50), fill);
}

TEST (ConsoleLookAndFeel, KnobOfAHundredPixelsDrawsItsFrameIntoWholePixels)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);
    KnobSlider slider;

    // The frame is asked for at (13.83, 13.83, 72.33, 72.33) and fills (13, 13, 73, 73).
    const auto image = paintKnob (lookAndFeel, slider, 100, 100, 0.0f);

    // Each pair of points straddles one edge of the frame. The requested 13.83 is rounded down to
    // 13 and the size 72.33 is rounded up to 73, so columns and rows 13 to 85 are covered and 12
    // and 86 are not.
    for (const auto& [x, y, inside] : { std::tuple { 13, 50, true },
                                        { 85, 50, true },
                                        { 50, 13, true },
                                        { 50, 85, true },
                                        { 12, 50, false },
                                        { 86, 50, false },
                                        { 50, 12, false },
                                        { 50, 86, false } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        // Green 4 together with blue 30 identifies a main-strip pixel, whichever frame it came
        // from.
        EXPECT_EQ (image.getPixelAt (x, y).getGreen() == 4 && image.getPixelAt (x, y).getBlue() == 30, inside);
    }
}

TEST (ConsoleLookAndFeel, ShadowIsRenderedOncePerSizeAndScale)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);
    KnobSlider slider;

    struct Case
    {
        float scale;
        int width, height;
    };

    // The expected shadow image sizes in device pixels grow with the scale: 75 × 79 at 1, 112 ×
    // 118 at 1.5 and 149 × 158 at 2.
    for (const auto& c : { Case { 1.0f, 75, 79 }, Case { 1.5f, 112, 118 }, Case { 2.0f, 149, 158 } })
    {
        SCOPED_TRACE (c.scale);
        // Two positions at the same size and scale must share one cache entry, because the shadow
        // does not change with the frame drawn.
        paintKnob (lookAndFeel, slider, 100, 100, 0.3f, c.scale);
        paintKnob (lookAndFeel, slider, 100, 100, 0.6f, c.scale);

        // The key pairs the 73 px frame size times 64 with the scale times 4096; at scale 1.5 it
        // is (4672, 6144).
        const std::pair key { 73 * 64, juce::roundToInt (c.scale * 4096.0f) };
        ASSERT_EQ (lookAndFeel.shadowCache.count (key), 1u);

        const auto& shadow = lookAndFeel.shadowCache.at (key);
        EXPECT_EQ (shadow.getWidth(), c.width);
        EXPECT_EQ (shadow.getHeight(), c.height);

        // 45 % in the middle, fading to nothing at the corners, in the shadow colour.
        const auto middle = shadow.getPixelAt (c.width / 2, c.height / 2);
        // 115 out of 255 is the 45 % named above; red gets a tolerance because translucent pixels
        // are read back from premultiplied storage.
        EXPECT_NEAR (middle.getAlpha(), 115, 1);
        EXPECT_NEAR (middle.getRed(), ConsolePalette::shadow.getRed(), 2);
        // The corner pixel must be fully transparent.
        EXPECT_EQ (shadow.getPixelAt (0, 0).getAlpha(), 0);
    }

    // Three scales leave exactly one entry each.
    EXPECT_EQ (lookAndFeel.shadowCache.size(), 3u);
}

TEST (ConsoleLookAndFeel, ShadowFallsBelowAndRightOfTheKnob)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel, 0); // clear frames: only the shadow, ticks and texts show
    // A 0 to 10 range puts zero at one end, which the marker test shows draws no zero marker, so
    // no opaque light stroke enters the image.
    KnobSlider slider (0.0, 10.0);
    // Blank end texts replace the range-derived ones, keeping the range labels out of the measured
    // ink.
    slider.getProperties().set ("scaleLo", "");
    slider.getProperties().set ("scaleHi", "");

    const auto image = paintKnob (lookAndFeel, slider, 100, 100, 0.5f);

    // This is the alpha-weighted centroid of the dark pixels, with each pixel counted at its
    // centre, x + 0.5.
    double sum = 0, sumX = 0, sumY = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getRed() < 40) // tick marks are light; the shadow is near black
            {
                sum += pixel.getAlpha();
                sumX += pixel.getAlpha() * (x + 0.5);
                sumY += pixel.getAlpha() * (y + 0.5);
            }
        }
    }

    // Knob centre (50, 50); the shadow's is 1.5 px right and 3.07 px down of it (its image is
    // centred on floor-aligned whole pixels: 2 px right, 3 + 73/128 px down of left + S/2).
    ASSERT_GT (sum, 0.0);
    EXPECT_NEAR (sumX / sum, 51.5, 0.15);
    EXPECT_NEAR (sumY / sum, 53.07, 0.15);
}

TEST (ConsoleLookAndFeel, ZeroMarkerShowsOnlyWhenZeroIsInsideTheRange)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel, 0);

    struct Case
    {
        double minimum, maximum;
        bool marker;
    };

    // The marker is drawn only when zero lies inside the range and more than 1 % but at least 2 %
    // of the span from either end. -2 to 98 draws it, -1 to 99 does not, and a range ending
    // exactly at 0 never does.
    const Case cases[] = { { -12.0, 12.0, true }, { -2.0, 98.0, true },  { -98.0, 2.0, true },  { 0.0, 10.0, false },
                           { -10.0, 0.0, false }, { -1.0, 99.0, false }, { -99.0, 1.0, false }, { 5.0, 10.0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + " to " + juce::String (c.maximum));
        KnobSlider slider (c.minimum, c.maximum);
        slider.getProperties().set ("scaleLo", "");
        slider.getProperties().set ("scaleHi", "");

        // The marker is the only opaque light stroke (ticks are translucent).
        const auto image = paintKnob (lookAndFeel, slider, 100, 100, 0.5f);
        EXPECT_EQ (anyPixel (image, [] (juce::Colour p) { return p.getAlpha() > 0xf0 && p.getRed() > 0xd0; }),
                   c.marker);
    }

    // Straight up for a symmetric range.
    KnobSlider symmetric;
    symmetric.getProperties().set ("scaleLo", "");
    symmetric.getProperties().set ("scaleHi", "");
    // Row 7 on the centre column falls on the marker; red 0xe2 matches the text colour entries in
    // the construction table.
    EXPECT_EQ (paintKnob (lookAndFeel, symmetric, 100, 100, 0.5f).getPixelAt (50, 7).getRed(), 0xe2);
}

TEST (ConsoleLookAndFeel, EndTextsComeFromPropertiesOrTheRangeWithoutFractions)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);

    KnobSlider fromRange; // its ends read "-12.0 dB" and "12.0 dB"
    KnobSlider fromProperties;
    fromProperties.getProperties().set ("scaleLo", "-12 dB");
    fromProperties.getProperties().set ("scaleHi", "12 dB");
    KnobSlider keptAsGiven;
    keptAsGiven.getProperties().set ("scaleLo", "-12.0 dB");
    keptAsGiven.getProperties().set ("scaleHi", "12 dB");
    KnobSlider blank;
    blank.getProperties().set ("scaleLo", "");
    blank.getProperties().set ("scaleHi", "");

    // Range-derived end texts drop the fraction, so they render exactly like the properties "-12
    // dB" and "12 dB". Property texts are drawn as given, so "-12.0 dB" stays as it is, and blank
    // properties suppress the range texts instead of falling back to them.
    const auto expected = paintKnob (lookAndFeel, fromProperties, 100, 100, 0.5f);
    EXPECT_TRUE (sameImages (paintKnob (lookAndFeel, fromRange, 100, 100, 0.5f), expected));
    EXPECT_FALSE (sameImages (paintKnob (lookAndFeel, keptAsGiven, 100, 100, 0.5f), expected));
    EXPECT_FALSE (sameImages (paintKnob (lookAndFeel, blank, 100, 100, 0.5f), expected));
}

TEST (ConsoleLookAndFeel, TinyAndOddKnobSizesDrawWithoutShadowOrFrameBelowAPixel)
{
    InspectableLookAndFeel lookAndFeel;
    loadCodedStrips (lookAndFeel);
    KnobSlider slider;

    struct Case
    {
        int width, height;
        float scale;
        bool hasBody;
    };

    // 9 px gives a 1 px box and a knob 0.79 px across; 17 px at half scale is 8.5 device px.
    const Case cases[] = { { 0, 0, 1.0f, false },  { 3, 3, 1.0f, false },  { 9, 9, 1.0f, false },
                           { 17, 17, 0.5f, true }, { 86, 71, 1.0f, true }, { 71, 86, 1.5f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.scale));
        // The cache is cleared for each case so the size check below counts only this case's
        // shadow: one when a frame was drawn, none otherwise.
        lookAndFeel.shadowCache.clear();

        for (const float position : { 0.0f, 0.5f, 1.0f })
        {
            const auto image = paintKnob (lookAndFeel, slider, c.width, c.height, position, c.scale);
            // Frame pixels appear exactly when the case has a body, at every position.
            EXPECT_EQ (anyPixel (image, isFramePixel), c.hasBody);
        }

        EXPECT_EQ (lookAndFeel.shadowCache.size(), c.hasBody ? 1u : 0u);
    }
}

TEST (ConsoleLookAndFeel, TextButtonFontHeights)
{
    ConsoleLookAndFeel lookAndFeel;

    struct Case
    {
        int buttonHeight;
        bool compact;
        float fontHeight;
    };

    // Ordinary buttons step down as the height drops: 24 and 21 give 15, 19 gives 13, and 14 or
    // less gives 11. Compact buttons give 10 at 24 and at 0, 11.88 at 36 and 13 at 48.
    const Case cases[] = { { 24, false, 15.0f }, { 21, false, 15.0f }, { 19, false, 13.0f }, { 14, false, 11.0f },
                           { 12, false, 11.0f }, { 0, false, 11.0f },  { 24, true, 10.0f },  { 36, true, 11.88f },
                           { 48, true, 13.0f },  { 0, true, 10.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.buttonHeight) + (c.compact ? " compact" : ""));
        juce::TextButton button ("EQ");

        if (c.compact)
            button.getProperties().set ("compact", true);

        // Every case must carry the embedded face selected by true, not the one plain labels use.
        const auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_NEAR (font.getHeight(), c.fontHeight, 1.0e-4f);
        EXPECT_EQ (font.getTypefacePtr(), getEmbeddedTypeface (true));
    }

    juce::TextButton notCompact ("EQ");
    // An explicit false counts as not compact, so only a true value switches to compact sizing.
    notCompact.getProperties().set ("compact", false);
    EXPECT_EQ (lookAndFeel.getTextButtonFont (notCompact, 24).getHeight(), 15.0f);
}

TEST (ConsoleLookAndFeel, LabelAndComboBoxFonts)
{
    ConsoleLookAndFeel lookAndFeel;

    // Label font height follows the label height: 10 gives 10, 16 gives 12, 18 gives 14 and 30
    // gives 15.
    for (const auto& [labelHeight, fontHeight] :
         { std::pair { 18, 14.0f }, { 10, 10.0f }, { 16, 12.0f }, { 30, 15.0f } })
    {
        juce::Label label ({}, "Gain");
        label.setSize (100, labelHeight);
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_EQ (font.getHeight(), fontHeight) << labelHeight;
        EXPECT_EQ (font.getTypefacePtr(), getEmbeddedTypeface (false));
    }

    juce::ComboBox box;
    // The combo box font is 13 whatever the box, in the same embedded face as labels.
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefacePtr(), getEmbeddedTypeface (false));
}

TEST (ConsoleLookAndFeel, FitWidthLabelShrinksItsTextIntoTheLabel)
{
    ConsoleLookAndFeel lookAndFeel;

    // Any value of fitWidth turns fitting on, false and a string included; only a label without
    // the property keeps its full size.
    for (const auto& value : { juce::var (true), juce::var (false), juce::var ("any") })
    {
        juce::Label label ({}, "Analog channel variation");
        label.setSize (80, 18);
        label.getProperties().set ("fitWidth", value);

        const auto border = lookAndFeel.getLabelBorderSize (label);
        // The text must fit in the label's width, less its left and right border, times 0.97.
        const auto maxWidth = (float) (80 - border.getLeftAndRight()) * 0.97f;
        const auto font = lookAndFeel.getLabelFont (label);

        EXPECT_LT (font.getHeight(), 14.0f);
        // A thousandth of a pixel of slack absorbs float rounding in the measured width.
        EXPECT_LE (getTextWidth (font, label.getText()), maxWidth + 1.0e-3f);
    }

    // Without the property the text keeps its size.
    juce::Label plain ({}, "Analog channel variation");
    plain.setSize (80, 18);
    EXPECT_EQ (lookAndFeel.getLabelFont (plain).getHeight(), 14.0f);
}

namespace
{
// Red is passed as the background colour; the expected fills in the background test show that it
// is not the colour drawn.
juce::Image paintButton (ConsoleLookAndFeel& lookAndFeel, juce::TextButton& button, bool highlighted, bool down)
{
    button.setLookAndFeel (&lookAndFeel);
    // The image is at least 1 px each way, so a zero-sized button still gets a valid image.
    juce::Image image (juce::Image::ARGB, std::max (1, button.getWidth()), std::max (1, button.getHeight()), true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    lookAndFeel.drawButtonText (g, button, highlighted, down);
    button.setLookAndFeel (nullptr);
    return image;
}

// Columns and rows that hold ink lighter than the button's fill.
juce::Rectangle<int> textInk (const juce::Image& image)
{
    juce::Rectangle<int> ink;

    // Brightness above 0.3 separates text ink from the dark fill; the result is the bounding box
    // of all such pixels, or empty if there are none.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance);
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
}
} // namespace

TEST (ConsoleLookAndFeel, ButtonBackgroundFollowsToggleHoverAndPress)
{
    ConsoleLookAndFeel lookAndFeel;
    // This is the buttonOnColourId value from the construction table.
    const auto on = juce::Colour (0x594fae78);

    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour fill;
    };

    // Hover brightens the surface by 0.06 and press by 0.12. A toggled button is filled with the
    // on colour at alpha 0x3d instead, also brightened by 0.12 when pressed.
    const Case cases[] = {
        { false, false, false, ConsolePalette::surface },
        { false, true, false, ConsolePalette::surface.brighter (0.06f) },
        { false, true, true, ConsolePalette::surface.brighter (0.12f) },
        { true, false, false, on.withAlpha ((juce::uint8) 0x3d) },
        { true, false, true, on.withAlpha ((juce::uint8) 0x3d).brighter (0.12f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.toggled) + juce::String ((int) c.highlighted)
                      + juce::String ((int) c.down));
        juce::TextButton button;
        button.setSize (60, 24);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // Translucent fills come back through premultiplied pixels: a few steps of rounding.
        const auto image = paintButton (lookAndFeel, button, c.highlighted, c.down);
        expectColourNear (image.getPixelAt (30, 12), c.fill, c.toggled ? 4 : 1);
    }

    juce::TextButton empty;
    empty.setSize (1, 1);
    paintButton (lookAndFeel, empty, false, false); // nothing to draw, nothing to fail
}

TEST (ConsoleLookAndFeel, ButtonTextShrinksToFitAndDimsWhenDisabled)
{
    ConsoleLookAndFeel lookAndFeel;
    const juce::String text ("CHANNEL ASSIGNMENT");

    juce::TextButton wide (text);
    wide.setSize (400, 24);
    juce::TextButton narrow (text);
    narrow.setSize (90, 24);

    const auto wideInk = textInk (paintButton (lookAndFeel, wide, false, false));
    const auto narrowInk = textInk (paintButton (lookAndFeel, narrow, false, false));

    ASSERT_FALSE (wideInk.isEmpty());
    ASSERT_FALSE (narrowInk.isEmpty());
    // At 400 px the text keeps its full size, with more than 82 px of ink. At 90 px it shrinks, so
    // its ink is shorter and stays within x 4 to 86, at least 4 px from each side.
    EXPECT_GT (wideInk.getWidth(), 82);
    EXPECT_LT (narrowInk.getHeight(), wideInk.getHeight());
    EXPECT_GE (narrowInk.getX(), 4);
    EXPECT_LE (narrowInk.getRight(), 86);

    // Off text colour at full alpha when enabled, at half alpha when disabled.
    const auto brightestAlpha = [] (const juce::Image& image)
    {
        int alpha = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = std::max (alpha, (int) image.getPixelAt (x, y).getAlpha());

        return alpha;
    };

    juce::TextButton disabled (text);
    disabled.setSize (400, 24);
    disabled.setEnabled (false);

    // Only the text is drawn, into a clear image, so the brightest alpha belongs to the text
    // alone: about 128, half of full.
    juce::Image textOnly (juce::Image::ARGB, 400, 24, true);
    {
        juce::Graphics g (textOnly);
        disabled.setLookAndFeel (&lookAndFeel);
        lookAndFeel.drawButtonText (g, disabled, false, false);
        disabled.setLookAndFeel (nullptr);
    }
    EXPECT_NEAR (brightestAlpha (textOnly), 128, 2);
}

TEST (ConsoleLookAndFeel, PopupMenuBackgroundIsAVerticalGradientWithARoundedOutline)
{
    ConsoleLookAndFeel lookAndFeel;

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 200, 100);
    }

    // The fill goes from 0xff202329 near the top to 0xff1b1e23 near the bottom. Row 0 lies on the
    // outline, and the corner outside the rounding still gets the top fill instead of staying
    // transparent.
    expectColourNear (image.getPixelAt (100, 2), juce::Colour (0xff202329));
    expectColourNear (image.getPixelAt (100, 97), juce::Colour (0xff1b1e23));
    expectColourNear (image.getPixelAt (100, 0), juce::Colour (0xff34383f), 3);
    expectColourNear (image.getPixelAt (0, 0), juce::Colour (0xff202329), 3); // outside the rounded outline

    // Menus of no height draw without a gradient to divide by.
    for (const auto height : { 0, 1 })
    {
        // Heights 0 and 1 only have to draw without failing; nothing in the result is checked.
        juce::Image flat (juce::Image::ARGB, 50, 2, true);
        juce::Graphics g (flat);
        lookAndFeel.drawPopupMenuBackground (g, 50, height);
    }
}

// The menu's colour is opaque, so JUCE gives the menu an opaque window: every pixel of it must
// come from the background, the corners outside the rounded outline too, or they keep whatever the
// window held before (white under X11).
TEST (ConsoleLookAndFeel, PopupMenuBackgroundCoversItsWholeOpaqueWindow)
{
    ConsoleLookAndFeel lookAndFeel;
    // The test only holds if the menu colour really is opaque.
    EXPECT_TRUE (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).isOpaque());

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto width = 180, height = 240;

        const auto paintOver = [&] (juce::Colour before)
        {
            // An RGB image has no alpha, like the opaque window. It is filled first with white and
            // then with black, and any pixel that differs between the two is one the background
            // left untouched.
            juce::Image window (juce::Image::RGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale),
                                false);
            juce::Graphics g (window);
            g.fillAll (before);
            g.addTransform (juce::AffineTransform::scale (scale));
            lookAndFeel.drawPopupMenuBackground (g, width, height);
            return window;
        };

        const auto overWhite = paintOver (juce::Colours::white);
        const auto overBlack = paintOver (juce::Colours::black);
        int showingThrough = 0;

        for (int y = 0; y < overWhite.getHeight(); ++y)
            for (int x = 0; x < overWhite.getWidth(); ++x)
                showingThrough += overWhite.getPixelAt (x, y) != overBlack.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (showingThrough, 0);
    }
}

TEST (ConsoleLookAndFeel, HighlightedMenuItemGetsAnAccentBar)
{
    ConsoleLookAndFeel lookAndFeel;

    struct Case
    {
        bool separator, active, highlighted, bar;
    };

    // The bar appears only for an active, highlighted item that is not a separator.
    for (const auto& c : { Case { false, true, true, true }, Case { false, true, false, false },
                           Case { false, false, true, false }, Case { true, true, true, false } })
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuItem (g, { 10, 5, 180, 30 }, c.separator, c.active, c.highlighted, false, false,
                                           "Vocal Air", {}, nullptr, nullptr);
        }

        // With the item starting at x 10, the bar covers columns 11 and 12 but not 13, and reaches
        // row 8 but not row 6.
        EXPECT_EQ (image.getPixelAt (11, 20) == ConsolePalette::accent, c.bar);
        EXPECT_EQ (image.getPixelAt (12, 8) == ConsolePalette::accent, c.bar);
        EXPECT_NE (image.getPixelAt (13, 20), ConsolePalette::accent);
        EXPECT_NE (image.getPixelAt (11, 6), ConsolePalette::accent);
    }
}

TEST (ConsoleLookAndFeel, LinearSlidersFillTrackValueAndThumb)
{
    ConsoleLookAndFeel lookAndFeel;
    juce::Slider slider;

    const auto paint = [&] (int width, int height, float position, juce::Slider::SliderStyle style)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // Minimum and maximum positions are passed as 0; the slider position of 100 px on the 200
        // px track is where the value fill ends and the thumb sits.
        lookAndFeel.drawLinearSlider (g, 0, 0, width, height, position, 0.0f, 0.0f, style, slider);
        return image;
    };

    // Horizontal: accent left of the thumb, outline track right of it, the thumb in the text
    // colour at 100, and nothing above the track at row 2.
    const auto horizontal = paint (200, 20, 100.0f, juce::Slider::LinearHorizontal);
    EXPECT_EQ (horizontal.getPixelAt (50, 10), ConsolePalette::accent);
    EXPECT_EQ (horizontal.getPixelAt (150, 10), ConsolePalette::outline);
    EXPECT_EQ (horizontal.getPixelAt (100, 10), ConsolePalette::text);
    EXPECT_EQ (horizontal.getPixelAt (150, 2).getAlpha(), 0);

    // Vertical fills from the bottom up: accent below 100 and outline above it.
    const auto vertical = paint (20, 200, 100.0f, juce::Slider::LinearVertical);
    EXPECT_EQ (vertical.getPixelAt (10, 150), ConsolePalette::accent);
    EXPECT_EQ (vertical.getPixelAt (10, 50), ConsolePalette::outline);
    EXPECT_EQ (vertical.getPixelAt (10, 100), ConsolePalette::text);

    // Other styles are JUCE's.
    const auto bar = paint (200, 20, 100.0f, juce::Slider::LinearBar);
    EXPECT_NE (bar.getPixelAt (50, 10), ConsolePalette::accent);
}
