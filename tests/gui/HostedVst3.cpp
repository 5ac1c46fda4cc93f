/*
 * Loads the built plug-in bundle as a hosted VST3 instance and drives it for GUI tests. The
 * constructor creates the instance, `useLayout` and `restoreEditorSettings` adjust it, and
 * `prepare` must run before audio: it sizes the buffer that `processBlock` fills with a 1 kHz
 * sine. `runAudioAndMessages` feeds blocks in step with wall-clock time while pumping the message
 * loop. `HostWindow` puts the instance's editor in a desktop window that follows the editor's
 * size.
 */
#include "HostedVst3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// In a JUCE VST3's host state the component's bytes sit base64-encoded under "IComponent"; they
// begin with the plug-in's own value tree, which carries the editor settings, and end with the
// wrapper's private data, which must stay as it is.
bool rewriteEditorSettings (juce::XmlElement& hostState, bool compact, int scalePercent)
{
    // Returns false when the child is missing or its text is not valid base64.
    auto* component = hostState.getChildByName ("IComponent");
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return false;

    juce::MemoryInputStream input (bytes, false);
    auto tree = juce::ValueTree::readFromStream (input);
    if (! tree.isValid())
        return false;

    tree.setProperty ("compactView", compact, nullptr);
    tree.setProperty ("uiScalePct", scalePercent, nullptr);

    juce::MemoryOutputStream output;
    tree.writeToStream (output);
    // The stream's position after reading the tree marks where the wrapper's data starts. Those
    // bytes are copied unchanged after the rewritten tree, whose length may differ from the old
    // one.
    const auto treeEnd = static_cast<size_t> (input.getPosition());
    output.write (static_cast<const char*> (bytes.getData()) + treeEnd, bytes.getSize() - treeEnd);

    // Replaces the old text rather than adding a second element beside it.
    component->deleteAllTextElements();
    component->addTextElement (output.getMemoryBlock().toBase64Encoding());
    return true;
}
} // namespace

HostedVst3::HostedVst3() : format (std::make_unique<juce::VST3PluginFormat>())
{
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, MIROVEL_VST3_BUNDLE);

    // With zero or several descriptions the test fails here and `instance` stays empty.
    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << MIROVEL_VST3_BUNDLE << ", found " << found.size();
        return;
    }

    juce::String error;
    instance = format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
}

HostedVst3::~HostedVst3()
{
    // `releaseResources` is called only when `prepareToPlay` ran first.
    if (prepared)
        instance->releaseResources();

    // The instance goes before the format that created it.
    instance.reset();
    format.reset();
}

bool HostedVst3::useLayout (bool stereo)
{
    const auto channels = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    return instance->setBusesLayout (layout);
}

bool HostedVst3::restoreEditorSettings (bool compact, int scalePercent)
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // The host state is XML in JUCE's binary wrapping; a null result means it could not be read.
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    if (hostState == nullptr || ! rewriteEditorSettings (*hostState, compact, scalePercent))
        return false;

    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*hostState, restored);
    instance->setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
    return true;
}

void HostedVst3::prepare()
{
    instance->prepareToPlay (sampleRate, blockSize);
    // The buffer uses the wider of the input and output channel counts, so in-place processing has
    // room for every channel.
    buffer.setSize (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                    blockSize);
    prepared = true;
}

void HostedVst3::processBlock (float amplitude)
{
    // Phase advance per sample for a 1 kHz tone.
    constexpr auto phaseStep = 2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;

    for (int n = 0; n < blockSize; ++n)
    {
        const auto sample = amplitude * static_cast<float> (std::sin (phase));
        // Wrapping keeps the phase small, so `sin` stays precise over long runs.
        phase = std::fmod (phase + phaseStep, 2.0 * juce::MathConstants<double>::pi);

        // Every channel gets the same sample.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, n, sample);
    }

    instance->processBlock (buffer, midi);
}

void HostedVst3::runAudioAndMessages (float amplitude, double seconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double samplesRun = 0.0;

    for (;;)
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (elapsed >= seconds)
            break;

        // Catches up to elapsed time plus one block. At elapsed 0 exactly one block runs;
        // `samplesRun` counts every sample fed so far.
        if (prepared)
            for (; samplesRun < elapsed * sampleRate + blockSize; samplesRun += blockSize)
                processBlock (amplitude);

        // Runs messages for up to 5 ms between audio bursts, so the editor's timers and repaints
        // proceed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

HostWindow::HostWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
    : editor (plugin.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    // Placing the editor at the origin lets the window's bounds match the editor's size.
    editor->setTopLeftPosition (0, 0);
    window.addAndMakeVisible (*editor);
    window.setBounds (topLeft.x, topLeft.y, editor->getWidth(), editor->getHeight());
    // Lets `componentMovedOrResized` resize the window whenever the editor changes size.
    editor->addComponentListener (this);
    window.addToDesktop (0);
    window.setVisible (true);
}

HostWindow::~HostWindow()
{
    if (editor != nullptr)
    {
        // The listener and the child link are removed before the editor is destroyed.
        editor->removeComponentListener (this);
        window.removeChildComponent (editor.get());
        editor.reset();
    }

    window.removeFromDesktop();
}

juce::Rectangle<int> HostWindow::getEditorScreenBounds() const
{
    return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
}

// Moves are ignored; only a resize changes the window.
void HostWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized)
        window.setSize (component.getWidth(), component.getHeight());
}
