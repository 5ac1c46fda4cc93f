#include "BlockBench.h"

#include "dsp/ChannelLevel.h"

namespace
{
// The channel variation's level gain: steady at a channel's offset (the usual case), and
// ramping on every block (a channel change every 20 ms, the worst case).
void runChannelLevel (benchmark::State& state, bool ramping)
{
    BlockBench bench;
    ChannelLevel level;
    level.prepare (bench.sampleRate());
    level.setOffset (0.13f);
    bool toggle = false;

    auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
    {
        if (ramping)
            toggle = ! toggle;
        level.setOffset (toggle ? -0.17f : 0.13f);
        level.process (block);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
}
} // namespace

static void BM_ChannelLevelSteady (benchmark::State& state)
{
    runChannelLevel (state, false);
}
static void BM_ChannelLevelRamping (benchmark::State& state)
{
    runChannelLevel (state, true);
}

BENCHMARK (BM_ChannelLevelSteady)->Name ("Stage/ChannelLevel/steady")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChannelLevelRamping)->Name ("Stage/ChannelLevel/ramping")->Unit (benchmark::kMicrosecond);
