#include "BlockBench.h"

#include <array>
#include <memory>

#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/CascadePass.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/FractionalDelay.h"

namespace
{
// The oversampling round trips of the colour stage without a kernel in between: what each
// factor and phase costs before any colour is added.

// Minimum phase: JUCE's polyphase IIR oversampler with the elliptic cascades before and after the
// (absent) kernel and the alignment delay after the second one.
void runMinimumPhase (benchmark::State& state, int factorIndex)
{
    BlockBench bench;
    juce::dsp::Oversampling<float> oversampler (static_cast<size_t> (bench.numChannels()),
                                                static_cast<size_t> (factorIndex),
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler.initProcessing (static_cast<size_t> (bench.numSamples()));

    std::array<BiquadCascade, 2> preCascades, postCascades;
    std::array<FractionalDelay, 2> alignment;
    const auto alignmentFigures = computeAlignment (factorIndex);
    for (int channel = 0; channel < 2; ++channel)
    {
        preCascades[static_cast<size_t> (channel)].setSections (ellipticLowPassSections (factorIndex));
        postCascades[static_cast<size_t> (channel)].setSections (ellipticLowPassSections (factorIndex));
        alignment[static_cast<size_t> (channel)].setDelay (alignmentFigures.addedDelay);
    }

    bench.run (state,
               [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
               {
        auto up = oversampler.processSamplesUp (block);
        applyCascadePass (up, preCascades, {});
        applyCascadePass (up, postCascades, alignment);
        oversampler.processSamplesDown (block);
    });
}

// Linear phase: the project's FIR oversampler, up and down.
void runLinearPhase (benchmark::State& state, int factorIndex)
{
    BlockBench bench;
    LinearPhaseOversampler oversampler;
    oversampler.prepare (bench.numChannels(), factorIndex, bench.numSamples());

    bench.run (state,
               [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
               {
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
    });
}

[[maybe_unused]] const bool registered = []
{
    for (int factorIndex = 1; factorIndex <= 3; ++factorIndex)
    {
        const auto factor = std::to_string (1 << factorIndex) + "x";
        benchmark::RegisterBenchmark (("Stage/Oversampling/minimum_phase_" + factor).c_str(),
                                      [factorIndex] (benchmark::State& state) {
            runMinimumPhase (state, factorIndex);
        })->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (("Stage/Oversampling/linear_phase_" + factor).c_str(),
                                      [factorIndex] (benchmark::State& state) {
            runLinearPhase (state, factorIndex);
        })->Unit (benchmark::kMicrosecond);
    }
    return true;
}();
} // namespace
