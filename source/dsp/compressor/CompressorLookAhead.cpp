#include "dsp/compressor/CompressorLookAhead.h"

#include "dsp/lanes/RingStretches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int CompressorLookAhead::ringSizeFor (double sampleRate) noexcept
{
    const double maxLookAhead = std::ceil (sampleRate * choiceMilliseconds.back() / 1000.0);
    const double c = std::isfinite (maxLookAhead) ? std::clamp (maxLookAhead, 0.0, 1.0e8) : 0.0;
    auto v = static_cast<std::uint32_t> (c) + 3u;

    // Smallest power of two above v: set every bit below the highest, then add one.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int> (v + 1u);
}

int CompressorLookAhead::lookAheadSamplesFor (int choiceIndex, double sampleRate, int ringSize) noexcept
{
    const int index = std::clamp (choiceIndex, 0, static_cast<int> (choiceMilliseconds.size()) - 1);
    const double samples = choiceMilliseconds[static_cast<size_t> (index)] * sampleRate / 1000.0;
    const double limit = std::max (0, ringSize - 1);
    return std::isfinite (samples) ? static_cast<int> (std::lround (std::clamp (samples, 0.0, limit))) : 0;
}

void CompressorLookAhead::prepare (double sampleRate, int maximumBlockSize, int numOutputChannels)
{
    ringSize = ringSizeFor (sampleRate);
    ringMask = ringSize - 1;
    ringWrite = 0;
    for (auto& ring : lookAheadRing)
        ring.assign (static_cast<size_t> (ringSize), 0.0f);
    lookAheadSamples = std::clamp (lookAheadSamples, 0, ringMask);

    const int keyChannels = std::max (2, numOutputChannels);
    const int keySamples = std::max (1, maximumBlockSize);
    if (keyBuffer.getNumChannels() != keyChannels || keyBuffer.getNumSamples() != keySamples)
        keyBuffer.setSize (keyChannels, keySamples);
    keyBuffer.clear();
}

void CompressorLookAhead::setLookAhead (int choiceIndex, double sampleRate) noexcept
{
    lookAheadSamples = lookAheadSamplesFor (choiceIndex, sampleRate, ringSize);
}

namespace
{
void copyKey (CompressorLookAhead& lookAhead, int numChannels, int numSamples, const juce::AudioBuffer<float>& buffer)
{
    auto& key = lookAhead.keyBuffer;
    if (key.getNumChannels() < numChannels || key.getNumSamples() < numSamples)
        key.setSize (std::max (key.getNumChannels(), numChannels), std::max (key.getNumSamples(), numSamples), false,
                     false, true);

    // A cleared source channel clears the key channel instead of copying zeros.
    for (int c = 0; c < numChannels; ++c)
        key.copyFrom (c, 0, buffer, c, 0, numSamples);
}

// One channel through its ring, a stretch at a time with plain copies: each stretch writes the
// block's samples into the ring, then reads the block's output from L samples behind the write,
// so every sample comes out L samples later, from this block or the ring.
void delayChannel (float* ring, int ringSize, int write, int delay, float* samples, int numSamples) noexcept
{
    forEachRingStretch (ringSize, write, delay, numSamples,
                        [&] (int writeAt, int readAt, int done, int length)
                        {
        std::copy_n (samples + done, length, ring + writeAt);
        if (delay > 0)
            std::copy_n (ring + readAt, length, samples + done);
    });
}

// The ring of a channel the block does not carry takes silence, so that a later block with that
// channel does not read old audio from it.
void silenceRing (float* ring, int ringSize, int write, int numSamples) noexcept
{
    for (int done = 0; done < std::min (numSamples, ringSize);)
    {
        const int length = std::min (numSamples - done, ringSize - write);
        std::fill_n (ring + write, length, 0.0f);
        done += length;
        write = (write + length) & (ringSize - 1);
    }
}

void delayThroughRings (CompressorLookAhead& lookAhead, int numChannels, int numSamples,
                        juce::dsp::AudioBlock<float>& block) noexcept
{
    const int delayedChannels = std::min (numChannels, 2);
    for (int c = 0; c < 2; ++c)
    {
        float* ring = lookAhead.lookAheadRing[static_cast<size_t> (c)].data();
        if (c < delayedChannels)
            delayChannel (ring, lookAhead.ringSize, lookAhead.ringWrite, lookAhead.lookAheadSamples,
                          block.getChannelPointer (static_cast<size_t> (c)), numSamples);
        else
            silenceRing (ring, lookAhead.ringSize, lookAhead.ringWrite, numSamples);
    }
    lookAhead.ringWrite = (lookAhead.ringWrite + numSamples) & lookAhead.ringMask;
}

bool ringsReady (const CompressorLookAhead& lookAhead) noexcept
{
    const auto size = static_cast<size_t> (lookAhead.ringSize);
    return lookAhead.ringSize > 0 && lookAhead.ringMask == lookAhead.ringSize - 1
           && lookAhead.lookAheadSamples <= lookAhead.ringMask && lookAhead.ringWrite >= 0
           && lookAhead.ringWrite <= lookAhead.ringMask && lookAhead.lookAheadRing[0].size() == size
           && lookAhead.lookAheadRing[1].size() == size;
}
} // namespace

void processCompressorStage (ChannelCompressor& compressor, CompressorLookAhead& lookAhead, bool compOn,
                             int numChannels, int numSamples, const juce::AudioBuffer<float>& buffer,
                             juce::dsp::AudioBlock<float>& block)
{
    numChannels = std::clamp (numChannels, 0,
                              std::min (static_cast<int> (block.getNumChannels()), buffer.getNumChannels()));
    numSamples = std::clamp (numSamples, 0,
                             std::min (static_cast<int> (block.getNumSamples()), buffer.getNumSamples()));
    auto audio = block.getSubsetChannelBlock (0, static_cast<size_t> (numChannels))
                     .getSubBlock (0, static_cast<size_t> (numSamples));
    // The rings take every block, the look-ahead on or off (a delay of 0 passes the audio
    // through), so that switching it on delays the audio that came just before; rings left alone
    // while it was off would replay what they held when it was last on.
    const bool ringsRun = ringsReady (lookAhead);
    const bool keyed = ringsRun && lookAhead.lookAheadSamples > 0 && compOn && ! compressor.feedback;

    if (keyed)
        copyKey (lookAhead, numChannels, numSamples, buffer);

    if (ringsRun)
        delayThroughRings (lookAhead, numChannels, numSamples, audio);

    if (! compOn)
        return;

    if (keyed)
    {
        const auto key = juce::dsp::AudioBlock<float> (lookAhead.keyBuffer)
                             .getSubsetChannelBlock (0, static_cast<size_t> (numChannels))
                             .getSubBlock (0, static_cast<size_t> (numSamples));
        compressor.process (audio, &key);
    }
    else
    {
        compressor.process (audio);
    }
}
