/*
 * Starts a thread in the constructor that repeatedly fills one buffer with a sine or with silence,
 * passes it to the processor's processBlock, and then sleeps until the next block's deadline, so
 * blocks arrive at the real-time rate. The sine flag is read once per block, so a change takes
 * effect at the next block. The destructor raises the stop flag and joins the thread.
 */
#include "AudioFeeder.h"

#include <chrono>
#include <cmath>

namespace
{
constexpr double sineHz = 1000.0;
// -12 dB as a linear gain, 10^(-12/20), which is about 0.251.
const float sineAmplitude = std::pow (10.0f, -12.0f / 20.0f);
} // namespace

AudioFeeder::AudioFeeder (juce::AudioProcessor& processorToFeed) : processor (processorToFeed)
{
    // The flags are declared before `thread`, so they are already initialised when run() first
    // reads them.
    thread = std::thread ([this] { run(); });
}

AudioFeeder::~AudioFeeder()
{
    // The loop checks this flag once per block, so the join can wait up to one block period (about
    // 10.7 ms) plus one processBlock call.
    stopping.store (true);
    thread.join();
}

void AudioFeeder::run()
{
    // The buffer is wide enough for both sides, and every channel carries the same sample.
    const auto channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate);
    const auto phaseStep = juce::MathConstants<double>::twoPi * sineHz / sampleRate;
    auto phase = 0.0;
    auto next = std::chrono::steady_clock::now();

    while (! stopping.load())
    {
        const auto playing = sine.load();

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = playing ? sineAmplitude * static_cast<float> (std::sin (phase)) : 0.0f;
            // The phase is wrapped to [0, 2π), so it never grows large enough to lose precision
            // inside sin.
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);

            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, sample);
        }

        processor.processBlock (buffer, midi);

        // Each deadline advances from the previous one rather than from now, so time spent in
        // processBlock does not add up as drift. After a late block, sleep_until returns at once
        // and the following blocks catch up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockPeriod);
        std::this_thread::sleep_until (next);
    }
}
