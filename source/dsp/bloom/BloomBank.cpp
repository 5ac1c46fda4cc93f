#include "dsp/bloom/BloomBank.h"

#include <algorithm>
#include <cstddef>

#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/RingStretches.h"

void BloomBank::prepare (int channels, int maxBlockSize, double hostRate)
{
    for (size_t k = 1; k <= 3; ++k)
    {
        auto oversampler = std::make_unique<IirOversampler> (static_cast<size_t> (channels), k,
                                                             IirOversampler::filterHalfBandPolyphaseIIR, true, true);
        oversampler->initProcessing (static_cast<size_t> (maxBlockSize));
        iirOversamplers[k - 1] = std::move (oversampler);
    }

    for (int k = 1; k <= 3; ++k)
        linearOversampler (k).prepare (channels, k, maxBlockSize);

    satin.prepare (maxBlockSize);
    satin.setRate (hostRate);

    iron.prepare();
    for (auto& line : twoTimesCompensation)
        line.setDelay (ironStageHostDelay (1));
    for (auto& line : fourTimesCompensation)
        line.setDelay (ironStageHostDelay (2));
}

void BloomBank::reset() noexcept
{
    clearIronFilters();
    clearIronBank();

    clearCompensationDelays();
    clearAlignmentDelays();
    clearOffDelay();
    clearCascades();

    for (auto& oversampler : iirOversamplers)
        if (oversampler != nullptr)
            oversampler->reset();
    resetLinearOversamplers();
    satin.clear();

    modeCode = BloomRoute::none;
}

void BloomBank::clearRouting (int factorIndex) noexcept
{
    if (factorIndex > 0)
    {
        if (auto* oversampler = iirOversampler (factorIndex))
            oversampler->reset();
        linearOversampler (factorIndex).reset();
    }

    clearCompensationDelays();
    clearAlignmentDelays();
    clearOffDelay();
    clearCascades();
}

BloomBank::IirOversampler* BloomBank::iirOversampler (int factorIndex) const noexcept
{
    return factorIndex > 0 ? iirOversamplers[static_cast<size_t> (factorIndex - 1)].get() : nullptr;
}

LinearPhaseOversampler& BloomBank::linearOversampler (int factorIndex) noexcept
{
    return linearOversamplers[static_cast<size_t> (factorIndex - 1)];
}

void BloomBank::clearOffDelay() noexcept
{
    for (auto& ring : offRings)
        ring.fill (0.0f);
    offWrite = { 0, 0 };
}

void BloomBank::clearCascades() noexcept
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        preCascades[ch].reset();
        postCascades[ch].reset();
    }
}

void BloomBank::clearCompensationDelays() noexcept
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        twoTimesCompensation[ch].reset();
        fourTimesCompensation[ch].reset();
    }
}

void BloomBank::clearAlignmentDelays() noexcept
{
    for (auto& delay : alignmentDelays)
        delay.reset();
}

void BloomBank::resetLinearOversamplers() noexcept
{
    for (auto& oversampler : linearOversamplers)
        oversampler.reset();
}

void BloomBank::setCascadeSections (std::span<const Biquad<double>> sections) noexcept
{
    for (auto& cascade : preCascades)
        cascade.setSections (sections);
    for (auto& cascade : postCascades)
        cascade.setSections (sections);
}

void BloomBank::offDelay (const juce::dsp::AudioBlock<float>& block, int latency) noexcept
{
    const int numSamples = static_cast<int> (block.getNumSamples());
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
    {
        float* ring = offRings[ch].data();
        float* samples = block.getChannelPointer (ch);
        offWrite[ch] = forEachRingStretch (offRingSize, offWrite[ch], latency, numSamples,
                                           [&] (int write, int read, int done, int length)
                                           {
            std::copy_n (samples + done, length, ring + write);
            std::copy_n (ring + read, length, samples + done);
        });
    }
}

void BloomBank::compensationDelay (const juce::dsp::AudioBlock<float>& block, int factorIndex) noexcept
{
    if (factorIndex != 1 && factorIndex != 2)
        return;

    auto& lines = factorIndex == 1 ? twoTimesCompensation : fourTimesCompensation;
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
        lines[ch].processInPlace (block.getChannelPointer (ch), static_cast<int> (block.getNumSamples()));
}
