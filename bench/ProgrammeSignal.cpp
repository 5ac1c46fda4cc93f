#include "ProgrammeSignal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr double beatSeconds = 0.5; // 120 bpm

// A kick: a sine gliding from 120 Hz down to 50 Hz under a 120 ms decay.
double kick (double sinceBeat)
{
    const double glide = 50.0 * sinceBeat + 70.0 * 0.03 * (1.0 - std::exp (-sinceBeat / 0.03));
    return std::exp (-sinceBeat / 0.12) * std::sin (twoPi * glide);
}

// A bass on eighth notes: the first six harmonics of 55 Hz (a soft sawtooth) with a plucked decay.
double bass (double t)
{
    const double sinceNote = std::fmod (t, 0.5 * beatSeconds);
    double saw = 0.0;
    for (int k = 1; k <= 6; ++k)
        saw += std::sin (twoPi * 55.0 * k * t) / k;
    return saw * (0.3 + 0.7 * std::exp (-sinceNote / 0.08));
}

// A sustained A minor chord with a slow vibrato, spread a little differently in each channel.
double chord (double t, int channel)
{
    static constexpr double notes[] { 220.0, 261.63, 329.63, 440.0 };
    double sum = 0.0;
    for (size_t i = 0; i < std::size (notes); ++i)
    {
        const double pan = (i % 2 == static_cast<size_t> (channel)) ? 1.0 : 0.6;
        const double vibrato = 0.002 * std::sin (twoPi * 5.0 * t + static_cast<double> (i));
        sum += pan * std::sin (twoPi * notes[i] * t * (1.0 + vibrato));
    }
    return sum;
}
} // namespace

ProgrammeSignal::ProgrammeSignal (double sampleRate, double rmsDb)
    : loop (sharedLoop (sampleRate > 0.0 ? sampleRate : 48000.0, rmsDb))
{
}

// Generating two seconds of programme takes tens of milliseconds; Google Benchmark calls each
// benchmark function several times while it sizes the run, so the loops are made once.
const juce::AudioBuffer<float>& ProgrammeSignal::sharedLoop (double sampleRate, double rmsDb)
{
    static std::map<std::pair<double, double>, juce::AudioBuffer<float>> loops;
    auto [entry, isNew] = loops.try_emplace ({ sampleRate, rmsDb });
    if (isNew)
        entry->second = generateLoop (sampleRate, rmsDb);
    return entry->second;
}

juce::AudioBuffer<float> ProgrammeSignal::generateLoop (double rate, double rmsDb)
{
    const int length = static_cast<int> (std::lround (loopSeconds * rate));
    juce::AudioBuffer<float> loop (2, length);

    for (int channel = 0; channel < 2; ++channel)
    {
        std::mt19937 random (static_cast<unsigned> (20240611 + channel));
        std::uniform_real_distribution<double> white (-1.0, 1.0);
        double previousWhite = 0.0;
        float* out = loop.getWritePointer (channel);

        for (int n = 0; n < length; ++n)
        {
            const double t = n / rate;
            const double sinceBeat = std::fmod (t, beatSeconds);
            const double sinceHat = std::fmod (t + 0.25 * beatSeconds, 0.5 * beatSeconds);

            // Hi-hat: first difference of white noise (a gentle high-pass) in short bursts.
            const double w = white (random);
            const double hat = (w - previousWhite) * std::exp (-sinceHat / 0.03);
            previousWhite = w;

            out[n] = static_cast<float> (0.55 * kick (sinceBeat) + 0.12 * bass (t) + 0.05 * chord (t, channel)
                                         + 0.08 * hat + 0.002 * w);
        }
    }

    double sumOfSquares = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < length; ++n)
            sumOfSquares += juce::square (static_cast<double> (loop.getSample (channel, n)));
    const double rms = std::sqrt (sumOfSquares / (2.0 * length));
    loop.applyGain (static_cast<float> (std::pow (10.0, rmsDb / 20.0) / std::max (rms, 1.0e-12)));
    return loop;
}

void ProgrammeSignal::fill (juce::AudioBuffer<float>& buffer) noexcept
{
    const int length = loop.getNumSamples();
    const int needed = buffer.getNumSamples();
    int written = 0;
    int position = readPosition;

    while (written < needed)
    {
        const int run = std::min (needed - written, length - position);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, written, loop, channel % 2, position, run);
        written += run;
        position = (position + run) % length;
    }
    readPosition = position;
}
