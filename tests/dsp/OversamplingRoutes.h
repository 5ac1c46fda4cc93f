#pragma once

// The two oversampling routes of the Bloom engine with an identity kernel, as the engine wires
// them: minimum phase (JUCE's polyphase IIR oversampler, the elliptic cascades before and after
// the kernel, the alignment delay) and linear phase (LinearPhaseOversampler), each followed by
// the host-rate delay that stands in for the Iron kernel's own stage. Mono, fed block by block.

#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/CascadePass.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/FractionalDelay.h"
#include "dsp/lanes/IntegerDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace oversamplingroutes
{
inline std::unique_ptr<juce::dsp::Oversampling<float>> makeIirOversampler (int factorIndex, int numChannels,
                                                                           int maxBlock)
{
    auto iir = std::make_unique<juce::dsp::Oversampling<float>> (
        static_cast<std::size_t> (numChannels), static_cast<std::size_t> (factorIndex),
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    iir->initProcessing (static_cast<std::size_t> (maxBlock));
    return iir;
}

class MinimumPhaseRoute
{
public:
    MinimumPhaseRoute (int factorIndex, int maxBlock) : iir (makeIirOversampler (factorIndex, 1, maxBlock))
    {
        pre[0].setSections (ellipticLowPassSections (factorIndex));
        post[0].setSections (ellipticLowPassSections (factorIndex));
        alignment[0].setDelay (computeAlignment (factorIndex).addedDelay);
        ironStage.setDelay (ironStageHostDelay (factorIndex));
    }

    float iirLatency() const { return iir->getLatencyInSamples(); }

    void process (float* samples, int numSamples)
    {
        float* channels[] = { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, static_cast<std::size_t> (numSamples));
        auto up = iir->processSamplesUp (block);
        applyCascadePass (up, pre, {});
        applyCascadePass (
            up, post, alignment[0].isEnabled() ? std::span<FractionalDelay> (alignment) : std::span<FractionalDelay>());
        iir->processSamplesDown (block);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (ironStage.processSample (samples[i]));
    }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> iir;
    std::array<BiquadCascade, 1> pre, post;
    std::array<FractionalDelay, 1> alignment;
    IntegerDelayLine ironStage;
};

class LinearPhaseRoute
{
public:
    LinearPhaseRoute (int factorIndex, int maxBlock)
    {
        oversampler.prepare (1, factorIndex, maxBlock);
        ironStage.setDelay (ironStageHostDelay (factorIndex));
    }

    void process (float* samples, int numSamples)
    {
        float* channels[] = { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, static_cast<std::size_t> (numSamples));
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (ironStage.processSample (samples[i]));
    }

private:
    LinearPhaseOversampler oversampler;
    IntegerDelayLine ironStage;
};

// Feeds `input` through `route` in blocks of `blockSize` and returns the output.
template <typename Route>
std::vector<float> run (Route& route, std::vector<float> signal, int blockSize)
{
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
    {
        const auto n = std::min (static_cast<std::size_t> (blockSize), signal.size() - start);
        route.process (signal.data() + start, static_cast<int> (n));
    }
    return signal;
}
} // namespace oversamplingroutes
