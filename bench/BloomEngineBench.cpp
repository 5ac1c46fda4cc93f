/*
 * Registers the Bloom stage benchmarks while the program starts: each factor and phase pairing
 * runs Iron and Satin in Air and Body plus one Off route, and two more cases keep switching
 * between Air and Body. Each case builds a BlockBench and a BloomEngine and sets mode, engine,
 * amount and phase before prepare. The oversampling factor is set after prepare. It then settles
 * and times one refilled block per iteration, repeating the driver's per-block setters each time.
 */
#include "BlockBench.h"

#include <string>

#include "dsp/bloom/BloomEngine.h"

namespace
{
// Indices as passed to setModeIndex and setEngineChoice.
constexpr int offMode = 0, airMode = 1, bodyMode = 2;
constexpr int iron = 0, satin = 1;

struct BloomRoute
{
    int engine;      // 0 Iron, 1 Satin
    int mode;        // 0 Off, 1 Air, 2 Body
    int factorIndex; // 0..3: 1x, 2x, 4x, 8x
    bool linearPhase;
};

// One Bloom route at amount 30 %, steady (no cross-fade), with the settings the driver hands over
// every block.
void runRoute (benchmark::State& state, BloomRoute route)
{
    BlockBench bench;
    BloomEngine bloom;
    bloom.setModeIndex (route.mode);
    bloom.setEngineChoice (route.engine);
    bloom.setAmount (0.3f);
    bloom.setPhaseLinear (route.linearPhase);
    bloom.prepare (bench.spec());
    bloom.setOversamplingFactor (route.factorIndex);
    bloom.setPhaseLinear (route.linearPhase);

    auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
    {
        bloom.setModeIndex (route.mode);
        bloom.setAmount (0.3f);
        bloom.setEngineChoice (route.engine);
        bloom.setPhaseLinear (route.linearPhase);
        bloom.process (block);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
    state.counters["latency"] = bloom.getCurrentLatency();
}

// The cost while switching: Air and Body swapped whenever a cross-fade ends, so both banks run
// on every block (a fade lasts 30 ms, about three blocks).
void runSwitching (benchmark::State& state, int engine, int factorIndex, bool linearPhase)
{
    BlockBench bench;
    BloomEngine bloom;
    int mode = airMode;
    bloom.setModeIndex (mode);
    bloom.setEngineChoice (engine);
    bloom.setPhaseLinear (linearPhase);
    bloom.prepare (bench.spec());
    bloom.setOversamplingFactor (factorIndex);

    auto processBlock = [&] (juce::AudioBuffer<float>&, juce::dsp::AudioBlock<float>& block)
    {
        // The mode flips only once no cross-fade is running, so a new fade starts on the block
        // after the last one ends: Air to Body, about three fading blocks, then back to Air.
        if (! bloom.isFading())
            mode = mode == airMode ? bodyMode : airMode;
        bloom.setModeIndex (mode);
        bloom.setAmount (0.3f);
        bloom.setEngineChoice (engine);
        bloom.setPhaseLinear (linearPhase);
        bloom.process (block);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
}

std::string routeName (const BloomRoute& route)
{
    static const char* const engines[] { "iron", "satin" };
    static const char* const modes[] { "off", "air", "body" };
    // The shift turns the index into the factor: index 2 gives "4x".
    const auto factor = std::to_string (1 << route.factorIndex) + "x";
    std::string name = "Stage/Bloom/";
    // Off routes drop the engine name: {iron, offMode, 0, false} becomes "Stage/Bloom/off/1x", and
    // {satin, bodyMode, 3, true} becomes "Stage/Bloom/satin_body/8x_linear".
    name += route.mode == offMode ? std::string (modes[0])
                                  : std::string (engines[route.engine]) + "_" + modes[route.mode];
    name += "/" + factor;
    if (route.factorIndex > 0)
        name += route.linearPhase ? "_linear" : "_minimum";
    return name;
}

void registerRoute (const BloomRoute& route)
{
    benchmark::RegisterBenchmark (routeName (route).c_str(),
                                  [route] (benchmark::State& state) {
        runRoute (state, route);
    })->Unit (benchmark::kMicrosecond);
}

// The initialiser runs once during static initialisation, so these cases are registered without
// any call from main.
[[maybe_unused]] const bool registered = []
{
    // At 1x there is no oversampler, so the phase makes no difference.
    for (int factorIndex = 0; factorIndex <= 3; ++factorIndex)
        for (bool linearPhase : { false, true })
        {
            // This leaves 7 factor and phase pairings with 5 routes each, which is 35 routes, plus
            // the 2 switching cases.
            if (factorIndex == 0 && linearPhase)
                continue;
            for (int engine : { iron, satin })
                for (int mode : { airMode, bodyMode })
                    registerRoute ({ engine, mode, factorIndex, linearPhase });
            registerRoute ({ iron, offMode, factorIndex, linearPhase });
        }

    benchmark::RegisterBenchmark ("Stage/Bloom/switching_iron_air_body/2x_minimum",
                                  [] (benchmark::State& state) {
        // Factor index 1 is 2x and index 3 is 8x, matching the names.
        runSwitching (state, iron, 1, false);
    })->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("Stage/Bloom/switching_iron_air_body/8x_linear",
                                  [] (benchmark::State& state) {
        runSwitching (state, iron, 3, true);
    })->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
