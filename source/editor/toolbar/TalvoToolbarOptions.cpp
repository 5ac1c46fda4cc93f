/*
 * Builds, shows and handles the toolbar's options menu. The menu is built from the current
 * parameter, processor and scale settings and shown asynchronously from the options button through
 * the toolbar's owned menus. A chosen item goes either to the editor's scale callback or to a
 * choice parameter. Results travel through a SafePointer, so a menu that closes after the toolbar
 * has been deleted is dropped.
 */
#include "editor/toolbar/OptionsMenu.h"
#include "editor/toolbar/TalvoToolbar.h"
#include "shell/MirovelChannelProcessor.h"

juce::PopupMenu TalvoToolbar::createOptionsMenu()
{
    auto menu = OptionsMenu::build (OptionsMenu::readSettings (parameters, processor, uiScale));

    // Sub-menus are shown with the look-and-feel of the menu that opens them.
    menu.setLookAndFeel (&optionsButton.getLookAndFeel());
    return menu;
}

void TalvoToolbar::showOptionsMenu()
{
    menus.showAsync (createOptionsMenu(), juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                     makeOptionsMenuCallback (*this));
}

void TalvoToolbar::dismissMenus()
{
    menus.dismissAll();
}

std::function<void (int)> TalvoToolbar::makeOptionsMenuCallback (TalvoToolbar& toolbar)
{
    return makeMenuCallback (toolbar, &TalvoToolbar::handleOptionsMenuResult);
}

std::function<void (int)> TalvoToolbar::makeMenuCallback (TalvoToolbar& toolbar, void (TalvoToolbar::*handler) (int))
{
    // The SafePointer is captured instead of the reference because it reads null once the toolbar
    // is deleted.
    return [safeToolbar = juce::Component::SafePointer<TalvoToolbar> (&toolbar), handler] (int itemId)
    {
        if (auto* target = safeToolbar.getComponent())
            (target->*handler) (itemId);
        };
}

void TalvoToolbar::handleOptionsMenuResult (int itemId)
{
    // The editor owns the scale and updates uiScale itself.
    if (const auto percent = OptionsMenu::scaleForItem (itemId); percent > 0)
    {
        if (onUiScale)
            onUiScale (percent);

        return;
    }

    // An item's offset from its group's first item ID is the choice index: with a first ID of 40,
    // item 42 sets index 2.
    if (const auto* group = OptionsMenu::findChoiceGroup (itemId))
        setChoiceParameter (group->paramID, itemId - group->firstItemId);
}

void TalvoToolbar::setChoiceParameter (const juce::String& paramID, int index)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (paramID));

    if (choice == nullptr)
        return;

    const auto& range = choice->getNormalisableRange();
    // Snapping clamps and rounds the index into the choice range before normalising, so index 7 on
    // a three-choice parameter becomes 2.
    const auto value = range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (index)));

    // The begin and end gesture around one set make the host record a single change.
    choice->beginChangeGesture();
    choice->setValueNotifyingHost (value);
    choice->endChangeGesture();
}
