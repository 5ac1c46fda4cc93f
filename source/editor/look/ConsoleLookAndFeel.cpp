/*
 * Draws the editor's controls in the console style: text buttons, pop-up menus, tooltips, linear
 * sliders and rotary knobs. The constructor sets JUCE's colour ids from the palette and loads four
 * knob filmstrips. drawRotarySlider asks chooseStrip for a usable strip and draws the shadow, the
 * scale and then the strip frame; when no strip is usable it draws the scale and a vector knob
 * instead. The shadows are rendered by renderKnobShadow and kept in shadowCache, keyed by knob
 * size and display scale. getTooltipBounds and drawTooltip share layoutTooltipText, so the window
 * is sized for exactly the layout later drawn in it.
 */
#include "editor/look/ConsoleLookAndFeel.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/look/GradientFill.h"

#include <algorithm>
#include <cmath>

namespace
{
// Knob geometry: angles in radians, 0 pointing up, growing clockwise.
constexpr float scaleStartAngle = -2.3561945f; // -135 degrees
constexpr float scaleSweep = 4.712389f;        // 270 degrees
// With 11 ticks 27 degrees apart from -135, the ticks at plus and minus 108 and 135 degrees fall
// outside this limit; only the seven from -81 to +81 are drawn.
constexpr float tickAngleLimit = 1.8325957f;   // 105 degrees: ticks further round are left out
constexpr float scaleRadius = 0.99f;           // outer end of ticks and zero marker, as a part of R
// For example, a 100 px square knob area gives a body about 78.6 px across.
constexpr float knobDiameterRatio = 0.7862f;   // filmstrip body diameter over the knob box

// The drop shadow: an ellipse a little taller than wide with a Gaussian edge.
constexpr double shadowRadiusX = 0.390625, shadowRadiusY = 0.421875; // parts of the knob size
constexpr double shadowSigma = 2.5;
constexpr double shadowMargin = 7.5 + 1.0;
constexpr double shadowOpacity = 0.45;

// textDim's RGB at alpha 0x8c.
const juce::Colour tickColour { 0x8c80858e };
const juce::Colour vectorBodyColour { 0xff24262c };
const juce::Colour menuTopColour { 0xff202329 };
const juce::Colour menuBottomColour { 0xff1b1e23 };
const juce::Colour menuOutlineColour { 0xff34383f };

// Tooltips: JUCE's size and box, in the console's bold face.
constexpr float tooltipFontHeight = 13.0f;
constexpr float tooltipMaxWidth = 400.0f;
constexpr float tooltipCorner = 5.0f;

// The tip's text centred, in lines of balanced length no wider than tooltipMaxWidth.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, makeFont (tooltipFontHeight, true), colour);

    juce::TextLayout layout;
    // Wraps at tooltipMaxWidth, and evens out the line lengths rather than filling each line
    // greedily.
    layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxWidth);
    return layout;
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Screen y grows downward, so the cosine is subtracted. Angle 0 gives the point straight above
    // the centre, and pi/2 gives the point at centre.x + radius.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void drawRadialLine (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius, float angle,
                     float thickness)
{
    g.drawLine ({ pointOnCircle (centre, innerRadius, angle), pointOnCircle (centre, outerRadius, angle) }, thickness);
}

juce::Image renderKnobShadow (int size, double scale)
{
    // For example, size 80 at scale 2 gives rx 31.25 and ry 33.75. The image is then ceil(39.75 *
    // 4) = 159 by ceil(42.25 * 4) = 169 physical pixels.
    const auto rx = size * shadowRadiusX;
    const auto ry = size * shadowRadiusY;
    const auto width = (int) std::ceil ((rx + shadowMargin) * 2.0 * scale);
    const auto height = (int) std::ceil ((ry + shadowMargin) * 2.0 * scale);

    // The image is in physical pixels and starts fully transparent.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::NativeImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int j = 0; j < height; ++j)
    {
        for (int i = 0; i < width; ++i)
        {
            // The offset from the image centre is in logical units, sampled at the pixel centre.
            const auto dx = (i + 0.5 - width / 2.0) / scale;
            const auto dy = (j + 0.5 - height / 2.0) / scale;
            // r is the normalised elliptical radius: 1 on the ellipse, below 1 inside it.
            const auto r = std::sqrt ((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
            const auto dist = std::sqrt (dx * dx + dy * dy);

            // Approximate signed distance from the ellipse's edge, negative inside.
            const auto edge = r > 1.0e-9 ? (r - 1.0) * dist / r : -std::min (rx, ry);
            // Here 0.5 * erfc(x / (sigma * sqrt 2)) is the Gaussian tail beyond x. Alpha is 0.225
            // on the edge, rises towards 0.45 deep inside, and falls towards 0 outside.
            const auto alpha = (float) (shadowOpacity * 0.5 * std::erfc (edge / (shadowSigma * std::sqrt (2.0))));
            // Clamped before the conversion so that rounding never leaves the byte range.
            const auto alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);

            pixels.setPixelColour (i, j, ConsolePalette::shadow.withAlpha ((juce::uint8) alphaByte));
        }
    }

    return image;
}

juce::String scaleEndText (juce::Slider& slider, const juce::Identifier& property, double value)
{
    // A text set in the slider's property replaces the formatted end value.
    if (const auto* text = slider.getProperties().getVarPointer (property))
        return text->toString();

    // For example, "-12.0 dB" becomes "-12 dB".
    return stripFractionDigits (slider.getTextFromValue (value));
}
} // namespace

ConsoleLookAndFeel::ConsoleLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, ConsolePalette::window);
    setColour (juce::Slider::textBoxTextColourId, ConsolePalette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, ConsolePalette::accent);
    setColour (juce::Label::textColourId, ConsolePalette::text);
    setColour (juce::ComboBox::backgroundColourId, ConsolePalette::surface);
    setColour (juce::ComboBox::textColourId, ConsolePalette::text);
    setColour (juce::ComboBox::outlineColourId, ConsolePalette::outline);
    setColour (juce::ComboBox::arrowColourId, ConsolePalette::accent);
    // The tooltip background further down copies this colour through findColour, so this call must
    // come first.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1d2025));
    setColour (juce::PopupMenu::textColourId, ConsolePalette::text);
    // The accent at alpha 0x29, about 16 % opacity.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, ConsolePalette::accent.withAlpha ((juce::uint8) 0x29));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xfff0f2f5));
    setColour (juce::PopupMenu::headerTextColourId, ConsolePalette::textDim);
    setColour (juce::TextButton::buttonColourId, ConsolePalette::surface);
    setColour (juce::TextButton::buttonOnColourId, ConsolePalette::accent.withAlpha ((juce::uint8) 0x59));
    setColour (juce::TextButton::textColourOffId, ConsolePalette::textDim);
    setColour (juce::TextButton::textColourOnId, ConsolePalette::text);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff141619));
    setColour (juce::TextEditor::textColourId, ConsolePalette::text);
    setColour (juce::TextEditor::outlineColourId, ConsolePalette::outline);
    setColour (juce::ListBox::backgroundColourId, ConsolePalette::surface);

    // Typing in a text editor: the accent marks focus, caret and selection, where JUCE's dark
    // scheme would draw them in blue and blue-grey.
    setColour (juce::TextEditor::focusedOutlineColourId, ConsolePalette::accent.withAlpha ((juce::uint8) 0xb3));
    setColour (juce::TextEditor::highlightColourId, ConsolePalette::accent.withAlpha ((juce::uint8) 0x59));
    setColour (juce::TextEditor::highlightedTextColourId, ConsolePalette::text);
    setColour (juce::CaretComponent::caretColourId, ConsolePalette::accent);

    // Tooltips in the pop-up menus' colours, outlined so that they stand apart from the toolbar
    // (JUCE's dark scheme draws them borderless in blue-grey). TooltipWindow reads these from the
    // look-and-feel, not from the window.
    setColour (juce::TooltipWindow::backgroundColourId, findColour (juce::PopupMenu::backgroundColourId));
    setColour (juce::TooltipWindow::textColourId, ConsolePalette::text);
    setColour (juce::TooltipWindow::outlineColourId, menuOutlineColour);

    // Reaches only fonts resolved through JUCE's default look-and-feel (JUCE 7); the texts drawn
    // here use makeFont instead.
    if (auto regular = getEmbeddedTypeface (false))
        setDefaultSansSerifTypeface (regular);

    // chooseStrip only uses a strip whose image is valid and whose frameHeight is positive.
    // Otherwise it falls back to the main strip, and then to the vector knob.
    loadFilmstrip (mainStrip, "knob_strip_main.png");
    loadFilmstrip (gainStrip, "knob_strip_gain.png");
    loadFilmstrip (freqStrip, "knob_strip_freq.png");
    loadFilmstrip (otherStrip, "knob_strip_other.png");
}

ConsoleLookAndFeel::~ConsoleLookAndFeel() = default;

//==============================================================================
void ConsoleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by 1 px on each side, and clamped to zero for buttons under 2 px.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) std::max (button.getWidth() - 2, 0),
                                       (float) std::max (button.getHeight() - 2, 0));
    // For example, a 20 px button gives an 18 px area and a corner of 5.04. Areas taller than
    // about 21.4 px are capped at 6.
    const auto corner = std::min (0.28f * area.getHeight(), 6.0f);
    const auto on = button.findColour (juce::TextButton::buttonOnColourId);
    const auto toggled = button.getToggleState();

    // withAlpha replaces the colour's own alpha, so only the hue of buttonOnColourId shows here.
    auto fill = toggled ? on.withAlpha ((juce::uint8) 0x3d) : ConsolePalette::surface;

    // The pressed state takes precedence over hover.
    if (shouldDrawButtonAsDown)
        fill = fill.brighter (0.12f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.06f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);

    g.setColour (toggled ? on.withAlpha ((juce::uint8) 0xe6) : ConsolePalette::outline);
    g.drawRoundedRectangle (area, corner, 1.2f);
}

juce::Font ConsoleLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if ((bool) button.getProperties()["compact"])
        return makeFont (juce::jlimit (10.0f, 13.0f, 0.33f * (float) buttonHeight), true);

    // For example, a 24 px button gives 18, capped at 15; a 16 px button gives 10, raised to 11.
    return makeFont ((float) juce::jlimit (11, 15, buttonHeight - 6), true);
}

void ConsoleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    const auto availableWidth = std::max (button.getWidth() - 8, 0);
    const auto availableHeight = std::max (button.getHeight() - 4, 0);

    // Starts from the same font that getTextButtonFont reports, so callers and drawing agree until
    // the text overflows.
    auto font = getTextButtonFont (button, button.getHeight());

    // Shrink in half-pixel steps down to 8 px; a text that still does not fit is clipped.
    for (auto height = font.getHeight(); height > 8.0f && getTextWidth (font, text) > (float) availableWidth;)
    {
        // From 15 px this takes at most 14 steps. The loop tests height > 8 before each step, so
        // the font never goes below 8 px.
        height -= 0.5f;
        font = makeFont (height, true);
    }

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);

    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (colour.getAlpha() * 0.5f)));

    g.setFont (font);
    g.setColour (colour);
    // The text box leaves 4 px at each side and 2 px at top and bottom. The final false means no
    // ellipsis is added when the text overflows.
    g.drawText (text, juce::Rectangle<int> (4, 2, availableWidth, availableHeight), juce::Justification::centred,
                false);
}

//==============================================================================
juce::Rectangle<int> ConsoleLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // Only the size matters here, so the colour is arbitrary. The padding adds 14 px of width and
    // 6 px of height, split evenly by the centred layout when drawn.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto width = (int) (layout.getWidth() + 14.0f);
    const auto height = (int) (layout.getHeight() + 6.0f);

    // Beside the mouse, on the side of the parent area with more room.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (width + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (height + 6) : screenPos.y + 6;
    // For example, a mouse at x 900 in an area centred at 500 with a 200 px tip gives x 688.
    // constrainedWithin then moves the box back inside the area if it sticks out.
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void ConsoleLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Reduced by half a pixel so that the 1 px stroke lies fully inside the window.
    g.drawRoundedRectangle (bounds.reduced (0.5f), tooltipCorner, 1.0f);

    // Drawn into the full bounds with centred justification, so the padding from getTooltipBounds
    // is shared equally on each side.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

//==============================================================================
void ConsoleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu's colour is opaque, so JUCE makes its window opaque: nothing shows through the
    // corners outside the rounded shape, and on X11 they would keep whatever the window held
    // (white). The gradient therefore covers the whole window, corners included.
    applyGradientFill (g,
                       juce::ColourGradient (menuTopColour, 0.0f, 0.0f, menuBottomColour, 0.0f, (float) height, false));
    g.fillRect (0, 0, width, height);

    g.setColour (menuOutlineColour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0), 6.0f, 1.0f);
}

void ConsoleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    // JUCE draws the item first, and the accent bar is then painted over its left edge.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                             shortcutKeyText, icon, textColour);

    if (isHighlighted && isActive && ! isSeparator)
    {
        g.setColour (ConsolePalette::accent);
        // A 2 px bar, 1 px in from the left and 2 px short of the item's top and bottom.
        g.fillRect (area.getX() + 1, area.getY() + 2, 2, area.getHeight() - 4);
    }
}

// JUCE's own menu texts resolve their face through the default look-and-feel, which is not this
// one; give them the console font here (JUCE's menu font height).
juce::Font ConsoleLookAndFeel::getPopupMenuFont()
{
    return makeFont (17.0f, false);
}

juce::Font ConsoleLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (13.0f, false);
}

juce::Font ConsoleLookAndFeel::getLabelFont (juce::Label& label)
{
    // For example, a 20 px label gives 15 and a 12 px label gives 10.
    const auto size = (float) juce::jlimit (10, 15, label.getHeight() - 4);

    if (label.getProperties().contains ("fitWidth"))
    {
        const auto border = getLabelBorderSize (label);
        // 97 % of the width inside the label's border, leaving a little slack.
        const auto maxWidth = (float) (label.getWidth() - border.getLeft() - border.getRight()) * 0.97f;
        return makeFittedFont (label.getText(), maxWidth, size, false);
    }

    return makeFont (size, false);
}

//==============================================================================
void ConsoleLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // Only plain horizontal and vertical styles are drawn here; any other style goes to JUCE's own
    // drawing.
    const bool horizontal = style == juce::Slider::LinearHorizontal;

    if (! horizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    // The track is 18 % of the cross size, at least 3 px; a 20 px tall horizontal slider gets 3.6
    // px.
    const auto thickness = std::max (0.18f * (float) (horizontal ? height : width), 3.0f);
    const auto track = horizontal ? juce::Rectangle<float> ((float) x, (float) y + ((float) height - thickness) / 2.0f,
                                                            (float) width, thickness)
                                  : juce::Rectangle<float> ((float) x + ((float) width - thickness) / 2.0f, (float) y,
                                                            thickness, (float) height);
    const auto corner = thickness / 2.0f;

    g.setColour (ConsolePalette::outline);
    g.fillRoundedRectangle (track, corner);

    // Horizontally the fill runs from the track start to the thumb. Vertically it runs from the
    // thumb down to the bottom, since values grow upward. A thumb outside the track gives zero
    // length rather than a negative one.
    const auto value = horizontal
                           ? juce::Rectangle<float> (std::min (sliderPos, track.getX()), track.getY(),
                                                     std::max (sliderPos - track.getX(), 0.0f), track.getHeight())
                           : juce::Rectangle<float> (track.getX(), sliderPos, track.getWidth(),
                                                     std::max (track.getBottom() - sliderPos, 0.0f));
    g.setColour (ConsolePalette::accent);
    g.fillRoundedRectangle (value, corner);

    // The thumb is 1.7 times the track thickness across, centred on the value end.
    const auto thumbDiameter = 1.7f * thickness;
    const auto thumbCentre = horizontal ? juce::Point<float> (sliderPos, track.getCentreY())
                                        : juce::Point<float> (track.getCentreX(), sliderPos);
    g.setColour (ConsolePalette::text);
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumbCentre));
}

void ConsoleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Inset by 4 px on each side, and clamped to zero.
    const juce::Rectangle<float> bounds ((float) x + 4.0f, (float) y + 4.0f, (float) std::max (width - 8, 0),
                                         (float) std::max (height - 8, 0));
    // A NaN or infinite position is drawn as 0, and others are clamped to 0..1 so the frame index
    // stays in range.
    const auto position = std::isfinite (sliderPos) ? juce::jlimit (0.0f, 1.0f, sliderPos) : 0.0f;
    auto* strip = chooseStrip (slider);

    if (strip == nullptr)
    {
        drawKnobScale (g, bounds, slider);
        drawVectorKnob (g, bounds, position, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    // For example, a 108 by 100 slider gives 100 by 92 bounds and a body 92 * 0.7862 = 72.3 px
    // across.
    const auto diameter = std::min (bounds.getWidth(), bounds.getHeight()) * knobDiameterRatio;
    const auto knob = juce::Rectangle<float> (diameter, diameter).withCentre (bounds.getCentre());

    // A knob under a pixel across has nothing to show, and its shadow would have no extent.
    const bool hasBody = diameter >= 1.0f;

    // The shadow is drawn first so that the scale and the knob body cover it.
    if (hasBody)
        drawKnobShadow (g, bounds);

    drawKnobScale (g, bounds, slider);

    if (hasBody)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // With 128 frames, position 0.5 gives floor(63.5) = 63 and position 1 gives the last
        // frame, 127.
        const auto frame = (int) std::floor ((float) (strip->frameCount - 1) * position);
        drawFilmstripFrame (*strip, g, frame, knob, 1.0f);
    }
}

//==============================================================================
FilmstripStrip* ConsoleLookAndFeel::chooseStrip (const juce::Slider& slider) noexcept
{
    const auto usable = [] (const FilmstripStrip& holder) { return holder.strip.isValid() && holder.frameHeight > 0; };
    // An absent property and any unknown name both select the main strip.
    const auto name = slider.getProperties().getWithDefault ("filmstrip", "main").toString();

    auto* named = name == "gain"    ? &gainStrip
                  : name == "freq"  ? &freqStrip
                  : name == "other" ? &otherStrip
                                    : &mainStrip;

    if (usable (*named))
        return named;

    // If the named strip is not usable, the main strip is tried; null makes drawRotarySlider draw
    // the vector knob.
    return usable (mainStrip) ? &mainStrip : nullptr;
}

const juce::Image& ConsoleLookAndFeel::getShadow (int size, float scale)
{
    // The scale is rounded to 1/4096, so display scales closer than that share an image; 1.25
    // gives key 5120.
    const std::pair key { juce::roundToInt ((double) size * 64.0), juce::roundToInt ((double) scale * 4096.0) };
    auto& image = shadowCache[key];

    // Only the first request for a key renders. The returned reference stays valid because
    // std::map never moves its elements when entries are added.
    if (image.isNull())
        image = renderKnobShadow (size, (double) scale);

    return image;
}

void ConsoleLookAndFeel::drawKnobShadow (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // The same diameter as drawRotarySlider's knob body, so the shadow is centred on the drawn
    // knob.
    const auto diameter = std::min (bounds.getWidth(), bounds.getHeight()) * knobDiameterRatio;
    const auto left = std::floor (bounds.getWidth() / 2.0f + bounds.getX() - diameter / 2.0f);
    const auto top = std::floor (bounds.getHeight() / 2.0f + bounds.getY() - diameter / 2.0f);
    const auto size = (int) std::ceil (diameter);
    // The scale is kept at 0.01 or above, so the divisions below and the image size stay finite.
    const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    const auto& shadow = getShadow (size, scale);
    const auto sizeF = (float) size;
    // The image is in physical pixels; dividing by the scale gives its size in logical units.
    const auto width = (float) shadow.getWidth() / scale;
    const auto height = (float) shadow.getHeight() / scale;

    // Light from the top left: the shadow sits 2 px right of the knob centre and a little more
    // than 3 px below it.
    g.drawImage (shadow, { sizeF / 2.0f + left + 2.0f - width / 2.0f,
                           sizeF / 2.0f + top + sizeF / 128.0f + 3.0f - height / 2.0f, width, height });
}

void ConsoleLookAndFeel::drawKnobScale (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Slider& slider)
{
    const auto centre = bounds.getCentre();
    const auto radius = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto outer = scaleRadius * radius;

    g.setColour (tickColour);

    for (int k = 0; k <= 10; ++k)
    {
        // The angle runs from -135 degrees at k = 0 to +135 at k = 10; k = 5 points straight up.
        const auto angle = (float) k / 10.0f * scaleSweep + scaleStartAngle;

        if (std::abs (angle) <= tickAngleLimit)
            drawRadialLine (g, centre, outer - 0.06f * radius, outer, angle, 1.0f);
    }

    // The zero marker is drawn only when the range spans both sides of zero.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        // valueToProportionOfLength follows the slider's skew, so the marker sits where the knob
        // points at zero.
        const auto zero = (float) slider.valueToProportionOfLength (0.0);

        // A zero within 1.5 % of either end is not marked.
        if (zero > 0.015f && zero < 0.985f)
        {
            g.setColour (ConsolePalette::text);
            drawRadialLine (g, centre, outer - 0.13f * radius, outer, zero * scaleSweep + scaleStartAngle, 2.0f);
        }
    }

    const auto low = scaleEndText (slider, "scaleLo", slider.getMinimum());
    const auto high = scaleEndText (slider, "scaleHi", slider.getMaximum());
    // cos(135 degrees) is about -0.707, so the 12 px text band is centred at the height of the
    // scale's ends. For radius 40, outer is 39.6 and the band's top is at centre.y + 23.4.
    const auto textTop = centre.y - std::cos (-scaleStartAngle) * (outer + 2.0f) - 6.0f;

    // For example, radius 40 gives 9.6 px, within 8.5 to 11.
    g.setFont (makeFont (juce::jlimit (8.5f, 11.0f, radius * 0.24f), false));
    g.setColour (ConsolePalette::textDim);
    // The low text sits left-aligned in the left half and the high text right-aligned in the right
    // half.
    g.drawText (low, juce::Rectangle<float> (bounds.getX() + 1.0f, textTop, centre.x - bounds.getX() - 2.0f, 12.0f),
                juce::Justification::centredLeft, false);
    g.drawText (high, juce::Rectangle<float> (centre.x + 1.0f, textTop, bounds.getRight() - centre.x - 2.0f, 12.0f),
                juce::Justification::centredRight, false);
}

void ConsoleLookAndFeel::drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto centre = bounds.getCentre();
    const auto radius = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // The pointer angle is interpolated linearly between the rotary start and end angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (0.1f * radius, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    // The full arc is drawn in the outline colour, then the part from the start to the value angle
    // in the fill colour over it.
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (ConsolePalette::outline);
    g.strokePath (track, stroke);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (fill);
    g.strokePath (value, stroke);

    const auto bodyRadius = 0.74f * radius;
    const auto body = juce::Rectangle<float> (2.0f * bodyRadius, 2.0f * bodyRadius).withCentre (centre);
    // The dark body is tinted 10 % towards the fill colour.
    g.setColour (vectorBodyColour.interpolatedWith (fill, 0.1f));
    g.fillEllipse (body);
    g.setColour (fill.withAlpha (0.35f));
    g.drawEllipse (body, std::max (0.03f * radius, 1.0f));

    const auto pointerWidth = std::max (0.07f * radius, 2.0f);
    juce::Path pointer;
    // At angle 0 the pointer runs up from the body's rim, 45 % of the body radius long. It is
    // rotated about the origin and then moved to the centre.
    pointer.addRoundedRectangle (-pointerWidth / 2.0f, -bodyRadius, pointerWidth, 0.45f * bodyRadius,
                                 pointerWidth / 2.0f);
    g.setColour (ConsolePalette::text);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre.x, centre.y));
}
