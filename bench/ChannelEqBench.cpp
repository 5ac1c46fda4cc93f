#include "BlockBench.h"

#include "dsp/ChannelVariation.h"
#include "dsp/eq/ChannelEq.h"

namespace
{
// All three bands active: LF +4 dB, MF -5 dB at 2.5 kHz, HF +6 dB.
EqSettings activeBands()
{
    EqSettings settings;
    settings.lfGain = 4.0f;
    settings.mfFreq = 2500.0f;
    settings.mfGain = -5.0f;
    settings.hfGain = 6.0f;
    return settings;
}

enum class EqLoad
{
    steady,  // the same settings every block: no redesign
    gliding, // the LF gain moves on every block: a redesign per block and coefficients always gliding
    off,     // eqOn off: the stage leaves the block alone
};

// The EQ stage as the driver runs it: variation and settings every block (which redesign only on
// a change), then the stage.
void runEq (benchmark::State& state, double sampleRate, EqLoad load)
{
    BlockBench bench (sampleRate);
    ChannelEq eq;
    eq.prepare (bench.sampleRate(), bench.numChannels());
    bool eqWasOn = false;
    const auto variation = makeChannelVariation (1);
    auto settings = activeBands();
    int block = 0;

    auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& audio)
    {
        if (load == EqLoad::gliding)
            settings.lfGain = (++block % 2 == 0) ? 4.0f : -2.0f;
        eq.setVariation (variation);
        eq.setParameters (settings);
        processEqStage (eq, eqWasOn, load != EqLoad::off, audio);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
    state.counters["sections"] = static_cast<double> (eq.activeCount);
}
} // namespace

static void BM_EqSteady48k (benchmark::State& state)
{
    runEq (state, 48000.0, EqLoad::steady);
}
static void BM_EqGliding48k (benchmark::State& state)
{
    runEq (state, 48000.0, EqLoad::gliding);
}
static void BM_EqSteady44k (benchmark::State& state)
{
    runEq (state, 44100.0, EqLoad::steady);
}
static void BM_EqGliding44k (benchmark::State& state)
{
    runEq (state, 44100.0, EqLoad::gliding);
}
static void BM_EqOff (benchmark::State& state)
{
    runEq (state, 48000.0, EqLoad::off);
}

BENCHMARK (BM_EqSteady48k)->Name ("Stage/ChannelEq/steady/48k")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EqGliding48k)->Name ("Stage/ChannelEq/gliding/48k")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EqSteady44k)->Name ("Stage/ChannelEq/steady/44.1k")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EqGliding44k)->Name ("Stage/ChannelEq/gliding/44.1k")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EqOff)->Name ("Stage/ChannelEq/off")->Unit (benchmark::kMicrosecond);
