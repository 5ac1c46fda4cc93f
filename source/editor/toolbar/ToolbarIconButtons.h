#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The toolbar's two icon buttons. Both draw themselves (the look-and-feel's button drawing is not
// used): a soft accent fill while hovered or pressed, and a small icon in the text colour. Their
// button texts stay empty.

// Opens the options menu; drawn as three stacked dots.
class MenuButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// Shows or hides the upper display rack; drawn as two stacked chevrons that point down while the
// rack is hidden (it can be opened) and up while it is shown.
class AdvancedButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Follows the editor's compact-view flag: true while the upper display rack is hidden. Only
    // the editor changes it; a click alone does not.
    bool active = false;
};
