// Feeds arbitrary bytes to the processor's set-state call, as a host restoring a damaged or
// hostile session would, and checks what must hold for every input:
// - no crash and no sanitizer report;
// - a rejected state (refused by the walk, or refused after reading) logs the one rejection line
//   and leaves the processor exactly as it was: parameters, editor settings, preset name, tree;
// - a state the walk accepts is read by JUCE's ValueTree reader with exactly the bytes the walk
//   consumed;
// - an accepted state leaves every parameter and the scale in range.
// Each input starts from the same non-default processor, so a run is reproducible from its input.

#include "shell/MirovelChannelProcessor.h"
#include "shell/SessionState.h"
#include "shell/StateBlobValidator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
const juce::Identifier presetNameKey ("talvoPresetName");

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "SessionStateFuzzer: %s\n", what);
    std::abort();
}

void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

class RecordingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

struct ProcessorSnapshot
{
    std::vector<float> values;
    bool compactView;
    int uiScalePct;
    juce::var presetName;
    juce::ValueTree tree;

    explicit ProcessorSnapshot (MirovelChannelProcessor& processor)
        : compactView (processor.compactView.load()),
          uiScalePct (processor.uiScalePct.load()),
          presetName (processor.apvts.state.getProperty (presetNameKey)),
          tree (processor.apvts.state.createCopy())
    {
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
    }

    void requireSameAs (const ProcessorSnapshot& other) const
    {
        require (values == other.values, "a rejected state changed a parameter");
        require (compactView == other.compactView, "a rejected state changed compactView");
        require (uiScalePct == other.uiScalePct, "a rejected state changed uiScalePct");
        require (presetName == other.presetName, "a rejected state changed talvoPresetName");
        require (tree.isEquivalentTo (other.tree), "a rejected state changed the parameter tree");
    }
};

// Every parameter away from its default, a compact window at 150 % and a preset name, so that
// "unchanged" is a real check rather than a comparison of defaults.
void moveAwayFromDefaults (MirovelChannelProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.83f : 0.17f);

    processor.compactView = true;
    processor.uiScalePct = 150;
    processor.apvts.state.setProperty (presetNameKey, "Fuzz Baseline", nullptr);
}

class Harness
{
public:
    Harness()
    {
        juce::Logger::setCurrentLogger (&logger);
        moveAwayFromDefaults (processor);
        processor.getStateInformation (baseline);
    }

    ~Harness() { juce::Logger::setCurrentLogger (nullptr); }

    void run (const std::uint8_t* data, std::size_t size)
    {
        if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
            return;

        returnToBaseline();
        const ProcessorSnapshot before (processor);
        logger.lines.clear();

        const auto walk = walkStateBlob (data, size);
        processor.setStateInformation (data, static_cast<int> (size));

        require (logger.lines.size() <= 1, "one set-state call logged more than one line");
        const bool logged = logger.lines.size() == 1;

        if (logged)
            require (logger.lines[0] == SessionState::rejectionLogLine, "an unexpected log line");

        if (! walk.accepted)
        {
            require (logged, "a state refused by the walk was not logged");
            before.requireSameAs (ProcessorSnapshot (processor));
            return;
        }

        const auto tree = readAsJuceDoes (data, size, walk.bytesConsumed);

        if (logged || ! tree.isValid())
        {
            before.requireSameAs (ProcessorSnapshot (processor));
            return;
        }

        stateChanged = true;
        requireAcceptedStateInRange();
    }

private:
    // JUCE's own reader on the same bytes must stop exactly where the walk stopped: the walk is
    // only a safe stand-in for the reader if both see the same tree.
    static juce::ValueTree readAsJuceDoes (const std::uint8_t* data, std::size_t size, std::size_t bytesConsumed)
    {
        juce::MemoryInputStream stream (data, size, false);
        auto tree = juce::ValueTree::readFromStream (stream);
        require (stream.getPosition() == static_cast<juce::int64> (bytesConsumed),
                 "JUCE's reader consumed a different number of bytes than the walk");
        return tree;
    }

    void requireAcceptedStateInRange()
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            require (std::isfinite (value) && value >= 0.0f && value <= 1.0f,
                     "an accepted state left a parameter out of range");
        }

        const auto scale = processor.uiScalePct.load();
        require (scale >= 100 && scale <= 200, "an accepted state left uiScalePct out of range");
    }

    void returnToBaseline()
    {
        if (! stateChanged)
            return;

        processor.setStateInformation (baseline.getData(), static_cast<int> (baseline.getSize()));
        require (logger.lines.isEmpty(), "the baseline state was rejected");
        stateChanged = false;
    }

    // The parameter tree expects a message manager, as in a host.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MirovelChannelProcessor processor;
    RecordingLogger logger;
    juce::MemoryBlock baseline;
    bool stateChanged = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Harness harness;
    harness.run (data, size);
    return 0;
}
