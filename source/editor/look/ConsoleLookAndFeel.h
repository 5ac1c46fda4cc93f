#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/FilmstripCache.h"

#include <map>
#include <utility>

// The editor's look: JUCE's colour ids set to the console palette, the embedded regular face as
// the default sans-serif face, filmstrip knobs with a cached soft drop shadow, and its own popup
// menus, tooltips, linear sliders, text buttons and fonts. Each editor owns one and installs it
// on itself; it is never made JUCE's default look-and-feel.
//
// Properties read from components:
//   "filmstrip" (slider)   "main", "gain", "freq" or "other": the knob's strip; "main" when absent
//   "scaleLo", "scaleHi"   (slider) texts at the two ends of the knob's scale
//   "compact" (text button) a smaller font when true
//   "fitWidth" (label)     present: the font shrinks so the text fits the label
class ConsoleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ConsoleLookAndFeel();
    ~ConsoleLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;

    // Tooltips in the console's bold face; JUCE 7 lays them out in a font of its default
    // look-and-feel, whatever the window's.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

protected:
    // Pre-rendered knob shadows by (size key, scale key); an entry is added per knob size and
    // display scale and kept for the look-and-feel's life.
    std::map<std::pair<int, int>, juce::Image> shadowCache;

    FilmstripStrip mainStrip;
    FilmstripStrip gainStrip;
    FilmstripStrip freqStrip;
    FilmstripStrip otherStrip;

private:
    FilmstripStrip* chooseStrip (const juce::Slider& slider) noexcept;
    const juce::Image& getShadow (int size, float scale);
    void drawKnobShadow (juce::Graphics& g, juce::Rectangle<float> knob);
    void drawKnobScale (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Slider& slider);
    void drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos, float rotaryStartAngle,
                         float rotaryEndAngle, juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleLookAndFeel)
};
