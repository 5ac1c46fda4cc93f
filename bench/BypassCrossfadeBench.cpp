#include "BlockBench.h"

#include "dsp/BypassCrossfade.h"

namespace
{
// The bypass path as the driver runs it: the dry copy of the input, then the cross-fade stage,
// with a dry delay of 960 + 142 samples (20 ms look-ahead plus the linear-phase 8x latency).
// Bypass off is the path every block pays; on, the delayed dry signal replaces the output;
// toggled every two blocks (21 ms) it fades most of the time.
void runBypass (benchmark::State& state, int mode)
{
    constexpr int latency = 960 + 142;
    BlockBench bench;
    BypassCrossfade bypass;
    bypass.prepare (bench.numChannels(), latency, bench.numSamples(), bench.sampleRate(), latency);
    int block = 0;

    auto processBlock = [&] (juce::AudioBuffer<float>& buffer, juce::dsp::AudioBlock<float>&)
    {
        const bool on = mode == 1 || (mode == 2 && (++block / 2) % 2 == 0);
        bypass.captureDry (buffer, buffer.getNumSamples());
        bypass.process (buffer, buffer.getNumSamples(), on);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
}
} // namespace

static void BM_BypassOff (benchmark::State& state)
{
    runBypass (state, 0);
}
static void BM_BypassOn (benchmark::State& state)
{
    runBypass (state, 1);
}
static void BM_BypassFading (benchmark::State& state)
{
    runBypass (state, 2);
}

BENCHMARK (BM_BypassOff)->Name ("Stage/BypassCrossfade/off")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BypassOn)->Name ("Stage/BypassCrossfade/on")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BypassFading)->Name ("Stage/BypassCrossfade/fading")->Unit (benchmark::kMicrosecond);
