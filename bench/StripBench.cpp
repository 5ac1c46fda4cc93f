#include "BlockBench.h"

#include <initializer_list>
#include <utility>

#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

namespace
{
namespace id = ParamIds;
using ParameterValues = std::initializer_list<std::pair<const char*, float>>;

// Settings of the whole strip, in parameter units (dB, Hz, %, choice and switch indices).
// Everything not named keeps its default.
const ParameterValues defaultSettings {};

// EQ, compressor and Bloom off: what is left is trims, filters off, meters, width and the
// bypass path.
const ParameterValues idleSettings {
    { id::eqOn, 0.0f },
    { id::compOn, 0.0f },
    { id::bloomMode, 0.0f },
    { id::osRealtime, 0.0f },
};

// A typical mix: HPF 80 Hz, three EQ bands at +-3..6 dB, RMS compression at -18 dB, Bloom Air
// 30 % at 2x minimum phase.
const ParameterValues typicalSettings {
    { id::hpfFreq, 80.0f },   { id::eqOn, 1.0f },      { id::lfGain, 3.0f },       { id::mfFreq, 2500.0f },
    { id::mfGain, -4.0f },    { id::hfGain, 5.0f },    { id::compOn, 1.0f },       { id::compThresh, -18.0f },
    { id::compDetect, 0.0f }, { id::bloomMode, 1.0f }, { id::bloomAmount, 30.0f }, { id::osRealtime, 1.0f },
    { id::osPhase, 0.0f },
};

// Everything on: both filters, all bands boosted or cut, the compressor with side-chain filter,
// link, automatic release and 20 ms look-ahead, Bloom Air at 8x linear phase, width and mono maker.
const ParameterValues heaviestSettings {
    { id::inputGain, 2.0f },     { id::hpfFreq, 80.0f },   { id::lpfFreq, 12000.0f },   { id::eqOn, 1.0f },
    { id::lfGain, 6.0f },        { id::lfFreqHi, 1.0f },   { id::mfFreq, 3000.0f },     { id::mfGain, -6.0f },
    { id::hfGain, 6.0f },        { id::hfFreqHi, 1.0f },   { id::compOn, 1.0f },        { id::compThresh, -24.0f },
    { id::compRelease, 560.0f }, { id::compMakeup, 4.0f }, { id::compScHpf, 100.0f },   { id::compLink, 1.0f },
    { id::compLookAhead, 3.0f }, { id::bloomMode, 1.0f },  { id::bloomAmount, 60.0f },  { id::osRealtime, 3.0f },
    { id::osPhase, 1.0f },       { id::stWidth, 150.0f },  { id::monoMakerHz, 120.0f }, { id::outputGain, -2.0f },
};

void setParameter (MirovelChannelProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The processor's processBlock on stereo host blocks, after a prepare and one second of
// programme (every fade, glide and ramp done), as a host runs it.
void runStrip (benchmark::State& state, const ParameterValues& settings, float bloomEngine, double sampleRate)
{
    BlockBench bench (sampleRate);
    MirovelChannelProcessor processor;
    for (const auto& [parameterId, value] : settings)
        setParameter (processor, parameterId, value);
    setParameter (processor, id::bloomEngine, bloomEngine);

    processor.setRateAndBufferSizeDetails (bench.sampleRate(), bench.numSamples());
    processor.prepareToPlay (bench.sampleRate(), bench.numSamples());

    juce::MidiBuffer midi;
    auto processBlock = [&] (juce::AudioBuffer<float>& buffer, juce::dsp::AudioBlock<float>&)
    { processor.processBlock (buffer, midi); };

    bench.settle (processBlock, 1.0);
    bench.run (state, processBlock);
    state.counters["latency"] = processor.getLatencySamples();
}

struct StripCase
{
    const char* name;
    const ParameterValues& settings;
    float bloomEngine; // 0 Iron, 1 Satin
    double sampleRate;
};

const StripCase cases[] {
    { "default", defaultSettings, 0.0f, 48000.0 },
    { "idle", idleSettings, 0.0f, 48000.0 },
    { "typical_iron/48k", typicalSettings, 0.0f, 48000.0 },
    { "typical_satin/48k", typicalSettings, 1.0f, 48000.0 },
    { "heaviest_iron/48k", heaviestSettings, 0.0f, 48000.0 },
    { "heaviest_satin/48k", heaviestSettings, 1.0f, 48000.0 },
    { "typical_iron/44.1k", typicalSettings, 0.0f, 44100.0 },
    { "typical_iron/96k", typicalSettings, 0.0f, 96000.0 },
    { "typical_iron/192k", typicalSettings, 0.0f, 192000.0 },
};

[[maybe_unused]] const bool registered = []
{
    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((std::string ("Strip/") + c.name).c_str(),
                                      [&c] (benchmark::State& state) {
            runStrip (state, c.settings, c.bloomEngine, c.sampleRate);
        })->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
