#pragma once

#include "editor/look/ConsoleLookAndFeel.h"
#include "editor/presets/PresetTestSupport.h"
#include "editor/toolbar/TalvoToolbar.h"
#include "support/ProcessorHarness.h"

#include <ostream>
#include <string>
#include <vector>

// The toolbar with its children and preset state opened to the tests.
struct InspectableToolbar : TalvoToolbar
{
    using TalvoToolbar::TalvoToolbar;

    using TalvoToolbar::advancedButton;
    using TalvoToolbar::autoButton;
    using TalvoToolbar::cancelButton;
    using TalvoToolbar::channelDownButton;
    using TalvoToolbar::channelLabel;
    using TalvoToolbar::channelUpButton;
    using TalvoToolbar::currentIndex;
    using TalvoToolbar::currentName;
    using TalvoToolbar::hasNameEditor;
    using TalvoToolbar::menuIdToIndex;
    using TalvoToolbar::messageLine;
    using TalvoToolbar::nameEditor;
    using TalvoToolbar::namingMode;
    using TalvoToolbar::okButton;
    using TalvoToolbar::optionsButton;
    using TalvoToolbar::presetButton;
    using TalvoToolbar::presetNextButton;
    using TalvoToolbar::presetPrevButton;
    using TalvoToolbar::presets;
    using TalvoToolbar::randomButton;
    using TalvoToolbar::resetButton;
    using TalvoToolbar::saveAsButton;
    using TalvoToolbar::saveButton;

    using TalvoToolbar::applyPresetEntry;
    using TalvoToolbar::createPresetMenu;
    using TalvoToolbar::handlePresetMenuResult;
    using TalvoToolbar::keepSessionParameters;
    using TalvoToolbar::makePresetMenuCallback;
    using TalvoToolbar::rebuildPresetList;

    // The index of the first entry of that name and kind, or -1.
    int indexOf (const juce::String& name, bool isUser) const
    {
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == name && presets[i].isUser == isUser)
                return static_cast<int> (i);
        return -1;
    }
};

// A processor as a host prepares it (mono or stereo) and a toolbar on it at the design size, for
// a throw-away user whose home and config folders are temporary.
struct ToolbarRig
{
    explicit ToolbarRig (int channels = 1) : harness (channels)
    {
        harness.prepare (48000.0, 512);
        toolbar = makeToolbar();
        toolbar->setSize (1314, 68);
    }

    // Another toolbar on the same processor, as a newly opened editor builds it.
    std::unique_ptr<InspectableToolbar> makeToolbar()
    {
        return std::make_unique<InspectableToolbar> (harness.processor.apvts, harness.processor,
                                                     harness.processor.meterState);
    }

    int indexOf (const char* paramID) const
    {
        return harness.processor.apvts.getParameter (paramID)->getParameterIndex();
    }

    ScopedUserHome user;
    ProcessorHarness harness;
    std::unique_ptr<InspectableToolbar> toolbar;
};

// A toolbar rig whose toolbar draws with the console look, as in the editor.
struct LookedToolbar
{
    LookedToolbar() { rig.toolbar->setLookAndFeel (&lookAndFeel); }
    ~LookedToolbar() { rig.toolbar->setLookAndFeel (nullptr); }

    ConsoleLookAndFeel lookAndFeel;
    ToolbarRig rig;
    InspectableToolbar& t = *rig.toolbar;
};

// The component as it draws itself, at `scale`.
inline juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

// Pixels of an area (in component pixels, read at `scale`) drawn in the toolbar's message colour,
// anti-aliased edges included.
inline int amberPixels (const juce::Image& image, juce::Rectangle<int> area, float scale)
{
    const auto scaled = (area.toFloat() * scale).toNearestInt().getIntersection (image.getBounds());
    int count = 0;

    for (int y = scaled.getY(); y < scaled.getBottom(); ++y)
        for (int x = scaled.getX(); x < scaled.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 0xa0 && c.getRed() > c.getGreen() + 0x20 && c.getGreen() > c.getBlue() + 0x30)
                ++count;
        }

    return count;
}

// What a host sees of the editor's parameter writes: gesture starts and ends and value changes,
// in order, on every parameter of the processor.
class ParameterEventRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        int index;
        Kind kind;
        float value;

        bool operator== (const Event& other) const
        {
            return index == other.index && kind == other.kind && value == other.value;
        }
    };

    explicit ParameterEventRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterEventRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // One write as the editor must make it: begin, the value, end.
    static std::vector<Event> gesture (int index, float normalisedValue)
    {
        return { { index, Kind::begin, 0.0f }, { index, Kind::value, normalisedValue }, { index, Kind::end, 0.0f } };
    }

    std::vector<Event> events;

private:
    void parameterValueChanged (int index, float newValue) override
    {
        events.push_back ({ index, Kind::value, newValue });
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ index, starting ? Kind::begin : Kind::end, 0.0f });
    }

    juce::AudioProcessor& processor;
};

inline void PrintTo (const ParameterEventRecorder::Event& e, std::ostream* os)
{
    const char* kinds[] = { "begin", "value", "end" };
    *os << "{" << e.index << " " << kinds[static_cast<int> (e.kind)] << " " << e.value << "}";
}

// A popup menu as text, one line per entry: "ID text", " [x]" when ticked, " [disabled]" when it
// cannot be chosen; "---" for a separator; "> name" for a sub-menu, its entries indented below it.
inline void describeMenu (const juce::PopupMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto flags = std::string (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " [disabled]");

        if (item.isSeparator)
        {
            lines.push_back (indent + "---");
        }
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + "> " + item.text.toStdString() + flags);
            describeMenu (*item.subMenu, indent + "  ", lines);
        }
        else
        {
            lines.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString() + flags);
        }
    }
}

inline std::vector<std::string> describeMenu (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    describeMenu (menu, "", lines);
    return lines;
}
