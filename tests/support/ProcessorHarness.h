#pragma once

#include "shell/MirovelChannelProcessor.h"

#include <vector>

// Drives a MirovelChannelProcessor the way a host does: sets parameters by ID in plain units,
// prepares for a layout, and runs signals through in blocks.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (int channels = 2) { setLayout (channels); }

    void setLayout (int channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float get (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Neutral colour and processing: no EQ gain, no Bloom, no compression; the reference for
    // latency and null tests.
    void setNeutral()
    {
        set ("bloomMode", 0.0f);
        set ("compOn", 0.0f);
        set ("lfGain", 0.0f);
        set ("mfGain", 0.0f);
        set ("hfGain", 0.0f);
    }

    void prepare (double sampleRate, int maxBlock)
    {
        rate = sampleRate;
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    // Runs `input` (one vector per channel) through in blocks of `blockSize`; returns the output.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, int blockSize)
    {
        const auto channels = static_cast<int> (input.size());
        const auto length = static_cast<int> (input[0].size());
        std::vector<std::vector<float>> output (input.size(), std::vector<float> (input[0].size()));
        juce::AudioBuffer<float> buffer (channels, std::max (1, blockSize));
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            buffer.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, n);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < channels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                           output[static_cast<size_t> (c)].begin() + start);
        }

        return output;
    }

    std::vector<std::vector<float>> runSame (const std::vector<float>& signal, int channels, int blockSize)
    {
        return run (std::vector<std::vector<float>> (static_cast<size_t> (channels), signal), blockSize);
    }

    MirovelChannelProcessor processor;
    double rate = 48000.0;
};
