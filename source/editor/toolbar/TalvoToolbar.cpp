#include "editor/toolbar/TalvoToolbar.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/toolbar/ChannelAssignment.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

#include <cmath>
#include <initializer_list>

namespace
{
// One slot cut from the working area: `control` gets the slot reduced by (dx, dy); a slot without
// a control is a gap.
struct Slot
{
    juce::Component* control;
    int width;
    int dx;
    int dy;
};

void placeInSlot (const Slot& slot, juce::Rectangle<int> cut)
{
    if (slot.control != nullptr)
        slot.control->setBounds (cut.reduced (slot.dx, slot.dy));
}

void setAllVisible (std::initializer_list<juce::Component*> components, bool visible)
{
    for (auto* component : components)
        component->setVisible (visible);
}
} // namespace

TalvoToolbar::TalvoToolbar (juce::AudioProcessorValueTreeState& parametersToUse,
                            MirovelChannelProcessor& processorToUse, std::shared_ptr<MeterState> meterStateToUse)
    : parameters (parametersToUse),
      processor (processorToUse),
      meterState (std::move (meterStateToUse))
{
    presetPrevButton.setButtonText ("<");
    presetPrevButton.onClick = [this] { applyPreviousPreset(); };
    addAndMakeVisible (presetPrevButton);

    presetNextButton.setButtonText (">");
    presetNextButton.onClick = [this] { applyNextPreset(); };
    addAndMakeVisible (presetNextButton);

    presetButton.setButtonText ("PRESET");
    presetButton.onClick = [this] { showPresetMenu(); };
    addAndMakeVisible (presetButton);

    addToolbarButton (
        saveButton, "SAVE", [this] { saveCurrentPreset(); }, true);
    addToolbarButton (
        saveAsButton, "SAVE AS", [this] { beginPresetNaming(); }, true);
    addToolbarButton (
        resetButton, "RESET", [this] { resetAllParameters(); }, true);

    optionsButton.onClick = [this] { showOptionsMenu(); };
    optionsButton.setTooltip ("Options");
    addAndMakeVisible (optionsButton);

    advancedButton.onClick = [this]
    {
        if (onAdvancedToggle)
            onAdvancedToggle();
    };
    advancedButton.setTooltip ("Advanced Mode: show/hide the upper display rack");
    addAndMakeVisible (advancedButton);

    addToolbarButton (
        channelDownButton, "<", [this] { stepChannel (-1); }, true);
    addToolbarButton (
        channelUpButton, ">", [this] { stepChannel (+1); }, true);
    addToolbarButton (
        randomButton, "RAND", [this] { assignRandomChannel(); }, true);
    addToolbarButton (
        autoButton, "AUTO", [this] { assignAutoChannel(); }, true);
    randomButton.setTooltip ("Assign a random channel to this instance");
    autoButton.setTooltip ("Auto-assign the next channel number");

    channelLabel.setJustificationType (juce::Justification::centred);
    channelLabel.setColour (juce::Label::textColourId, ConsolePalette::text);
    channelLabel.setTooltip ("Analog channel (component-tolerance variation)");
    addAndMakeVisible (channelLabel);
    refreshChannelLabel();

    presetButton.setColour (juce::TextButton::buttonColourId, ConsolePalette::surface);
    presetButton.changeWidthToFitText();

    okButton.setButtonText ("OK");
    okButton.onClick = [this] { commitPresetName(); };
    cancelButton.setButtonText ("X");
    cancelButton.onClick = [this] { endPresetNaming(); };
    addChildComponent (okButton);
    addChildComponent (cancelButton);

    messageLine.setJustificationType (juce::Justification::centredLeft);
    messageLine.setColour (juce::Label::textColourId, ConsolePalette::amber);
    messageLine.setMinimumHorizontalScale (1.0f);
    addChildComponent (messageLine);

    rebuildPresetList();

    // The saved state names the preset that was current when it was saved.
    const auto savedName = parameters.state.getProperty ("talvoPresetName").toString();

    if (savedName.isNotEmpty())
    {
        currentName = savedName;

        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (presets[i].name == savedName)
            {
                currentIndex = static_cast<int> (i);
                break;
            }
        }
    }

    publishPresetName();
}

TalvoToolbar::~TalvoToolbar() = default;

void TalvoToolbar::addToolbarButton (juce::TextButton& button, const juce::String& text, std::function<void()> onClick,
                                     bool isCompact)
{
    button.setButtonText (text);
    button.onClick = std::move (onClick);

    // The look-and-feel gives compact buttons their smaller font.
    if (isCompact)
        button.getProperties().set ("compact", true);

    addAndMakeVisible (button);
}

void TalvoToolbar::setAdvancedActive (bool active)
{
    advancedButton.active = active;
    advancedButton.repaint();
}

//==============================================================================
bool TalvoToolbar::isStereo() const noexcept
{
    return meterState != nullptr && meterState->numChannels.load() >= 2;
}

int TalvoToolbar::currentChannel() const
{
    if (const auto* value = parameters.getRawParameterValue (ParamIds::analogChannel))
        return static_cast<int> (value->load());

    return ChannelAssignment::lowestChannel;
}

void TalvoToolbar::setChannel (int channel)
{
    const auto n = ChannelAssignment::clampChannel (channel, isStereo());

    if (auto* parameter = parameters.getParameter (ParamIds::analogChannel))
    {
        const auto value = parameter->convertTo0to1 (static_cast<float> (n));
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    refreshChannelLabel();
}

void TalvoToolbar::stepChannel (int delta)
{
    setChannel (ChannelAssignment::clampChannel (currentChannel() + delta, isStereo()));
}

void TalvoToolbar::assignRandomChannel()
{
    const auto highest = ChannelAssignment::highestChannel (isStereo());
    setChannel (juce::Random::getSystemRandom().nextInt (highest) + 1);
}

void TalvoToolbar::assignAutoChannel()
{
    setChannel (ChannelAssignment::takeAutoChannel());
}

void TalvoToolbar::refreshChannelLabel()
{
    const auto n = currentChannel();
    shownChannel = n;
    channelLabel.setText (ChannelAssignment::labelText (n, isStereo()), juce::dontSendNotification);
}

//==============================================================================
juce::TextEditor& TalvoToolbar::nameEditor()
{
    if (nameEditorBox != nullptr)
        return *nameEditorBox;

    nameEditorBox = std::make_unique<juce::TextEditor>();
    auto& box = *nameEditorBox;

    // JUCE 7's text editor resolves its face without the look-and-feel, so it gets the console
    // font here.
    box.setFont (makeFont (14.0f, false));
    box.setTextToShowWhenEmpty ("New preset name...", ConsolePalette::textDim);
    // The box is as tall as the buttons beside it: the name (and the hint) sit on its middle line,
    // inset from the left like the buttons' texts.
    box.setJustification (juce::Justification::centredLeft);
    box.setIndents (10, 0);
    box.onReturnKey = [this] { commitPresetName(); };
    box.onEscapeKey = [this] { endPresetNaming(); };
    // A message about the name typed before no longer applies once it is edited. The change
    // message arrives later than the edit, possibly after a save was refused (only a text that
    // differs from the refused one clears it) or after naming ended (the message then is not
    // about the name being typed).
    box.onTextChange = [this]
    {
        if (namingMode && nameEditorBox != nullptr && nameEditorBox->getText() != messageAppliesTo)
            clearMessage();
    };
    // Between the channel label and the OK button, where it stands in the toolbar's order.
    addChildComponent (box, getIndexOfChildComponent (&okButton));
    resized();
    return box;
}

void TalvoToolbar::beginPresetNaming()
{
    namingMode = true;
    clearMessage();
    nameEditor().setText (currentName, false);
    setAllVisible ({ &nameEditor(), &okButton, &cancelButton }, true);
    setAllVisible ({ &presetButton, &saveButton, &saveAsButton }, false);
    resized();

    // Focus can only go to a component on screen.
    if (nameEditor().isShowing())
        nameEditor().grabKeyboardFocus();

    // The offered name is selected, so typing replaces it instead of appending to it.
    nameEditor().setHighlightedRegion ({ 0, nameEditor().getTotalNumChars() });
}

void TalvoToolbar::endPresetNaming()
{
    namingMode = false;
    clearMessage();
    setAllVisible ({ &okButton, &cancelButton }, false);
    setAllVisible ({ &presetButton, &saveButton, &saveAsButton }, true);

    if (nameEditorBox != nullptr)
        nameEditorBox->setVisible (false);

    resized();

    // The box goes once the key press or click that ended the naming is over, unless naming
    // began again in the meantime.
    juce::MessageManager::callAsync (
        [toolbar = juce::Component::SafePointer<TalvoToolbar> (this)]
        {
        if (toolbar != nullptr && ! toolbar->namingMode)
            toolbar->nameEditorBox.reset();
    });
}

//==============================================================================
void TalvoToolbar::paint (juce::Graphics& g)
{
    g.fillAll (ConsolePalette::surface.darker (0.2f));
    g.setColour (ConsolePalette::outline);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, static_cast<float> (getWidth()));
}

void TalvoToolbar::resized()
{
    auto area = getLocalBounds().reduced (6, 8);
    layOutRightGroup (area);

    // The controls of the column not shown keep their last bounds.
    if (namingMode)
        layOutNamingGroup (area);
    else
        layOutPresetGroup (area);

    refreshPresetButtonText();
}

// The button's font comes from the look-and-feel, and so does how much of the name fits.
void TalvoToolbar::lookAndFeelChanged()
{
    refreshPresetButtonText();
}

// Cut from the right edge inward; the order matters, later slots get what is left.
void TalvoToolbar::layOutRightGroup (juce::Rectangle<int>& area)
{
    const Slot slots[] = {
        { &optionsButton, 26, 2, 0 },     { nullptr, 4, 0, 0 },
        { &advancedButton, 26, 2, 0 },    { nullptr, 12, 0, 0 },
        { &resetButton, 58, 2, 7 },       { nullptr, 12, 0, 0 },
        { &autoButton, 42, 2, 7 },        { nullptr, 4, 0, 0 },
        { &randomButton, 42, 2, 7 },      { nullptr, 4, 0, 0 },
        { &channelUpButton, 22, 1, 7 },   { &channelLabel, 54, 1, 0 },
        { &channelDownButton, 22, 1, 7 }, { nullptr, 14, 0, 0 },
    };

    for (const auto& slot : slots)
        placeInSlot (slot, area.removeFromRight (slot.width));
}

// Cut from the left edge of what the right group left. The PRESET button takes all the width the
// other controls do not need, but at least 120. A message takes the right end of that slot, beside
// the name, so that the buttons after it stay where they are.
void TalvoToolbar::layOutPresetGroup (juce::Rectangle<int>& area)
{
    placeInSlot ({ &presetPrevButton, 22, 1, 0 }, area.removeFromLeft (22));
    area.removeFromLeft (4);

    const auto presetWidth = juce::jmax (120, area.getWidth() - 168);
    auto presetSlot = area.removeFromLeft (presetWidth);

    if (messageLine.isVisible())
    {
        const auto messageWidth = messageWidthWithin (presetSlot);
        placeInSlot ({ &messageLine, messageWidth, 2, 0 }, presetSlot.removeFromRight (messageWidth));
    }

    placeInSlot ({ &presetButton, presetSlot.getWidth(), 2, 0 }, presetSlot);
    area.removeFromLeft (4);

    const Slot slots[] = {
        { &presetNextButton, 22, 1, 0 }, { nullptr, 4, 0, 0 }, { &saveButton, 60, 2, 7 }, { nullptr, 4, 0, 0 },
        { &saveAsButton, 78, 2, 7 },
    };

    for (const auto& slot : slots)
        placeInSlot (slot, area.removeFromLeft (slot.width));
}

// The name editor takes up to 200; a toolbar too narrow for even that leaves it no width rather
// than a negative one.
void TalvoToolbar::layOutNamingGroup (juce::Rectangle<int>& area)
{
    placeInSlot ({ &presetPrevButton, 22, 1, 0 }, area.removeFromLeft (22));
    area.removeFromLeft (4);

    const auto editorWidth = juce::jlimit (0, 200, area.getWidth() - 120);
    placeInSlot ({ nameEditorBox.get(), editorWidth, 2, 2 }, area.removeFromLeft (editorWidth));
    area.removeFromLeft (4);

    const Slot slots[] = {
        { &presetNextButton, 22, 1, 0 }, { nullptr, 4, 0, 0 }, { &okButton, 40, 2, 0 }, { nullptr, 4, 0, 0 },
        { &cancelButton, 28, 2, 0 },
    };

    for (const auto& slot : slots)
        placeInSlot (slot, area.removeFromLeft (slot.width));

    // The message line takes what is left up to the channel group.
    area.removeFromLeft (8);
    placeInSlot ({ &messageLine, area.getWidth(), 2, 0 }, area);
}

// The width the whole message needs, up to half the slot: the preset's name keeps the other half,
// and at least 120. The look-and-feel sizes a label's font by the label's height, so the line
// takes its height first.
int TalvoToolbar::messageWidthWithin (juce::Rectangle<int> slot)
{
    constexpr int slotInset = 2 * 2; // the line's slot is reduced by 2 on either side
    constexpr int roundingRoom = 2;  // the text is laid out in fractional pixels
    messageLine.setSize (messageLine.getWidth(), slot.getHeight());

    auto& look = messageLine.getLookAndFeel();
    const auto textWidth = getTextWidth (look.getLabelFont (messageLine), messageLine.getText());
    const auto border = look.getLabelBorderSize (messageLine).getLeftAndRight();
    const auto wanted = static_cast<int> (std::ceil (textWidth)) + border + slotInset + roundingRoom;
    const auto room = slot.getWidth() - juce::jmax (120, slot.getWidth() / 2);

    return juce::jlimit (0, juce::jmax (0, room), wanted);
}
