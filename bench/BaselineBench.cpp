#include "BlockBench.h"

// What the frame of every block benchmark costs by itself (refilling the block, flush-to-zero):
// the floor under every other figure.
static void BM_RefillOnly (benchmark::State& state)
{
    BlockBench bench;
    bench.run (state, [] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>&) {});
}
BENCHMARK (BM_RefillOnly)->Name ("Baseline/refill_only")->Unit (benchmark::kMicrosecond);
