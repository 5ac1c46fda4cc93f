/*
 * Runs up to two channels of a block in place: each sample goes through that channel's biquad
 * cascade, then through its alignment delay when one is given, in double precision, and is stored
 * back as float.
 */
#include "dsp/CascadePass.h"

#include <algorithm>

void applyCascadePass (const juce::dsp::AudioBlock<float>& block, std::span<BiquadCascade> cascades,
                       std::span<FractionalDelay> alignment) noexcept
{
    // Channels beyond the cascades given, or beyond two, pass through untouched; a 6-channel block
    // with 2 cascades changes only channels 0 and 1.
    const auto numChannels = std::min ({ block.getNumChannels(), cascades.size(), std::size_t { 2 } });
    const auto numSamples = block.getNumSamples();

    for (std::size_t ch = 0; ch < numChannels; ++ch)
    {
        float* samples = block.getChannelPointer (ch);
        auto& cascade = cascades[ch];
        // A channel with no alignment entry gets the cascade alone.
        FractionalDelay* delay = ch < alignment.size() ? &alignment[ch] : nullptr;

        for (std::size_t i = 0; i < numSamples; ++i)
        {
            double y = cascade.processSample (samples[i]);
            if (delay != nullptr)
                y = delay->processSample (y);
            samples[i] = static_cast<float> (y);
        }

        // Checked once per block, after the sample loop, not on every sample.
        cascade.resetIfNotFinite();
        if (delay != nullptr)
            delay->resetIfNotFinite();
    }
}
