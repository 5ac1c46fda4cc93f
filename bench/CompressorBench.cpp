#include "BlockBench.h"

#include "dsp/ChannelVariation.h"
#include "dsp/compressor/ChannelCompressor.h"
#include "dsp/compressor/CompressorLookAhead.h"

namespace
{
struct CompressorCase
{
    const char* name;
    bool compOn;
    bool peakDetector;
    bool link;
    bool feedback;
    int lookAheadChoice;           // 0 off, 1 5 ms, 2 10 ms, 3 20 ms
    bool automaticRelease = false; // else a manual 200 ms release
};

// Feed-forward unless stated; threshold -18 dB against programme at -14 dBFS RMS, so the
// compressor works on every beat (the `gr_dB` counter shows the last smoothed reading).
constexpr CompressorCase cases[] {
    { "rms/lookahead_off", true, false, false, false, 0 },
    { "rms/lookahead_5ms", true, false, false, false, 1 },
    { "rms/lookahead_20ms", true, false, false, false, 3 },
    { "peak/lookahead_off", true, true, false, false, 0 },
    { "peak/lookahead_5ms", true, true, false, false, 1 },
    { "peak/lookahead_20ms", true, true, false, false, 3 },
    { "rms_linked/lookahead_off", true, false, true, false, 0 },
    { "rms_feedback/lookahead_5ms", true, false, false, true, 1 },
    { "rms_auto_release/lookahead_off", true, false, false, false, 0, true },
    { "off/lookahead_off", false, false, false, false, 0 },
    { "off/lookahead_5ms", false, false, false, false, 1 },
};

// The compressor stage as the driver runs it: variation and settings every block (which
// recomputes the coefficients), then the look-ahead delay, key copy and compressor.
void runCompressor (benchmark::State& state, const CompressorCase& c)
{
    BlockBench bench;
    ChannelCompressor compressor;
    CompressorLookAhead lookAhead;
    compressor.prepare (bench.sampleRate());
    lookAhead.prepare (bench.sampleRate(), bench.numSamples(), bench.numChannels());
    lookAhead.setLookAhead (c.lookAheadChoice, bench.sampleRate());

    const auto variation = makeChannelVariation (1);
    CompressorSettings settings;
    settings.thresholdDb = -18.0f;
    settings.releaseMs = c.automaticRelease ? 600.0f : 200.0f;
    settings.peakDetector = c.peakDetector;
    settings.feedback = c.feedback;
    settings.link = c.link;

    auto processBlock = [&] (juce::AudioBuffer<float>& buffer, juce::dsp::AudioBlock<float>& block)
    {
        compressor.setVariation (variation.thresholdOffsetDb, variation.timeScale);
        compressor.setParameters (settings);
        processCompressorStage (compressor, lookAhead, c.compOn, buffer.getNumChannels(), buffer.getNumSamples(),
                                buffer, block);
    };

    bench.settle (processBlock);
    bench.run (state, processBlock);
    state.counters["gr_dB"] = compressor.grMeter;
}

[[maybe_unused]] const bool registered = []
{
    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((std::string ("Stage/Compressor/") + c.name).c_str(),
                                      [&c] (benchmark::State& state) {
            runCompressor (state, c);
        })->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
