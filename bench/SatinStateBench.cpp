#include "BlockBench.h"

#include "dsp/bloom/satin/SatinState.h"

namespace
{
// The Satin kernel alone at the host rate (the Bloom stage at 1x), amount 30 %. At an
// oversampling factor of N it runs on N times as many samples per host frame.
void runSatin (benchmark::State& state, int modeCode)
{
    BlockBench bench;
    SatinState satin;
    satin.prepare (bench.numSamples());
    satin.setRate (bench.sampleRate());

    auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
    {
        satin.updateDesign (modeCode, 0.3);
        satin.process (block);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
}
} // namespace

static void BM_SatinAir (benchmark::State& state)
{
    runSatin (state, SatinState::airMode);
}
static void BM_SatinBody (benchmark::State& state)
{
    runSatin (state, SatinState::bodyMode);
}

BENCHMARK (BM_SatinAir)->Name ("Stage/SatinKernel/air_1x")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SatinBody)->Name ("Stage/SatinKernel/body_1x")->Unit (benchmark::kMicrosecond);
