#include "dsp/FilterPair.h"

#include <algorithm>
#include <cmath>

namespace
{
bool lastSamplesAreFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto last = block.getNumSamples() - 1;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        if (! std::isfinite (block.getSample (static_cast<int> (channel), static_cast<int> (last))))
            return false;
    return true;
}
} // namespace

FilterPair::FilterPair()
{
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

void FilterPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 && std::isfinite (spec.sampleRate) ? spec.sampleRate : 0.0;
    preparedChannels = std::max<size_t> (1, spec.numChannels);

    // The filters are always prepared with a usable rate and at least one channel; with no rate
    // they are never run.
    auto filterSpec = spec;
    filterSpec.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    filterSpec.numChannels = static_cast<juce::uint32> (preparedChannels);

    for (auto* filter : { &hpf, &lpf })
    {
        filter->prepare (filterSpec);
        filter->setResonance (resonance);
        filter->reset();
    }
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    if (sampleRate > 0.0)
        applyCutoffs (hpf.getCutoffFrequency(), lpf.getCutoffFrequency());
    else
        hpfOn = lpfOn = false;

    hpfNeedsReset = lpfNeedsReset = false;
}

void FilterPair::setCutoffs (float hpfFreq, float lpfFreq) noexcept
{
    if (! (sampleRate > 0.0))
    {
        hpfOn = lpfOn = false;
        return;
    }

    hpfOn = hpfFreq > hpfOffAtOrBelowHz;
    lpfOn = lpfFreq < lpfOffAtOrAboveHz;

    // A non-finite value is treated as the end of the range where the filter is off.
    if (! std::isfinite (hpfFreq))
        hpfFreq = hpfMinHz;
    if (! std::isfinite (lpfFreq))
        lpfFreq = lpfMaxHz;

    applyCutoffs (hpfFreq, lpfFreq);
}

void FilterPair::applyCutoffs (float hpfFreq, float lpfFreq) noexcept
{
    const float highestCutoff = nyquistLimit * static_cast<float> (sampleRate);
    hpf.setCutoffFrequency (std::min (std::clamp (hpfFreq, hpfMinHz, hpfMaxHz), highestCutoff));
    lpf.setCutoffFrequency (std::min (std::clamp (lpfFreq, lpfMinHz, lpfMaxHz), highestCutoff));
}

void FilterPair::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! (sampleRate > 0.0) || block.getNumSamples() == 0 || block.getNumChannels() == 0)
        return;

    const auto channels = block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), preparedChannels));

    if (hpfOn)
        runFilter (hpf, hpfNeedsReset, channels);
    if (lpfOn)
        runFilter (lpf, lpfNeedsReset, channels);
}

void FilterPair::runFilter (juce::dsp::StateVariableTPTFilter<float>& filter, bool& needsReset,
                            const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (needsReset)
    {
        filter.reset();
        needsReset = false;
    }

    auto replacing = block;
    filter.process (juce::dsp::ProcessContextReplacing<float> (replacing));

    // A non-finite state shows in the last output sample of its channel.
    needsReset = ! lastSamplesAreFinite (block);
}
