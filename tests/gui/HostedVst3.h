#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built VST3 loaded through JUCE's hosting code, as a host loads it: a layout, a restored
// session state, a prepared processor fed with a sine, and its editor opened in a window of the
// host's at a known place on the screen.
class HostedVst3
{
public:
    HostedVst3();
    ~HostedVst3();

    bool isLoaded() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    bool useLayout (bool stereo);

    // Restores a session state that carries these editor settings, the way a host reopens a
    // session: the plug-in's own state travels inside the host's VST3 state.
    bool restoreEditorSettings (bool compact, int scalePercent);

    void prepare();

    // Runs blocks of a 1 kHz sine at `amplitude` (0 for silence) while the message loop runs,
    // at the pace of real time, for `seconds`.
    void runAudioAndMessages (float amplitude, double seconds);

private:
    void processBlock (float amplitude);

    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
    bool prepared = false;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
};

// A host's window: a borderless top-level window at a fixed place that holds the plug-in's
// editor, follows its size, and closes it before the window itself goes, as hosts do.
class HostWindow : private juce::ComponentListener
{
public:
    HostWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft);
    ~HostWindow() override;

    bool hasEditor() const noexcept { return editor != nullptr; }
    juce::Rectangle<int> getEditorScreenBounds() const;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// -6 dBFS as a sample amplitude.
inline float minusSixDbfs()
{
    return juce::Decibels::decibelsToGain (-6.0f);
}
