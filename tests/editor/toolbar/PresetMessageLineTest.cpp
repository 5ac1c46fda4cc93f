#include <gtest/gtest.h>

#include "editor/EditorRenders.h"
#include "editor/MirovelChannelEditorTestSupport.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/presets/UserPresetList.h"
#include "editor/toolbar/ToolbarTestSupport.h"
#include "editor/widgets/meters/MeterTestSupport.h"
#include "support/MessageQueue.h"

#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
const std::string goodPreset = "<PARAMS><PARAM id=\"inputGain\" value=\"-6\"/></PARAMS>";
const juce::String blankName = "Not saved: no name was typed.";

std::map<juce::String, float> normalisedValues (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->getValue();
    return values;
}

// A file of `size` zero bytes that takes no room on the disk.
void writeSparseFile (const juce::File& file, off_t size)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, size), 0);
    ::close (fd);
}

// The message line stands beside the preset name in whichever layout is shown, in amber, between
// two controls and over none.
void expectMessageBesideThePresetName (InspectableToolbar& t, const juce::String& message)
{
    ASSERT_TRUE (t.messageLine.isVisible());
    EXPECT_EQ (t.messageLine.getText(), message);

    const auto area = t.messageLine.getBounds();
    auto* before = t.namingMode ? static_cast<juce::Component*> (&t.cancelButton) : &t.presetButton;
    auto* after = t.namingMode ? static_cast<juce::Component*> (&t.channelDownButton) : &t.presetNextButton;
    EXPECT_GE (area.getX(), before->getRight());
    EXPECT_LE (area.getRight(), after->getX());

    for (auto* child : t.getChildren())
    {
        if (child != &t.messageLine && child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (area)) << child->getBounds().toString();
        }
    }

    // The whole text is drawn, not cut short.
    const auto font = t.messageLine.getLookAndFeel().getLabelFont (t.messageLine);
    const auto border = t.messageLine.getLookAndFeel().getLabelBorderSize (t.messageLine);
    EXPECT_LE (getTextWidth (font, message), static_cast<float> (area.getWidth() - border.getLeftAndRight()));
    EXPECT_GT (amberPixels (snapshot (t, 1.0f), area, 1.0f), 100);
}

// OK or Return on the name editor with `typed` in it, typed as a person types it.
void commitTyped (InspectableToolbar& t, const juce::String& typed, bool withReturn)
{
    t.saveAsButton.onClick();
    t.nameEditor().insertTextAtCaret (typed);
    withReturn ? t.nameEditor().onReturnKey() : t.okButton.onClick();
}
} // namespace

// A chosen user preset that applied nothing once looked loaded: the PRESET button took its name
// and nothing said that the settings had not changed. The reason now stands in amber beside the
// name; the settings, the selection and the one log line of a refused file stay as they were.
TEST (PresetMessageLine, AUserPresetThatIsNotAppliedSaysWhyBesideItsName)
{
    LookedToolbar looked;
    auto& rig = looked.rig;
    auto& t = looked.t;

    // A web page outside the preset folder, linked to from inside it.
    const auto outside = rig.user.root.getChildFile ("page.html");
    const juce::String outsideText = "<!DOCTYPE html><html><body>not a preset</body></html>";
    ASSERT_TRUE (outside.replaceWithText (outsideText));

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* message;
        bool logsRejection;
    };

    const Case cases[] = {
        { "Huge", [] (const juce::File& file) { writeSparseFile (file, 5 * 1048576); },
          "Not applied: the file is too large.", true },
        { "Doctype", [] (const juce::File& file) { file.replaceWithText ("<!DOCTYPE x><PARAMS/>"); },
          "Not applied: not a preset file.", true },
        { "Linked",
          [&outside] (const juce::File& file)
          { ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); },
          "Not applied: not a preset file.", true },
        { "Words", [] (const juce::File& file) { file.replaceWithText ("hello"); },
          "Not applied: the file's XML is broken.", false },
        { "Blank", [] (const juce::File& file) { ScopedUserHome::writeFile (file, {}); },
          "Not applied: the file is empty.", false },
    };

    ASSERT_TRUE (rig.user.presetFolder().createDirectory().wasOk());

    for (const auto& c : cases)
        c.make (rig.user.presetFile (c.name));

    t.rebuildPresetList();
    rig.harness.set ("inputGain", -3.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto index = t.indexOf (c.name, true);
        ASSERT_GE (index, 0);
        const auto before = normalisedValues (rig.harness.processor);

        LogCapture log;
        t.applyPresetEntry (index);

        EXPECT_EQ (normalisedValues (rig.harness.processor), before);
        EXPECT_EQ (log.lines, c.logsRejection ? juce::StringArray ("TalvoToolbar: rejected \"" + juce::String (c.name)
                                                                   + "\" -- Preset file rejected: malformed or "
                                                                     "unsafe content.")
                                              : juce::StringArray());
        EXPECT_EQ (t.currentIndex, index);
        EXPECT_EQ (t.presetButton.getButtonText(), c.name);
        expectMessageBesideThePresetName (t, c.message);
    }

    // A file whose bytes were not kept by the list, and that is gone when it is chosen.
    rig.user.writePreset ("Gone", goodPreset);
    for (auto& entry : UserPresetList::list (rig.user.presetFolder(), { 0, 0 }))
        if (entry.name == "Gone")
            t.presets.push_back (std::move (entry));
    ASSERT_EQ (t.presets.back().name, "Gone");
    ASSERT_TRUE (rig.user.presetFile ("Gone").deleteFile());

    LogCapture log;
    t.applyPresetEntry (static_cast<int> (t.presets.size()) - 1);
    EXPECT_EQ (log.lines.size(), 1);
    expectMessageBesideThePresetName (t, "Not applied: the file could not be read.");
    EXPECT_EQ (outside.loadFileAsString(), outsideText);
}

// OK or Return with nothing but white space once closed naming without a word, while every other
// refused name said why. It still saves nothing and leaves naming, and says why beside the name.
TEST (PresetMessageLine, OkOnABlankNameSavesNothingLeavesNamingAndSaysWhy)
{
    for (const auto withReturn : { false, true })
    {
        for (const juce::String typed : { "", "  ", "\t \t" })
        {
            SCOPED_TRACE ((withReturn ? "Return, \"" : "OK, \"") + typed.toStdString() + "\"");
            LookedToolbar looked;
            auto& t = looked.t;
            t.applyPresetEntry (t.indexOf ("Lead Vocal", false));

            commitTyped (t, typed, withReturn);

            EXPECT_FALSE (t.namingMode);
            EXPECT_TRUE (t.presetButton.isVisible());
            EXPECT_EQ (t.currentName, "Lead Vocal");
            EXPECT_FALSE (looked.rig.user.presetFolder().exists());
            expectMessageBesideThePresetName (t, blankName);

            // The editor reports the typing later, by message, after naming ended: the reason stays.
            deliverPendingMessages();
            expectMessageBesideThePresetName (t, blankName);
        }
    }
}

// Either message stays until the next preset action, whichever it is, and no longer; the channel
// controls are no preset action.
TEST (PresetMessageLine, TheMessageGoesWithTheNextPresetActionOnly)
{
    struct Action
    {
        const char* label;
        std::function<void (InspectableToolbar&)> act;
        bool clears;
    };

    const Action actions[] = {
        { "a factory preset from the menu",
          [] (InspectableToolbar& t)
          {
              t.createPresetMenu();
              t.handlePresetMenuResult (3);
          },
          true },
        { "a user preset that loads", [] (InspectableToolbar& t) { t.applyPresetEntry (t.indexOf ("Good", true)); },
          true },
        { "the same refused preset again",
          [] (InspectableToolbar& t) { t.applyPresetEntry (t.indexOf ("Blank", true)); }, false },
        { "next", [] (InspectableToolbar& t) { t.presetNextButton.onClick(); }, true },
        { "previous", [] (InspectableToolbar& t) { t.presetPrevButton.onClick(); }, true },
        { "RESET", [] (InspectableToolbar& t) { t.resetButton.onClick(); }, true },
        { "SAVE", [] (InspectableToolbar& t) { t.saveButton.onClick(); }, true },
        { "SAVE AS", [] (InspectableToolbar& t) { t.saveAsButton.onClick(); }, true },
        { "channel up", [] (InspectableToolbar& t) { t.channelUpButton.onClick(); }, false },
        { "RAND", [] (InspectableToolbar& t) { t.randomButton.onClick(); }, false },
    };

    const std::function<void (InspectableToolbar&)> shows[] = {
        [] (InspectableToolbar& t) { t.applyPresetEntry (t.indexOf ("Blank", true)); },
        [] (InspectableToolbar& t) { commitTyped (t, " ", false); },
    };

    for (const auto& action : actions)
    {
        for (const auto& show : shows)
        {
            SCOPED_TRACE (action.label);
            LookedToolbar looked;
            auto& t = looked.t;
            looked.rig.user.writePreset ("Blank", std::string());
            looked.rig.user.writePreset ("Good", goodPreset);
            t.rebuildPresetList();
            const auto presetButtonAlone = t.presetButton.getBounds();

            show (t);
            const auto message = t.messageLine.getText();
            ASSERT_TRUE (t.messageLine.isVisible());
            // Room for the message comes out of the PRESET button; the buttons after it stay put.
            EXPECT_LT (t.presetButton.getWidth(), presetButtonAlone.getWidth());
            EXPECT_EQ (t.presetNextButton.getBounds(), juce::Rectangle<int> (803, 8, 20, 52));
            EXPECT_EQ (t.saveButton.getBounds(), juce::Rectangle<int> (830, 15, 56, 38));

            action.act (t);

            if (action.clears)
            {
                EXPECT_FALSE (t.messageLine.isVisible()) << t.messageLine.getText();

                if (! t.namingMode)
                {
                    EXPECT_EQ (t.presetButton.getBounds(), presetButtonAlone);
                }
            }
            else
            {
                EXPECT_TRUE (t.messageLine.isVisible());
                EXPECT_EQ (t.messageLine.getText(), action.label == std::string ("the same refused preset again")
                                                        ? "Not applied: the file is empty."
                                                        : message);
            }
        }
    }
}

// What a user sees in the whole window, full and compact, at the smallest and largest scale. The
// images are kept in editor-renders/.
TEST (PresetMessageLine, RendersBesideThePresetNameInTheWindow)
{
    const ScopedUserHome user;
    user.writePreset ("Blank", std::string());

    struct Shot
    {
        int scale;
        bool compact;
    };

    for (const auto& shot : { Shot { 100, false }, Shot { 100, true }, Shot { 200, false } })
    {
        const auto name = "editor-preset-not-applied-" + juce::String (shot.scale)
                          + (shot.compact ? "-compact" : "-full");
        SCOPED_TRACE (name);
        EditorRig rig (1, shot.scale, shot.compact);
        auto* toolbar = findChild<TalvoToolbar> (*rig.editor);
        ASSERT_NE (toolbar, nullptr);

        // "<" from no selection chooses the first entry, and again wraps to the last: the user file.
        auto* previous = dynamic_cast<juce::TextButton*> (toolbar->getChildComponent (0));
        ASSERT_NE (previous, nullptr);
        previous->onClick();
        previous->onClick();

        juce::Label* message = nullptr;
        for (auto* child : toolbar->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->isVisible() && label->getText().startsWith ("Not applied"))
                message = label;
        ASSERT_NE (message, nullptr);

        const auto image = renderComponent (*rig.editor);
        saveEditorRender (image, name);

        // In window pixels: the editor's transform scales the toolbar.
        const auto scale = shot.scale / 100;
        const auto inWindow = rig.editor->getLocalArea (message, message->getLocalBounds());
        EXPECT_GT (amberPixels (image, inWindow, 1.0f), 100 * scale * scale);
    }
}
