#pragma once

#include "editor/ChannelPage.h"
#include "editor/look/ConsoleLookAndFeel.h"
#include "support/ProcessorHarness.h"

#include <memory>
#include <ostream>

// A processor as a host prepares it and a channel page on its tree and meter state, drawn with
// the editor's look-and-feel.
struct PageRig
{
    explicit PageRig (int channels = 1, bool compact = false) : harness (channels)
    {
        harness.prepare (48000.0, 512);
        page = std::make_unique<ChannelPage> (harness.processor.apvts, harness.processor.meterState);
        page->setLookAndFeel (&lookAndFeel);
        page->setCompact (compact);
        page->setSize (1524, compact ? 336 : 612);
    }

    ~PageRig() { page->setLookAndFeel (nullptr); }

    // What the editor's timer does when the channel count changes.
    void showStereoControls (bool stereo)
    {
        page->linkToggle->setVisible (stereo);
        page->stWidth->setVisible (stereo);
        page->monoMakerHz->setVisible (stereo);
        page->resized();
    }

    ProcessorHarness harness;
    ConsoleLookAndFeel lookAndFeel;
    std::unique_ptr<ChannelPage> page;
};

namespace juce
{
// Readable bounds in test failures.
inline std::ostream& operator<< (std::ostream& stream, const Rectangle<int>& r)
{
    return stream << r.toString();
}
} // namespace juce
