#include "BlockBench.h"

#include "dsp/FilterPair.h"

namespace
{
// The filter pair as the driver runs it: cutoffs set from the raw parameter values every block
// (which recomputes both filters' coefficients), then the filters that are on.
void runFilterPair (benchmark::State& state, float hpfHz, float lpfHz)
{
    BlockBench bench;
    FilterPair filters;
    filters.prepare (bench.spec());

    bench.run (state,
               [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
               {
        filters.setCutoffs (hpfHz, lpfHz);
        filters.process (block);
    });
}
} // namespace

static void BM_FilterPairBoth (benchmark::State& state)
{
    runFilterPair (state, 80.0f, 12000.0f);
}
static void BM_FilterPairHighPass (benchmark::State& state)
{
    runFilterPair (state, 80.0f, 20000.0f);
}
static void BM_FilterPairOff (benchmark::State& state)
{
    runFilterPair (state, 20.0f, 20000.0f);
}

BENCHMARK (BM_FilterPairBoth)->Name ("Stage/FilterPair/hpf80_lpf12k")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FilterPairHighPass)->Name ("Stage/FilterPair/hpf80_only")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FilterPairOff)->Name ("Stage/FilterPair/off")->Unit (benchmark::kMicrosecond);
