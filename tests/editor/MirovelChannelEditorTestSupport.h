#pragma once

#include "editor/MirovelChannelEditor.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <memory>
#include <vector>

// A processor prepared as a host prepares it, with the editor settings a session restored, and
// its editor.
struct EditorRig
{
    explicit EditorRig (int channels = 1, int storedScale = 100, bool storedCompact = false) : harness (channels)
    {
        harness.prepare (48000.0, 512);
        harness.processor.uiScalePct = storedScale;
        harness.processor.compactView = storedCompact;
        open();
    }

    // Visible, as in a host's window, so the displays count as shown and run their transforms.
    void open()
    {
        editor = std::make_unique<MirovelChannelEditor> (harness.processor);
        editor->setVisible (true);
    }

    MeterState& meters() { return *harness.processor.meterState; }
    ChannelPage& page() { return editor->getPage(); }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->sharedTimerCallback();
    }

    // A 1 kHz sine through the processor, in 512-frame blocks, the same on every channel.
    void playSine (float amplitude, int channels, size_t frames = 48000)
    {
        std::vector<float> sine (frames);

        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f);

        harness.runSame (sine, channels, 512);
    }

    ProcessorHarness harness;
    std::unique_ptr<MirovelChannelEditor> editor;
};

// The first child of `parent` of type T, or null.
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child))
            return found;

    return nullptr;
}
