#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// Plays blocks through a prepared processor in real time on a thread of its own, as a host's audio
// thread does while a window is open: a 1 kHz sine at -12 dBFS, or silence.
class AudioFeeder
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit AudioFeeder (juce::AudioProcessor& processorToFeed);
    ~AudioFeeder();

    void setSine (bool shouldPlaySine) noexcept { sine.store (shouldPlaySine); }

private:
    void run();

    juce::AudioProcessor& processor;
    std::atomic<bool> sine { false };
    std::atomic<bool> stopping { false };
    std::thread thread;
};
