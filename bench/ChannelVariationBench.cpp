#include "BlockBench.h"

#include "dsp/ChannelVariation.h"

// The driver derives the channel variation once per block; shown per frame of a 512-frame block.
static void BM_ChannelVariation (benchmark::State& state)
{
    int channel = 1;
    for ([[maybe_unused]] auto iteration : state)
    {
        auto variation = makeChannelVariation (channel);
        benchmark::DoNotOptimize (variation);
        channel = channel % 72 + 1;
    }
    BlockBench::reportFrames (state, BlockBench::blockSize, BlockBench::hostRate);
}
BENCHMARK (BM_ChannelVariation)->Name ("Stage/ChannelVariation/per_block")->Unit (benchmark::kMicrosecond);
