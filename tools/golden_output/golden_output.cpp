// Golden output of the whole processor: runs MirovelChannelProcessor over one fixed programme for
// a grid of settings and prints, per case, 64-bit FNV-1a digests of the exact output sample bits,
// of the meter values the processor publishes, and of the reported latency. Two builds whose
// signal chain does the same arithmetic print the same lines, so a diff against a saved file
// proves a restructuring changed nothing audible or visible.
//
// Only the processor's public face is used (its parameters by ID, processBlock, the meter record
// and the latency), so the program outlives moves and renames inside the signal chain.
//
//   golden_output [--filter=TEXT] [--timing] [--levels] [output-file]
//     --filter=TEXT  only the cases whose name contains TEXT
//     --timing       seconds per case on stderr
//     --levels       output peak and RMS, largest gain reduction and non-finite output samples
//                    per case on stderr
//
// Everything is deterministic: the programme comes from fixed seeds, nothing reads a clock (only
// --timing, which writes to stderr and never into a digest).

#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
namespace id = ParamIds;

// ---------------------------------------------------------------------------------------------
// FNV-1a, 64 bit, over the exact bytes of each value fed in.

class Digest
{
public:
    void addBytes (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
        {
            state ^= bytes[i];
            state *= 0x100000001b3ull;
        }
    }

    void add (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        addBytes (&bits, sizeof bits);
    }

    void add (double value) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        addBytes (&bits, sizeof bits);
    }

    void add (std::int64_t value) noexcept { addBytes (&value, sizeof value); }
    void add (std::uint32_t value) noexcept { addBytes (&value, sizeof value); }

    std::uint64_t value() const noexcept { return state; }

private:
    std::uint64_t state = 0xcbf29ce484222325ull;
};

// ---------------------------------------------------------------------------------------------
// The programme: per channel, in seconds
//   0.00-0.30  noise and three sines at moderate level
//   0.30-0.34  a transient burst past full scale (an impulse, then decaying noise)
//   0.34-0.48  digital silence
//   0.48-0.52  tiny values (subnormal and near the smallest normal), plus one NaN and two infinities
//   0.52-1.25  louder noise and sines under a slow tremolo, to drive the compressor
// Left and right differ (other seeds, frequencies and phases).

constexpr double programmeSeconds = 1.25;

class Lcg
{
public:
    explicit Lcg (std::uint64_t seed) noexcept : state (seed) {}

    // Uniform in [-1, 1), from the top 24 bits.
    float next() noexcept
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto top = static_cast<std::int32_t> (state >> 40) - (1 << 23);
        return static_cast<float> (top) / static_cast<float> (1 << 23);
    }

private:
    std::uint64_t state;
};

int samplesAt (double seconds, double rate)
{
    return static_cast<int> (std::lround (seconds * rate));
}

std::vector<float> makeProgrammeChannel (double rate, int channel)
{
    const auto length = samplesAt (programmeSeconds, rate);
    std::vector<float> x (static_cast<size_t> (length), 0.0f);
    Lcg noise (channel == 0 ? 0x9e3779b97f4a7c15ull : 0xd1b54a32d192ed03ull);

    const double twoPi = 6.283185307179586;
    const double f1 = channel == 0 ? 110.0 : 147.0;
    const double f2 = channel == 0 ? 1310.0 : 1733.0;
    const double f3 = channel == 0 ? 9100.0 : 7400.0;
    const double phase = channel == 0 ? 0.0 : 1.1;

    auto sines = [&] (int n, double a1, double a2, double a3)
    {
        const double t = n / rate;
        return a1 * std::sin (twoPi * f1 * t + phase) + a2 * std::sin (twoPi * f2 * t + 2.0 * phase)
               + a3 * std::sin (twoPi * f3 * t + 3.0 * phase);
    };

    const auto burstStart = samplesAt (0.30, rate);
    const auto silenceStart = samplesAt (0.34, rate);
    const auto tinyStart = samplesAt (0.48, rate);
    const auto loudStart = samplesAt (0.52, rate);
    const float burstDecay = static_cast<float> (std::exp (-1.0 / (0.006 * rate)));
    float burstLevel = 1.6f;

    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<size_t> (n);
        if (n < burstStart)
        {
            x[i] = static_cast<float> (0.1 * noise.next() + sines (n, 0.2, 0.1, 0.05));
        }
        else if (n < silenceStart)
        {
            x[i] = n == burstStart ? (channel == 0 ? 2.0f : -1.8f) : burstLevel * noise.next();
            burstLevel *= burstDecay;
        }
        else if (n < tinyStart)
        {
            x[i] = 0.0f;
        }
        else if (n < loudStart)
        {
            static constexpr std::array<float, 6> tiny {
                1.0e-39f, -1.0e-39f, 1.2e-38f, -3.0e-42f, 1.0e-30f, -1.0e-25f
            };
            x[i] = tiny[static_cast<size_t> (n - tinyStart) % tiny.size()];
        }
        else
        {
            const double t = (n - loudStart) / rate;
            const double tremolo = 0.65 + 0.35 * std::sin (twoPi * 3.0 * t);
            x[i] = static_cast<float> (tremolo * (0.2 * noise.next() + sines (n, 0.45, 0.25, 0.12)));
        }
    }

    // Non-finite input, which the processor cleans at its edge.
    const auto tinyMiddle = static_cast<size_t> ((tinyStart + loudStart) / 2);
    x[tinyMiddle] = std::numeric_limits<float>::quiet_NaN();
    x[tinyMiddle + 3] = std::numeric_limits<float>::infinity();
    x[tinyMiddle + 11] = -std::numeric_limits<float>::infinity();
    return x;
}

// Host block sizes, cycled: odd and tiny sizes as well as the prepared maximum.
constexpr std::array<int, 12> blockSizes { 1, 7, 333, 512, 64, 2, 511, 128, 17, 256, 3, 400 };
constexpr int preparedBlockSize = 512;

// ---------------------------------------------------------------------------------------------
// Cases

using Settings = std::vector<std::pair<const char*, float>>;

struct Event
{
    double seconds;
    Settings settings;
};

enum class HostBypass
{
    never,
    always,
    betweenEvents, // processBlockBypassed from the first event to the second
};

struct Case
{
    std::string name;
    Settings settings;      // on top of the base settings, before prepare
    Settings firstMove {};  // on top of the common first move
    Settings secondMove {}; // on top of the common second move
    int channels = 2;
    double rate = 44100.0;
    HostBypass hostBypass = HostBypass::never;
    bool nonRealtime = false;
    int maxBlock = preparedBlockSize;
    bool useBaseSettings = true;
    int fixedBlockSize = 0; // 0: cycle through blockSizes
};

constexpr double firstMoveSeconds = 0.62;
constexpr double secondMoveSeconds = 0.95;

// A working strip: both filters, all three bands, Bloom and the compressor off unless a case
// turns them on.
const Settings baseSettings {
    { id::hpfFreq, 40.0f },   { id::lpfFreq, 18000.0f }, { id::eqOn, 1.0f },         { id::lfGain, 3.0f },
    { id::lfFreqHi, 0.0f },   { id::mfFreq, 2200.0f },   { id::mfGain, -2.5f },      { id::hfGain, 4.0f },
    { id::hfFreqHi, 1.0f },   { id::compOn, 0.0f },      { id::compThresh, -20.0f }, { id::compRelease, 150.0f },
    { id::compMakeup, 2.0f }, { id::bloomMode, 0.0f },   { id::bloomAmount, 40.0f }, { id::osRealtime, 1.0f },
    { id::osPhase, 0.0f },    { id::stWidth, 100.0f },   { id::monoMakerHz, 20.0f }, { id::analogChannel, 1.0f },
};

// Moves in every case: trims and Bloom amount glide, filters and bands move, width changes.
const Settings commonFirstMove {
    { id::inputGain, 4.0f }, { id::outputGain, -1.5f },   { id::lfGain, -2.0f },      { id::mfGain, 3.0f },
    { id::hfGain, -3.0f },   { id::compThresh, -26.0f },  { id::bloomAmount, 75.0f }, { id::stWidth, 130.0f },
    { id::hpfFreq, 90.0f },  { id::monoMakerHz, 110.0f },
};

const Settings commonSecondMove {
    { id::inputGain, -2.0f },
    { id::outputGain, 0.0f },
    { id::bloomAmount, 20.0f },
    { id::stWidth, 80.0f },
};

struct Layout
{
    const char* name;
    int channels;
};

struct Rate
{
    const char* name;
    double hz;
};

constexpr std::array<Layout, 2> layouts { { { "mono", 1 }, { "stereo", 2 } } };
constexpr std::array<Rate, 2> rates { { { "44k1", 44100.0 }, { "96k", 96000.0 } } };

std::string join (std::initializer_list<std::string> parts)
{
    std::string name;
    for (const auto& part : parts)
        name += (name.empty() ? "" : "/") + part;
    return name;
}

Settings concat (const Settings& a, const Settings& b)
{
    auto all = a;
    all.insert (all.end(), b.begin(), b.end());
    return all;
}

// Adds `c` once per layout and rate, with both in its name.
void addPerLayoutAndRate (std::vector<Case>& cases, const Case& c)
{
    for (const auto& layout : layouts)
        for (const auto& rate : rates)
        {
            auto variant = c;
            variant.name = join ({ c.name, layout.name, rate.name });
            variant.channels = layout.channels;
            variant.rate = rate.hz;
            cases.push_back (std::move (variant));
        }
}

// Every Bloom route: engine x colour mode (Off too) x oversampling x phase.
void addBloomRoutes (std::vector<Case>& cases)
{
    const std::array<const char*, 2> engines { "iron", "satin" };
    const std::array<const char*, 3> modes { "off", "air", "body" };
    const std::array<const char*, 4> factors { "1x", "2x", "4x", "8x" };
    const std::array<const char*, 2> phases { "minimum", "linear" };

    for (int engine = 0; engine < 2; ++engine)
        for (int mode = 0; mode < 3; ++mode)
            for (int factor = 0; factor < 4; ++factor)
                for (int phase = 0; phase < 2; ++phase)
                    addPerLayoutAndRate (
                        cases,
                        { join ({ "bloom", engines[static_cast<size_t> (engine)], modes[static_cast<size_t> (mode)],
                                  factors[static_cast<size_t> (factor)], phases[static_cast<size_t> (phase)] }),
                          { { id::bloomEngine, static_cast<float> (engine) },
                            { id::bloomMode, static_cast<float> (mode) },
                            { id::osRealtime, static_cast<float> (factor) },
                            { id::osPhase, static_cast<float> (phase) } } });
}

// Every compressor mode: detector x topology x link x release, with Bloom Air (Iron, 2x).
void addCompressorModes (std::vector<Case>& cases)
{
    const Settings compressorOn { { id::compOn, 1.0f }, { id::bloomMode, 1.0f } };

    for (int peak = 0; peak < 2; ++peak)
        for (int feedback = 0; feedback < 2; ++feedback)
            for (int link = 0; link < 2; ++link)
                for (int automatic = 0; automatic < 2; ++automatic)
                    addPerLayoutAndRate (
                        cases, { join ({ "comp", peak ? "peak" : "rms", feedback ? "feedback" : "feedforward",
                                         link ? "linked" : "unlinked", automatic ? "autorelease" : "release150" }),
                                 concat (compressorOn, { { id::compDetect, static_cast<float> (peak) },
                                                         { id::compTopology, static_cast<float> (feedback) },
                                                         { id::compLink, static_cast<float> (link) },
                                                         { id::compRelease, automatic ? 560.0f : 150.0f } }) });

    // The side-chain filter, the compressor ahead of the EQ, and a short manual release.
    addPerLayoutAndRate (cases, { "comp/sidechain-hpf", concat (compressorOn, { { id::compScHpf, 120.0f } }) });
    addPerLayoutAndRate (cases, { "comp/pre-eq", concat (compressorOn, { { id::compPreEq, 1.0f } }) });
    addPerLayoutAndRate (cases, { "comp/release50-makeup",
                                  concat (compressorOn, { { id::compRelease, 50.0f }, { id::compMakeup, 9.0f } }) });
}

// EQ on and off, each with every look-ahead, the compressor on.
void addEqAndLookAhead (std::vector<Case>& cases)
{
    const std::array<const char*, 4> lookAheads { "lookahead-off", "lookahead-5ms", "lookahead-10ms",
                                                  "lookahead-20ms" };

    for (int eqOn = 0; eqOn < 2; ++eqOn)
        for (int lookAhead = 0; lookAhead < 4; ++lookAhead)
            addPerLayoutAndRate (cases,
                                 { join ({ "eq", eqOn ? "on" : "off", lookAheads[static_cast<size_t> (lookAhead)] }),
                                   { { id::eqOn, static_cast<float> (eqOn) },
                                     { id::compOn, 1.0f },
                                     { id::compLookAhead, static_cast<float> (lookAhead) } } });
}

// The bypass: by parameter (on throughout, or on between the two moves) and by the host, at the
// largest latency (8x linear, 20 ms look-ahead) and at a small one.
void addBypass (std::vector<Case>& cases)
{
    const Settings heavy { { id::compOn, 1.0f },      { id::compLookAhead, 3.0f }, { id::bloomMode, 2.0f },
                           { id::bloomEngine, 1.0f }, { id::osRealtime, 3.0f },    { id::osPhase, 1.0f } };
    const Settings light { { id::compOn, 1.0f }, { id::bloomMode, 1.0f } };

    for (const auto& [routeName, route] : { std::pair { "heavy", heavy }, std::pair { "light", light } })
    {
        const std::string prefix = std::string ("bypass/") + routeName;
        addPerLayoutAndRate (cases, { prefix + "/parameter-on", concat (route, { { id::bypass, 1.0f } }) });
        addPerLayoutAndRate (
            cases, { prefix + "/parameter-toggled", route, { { id::bypass, 1.0f } }, { { id::bypass, 0.0f } } });

        Case hostAlways { prefix + "/host-on", route };
        hostAlways.hostBypass = HostBypass::always;
        addPerLayoutAndRate (cases, hostAlways);

        Case hostToggled { prefix + "/host-toggled", route };
        hostToggled.hostBypass = HostBypass::betweenEvents;
        addPerLayoutAndRate (cases, hostToggled);
    }
}

// Changes of route while audio runs: cross-fades between Bloom banks, latency changes, switches.
void addSwitches (std::vector<Case>& cases)
{
    const Settings air { { id::bloomMode, 1.0f } };
    const Settings compressor { { id::compOn, 1.0f } };

    addPerLayoutAndRate (cases, { "switch/bloom-mode-off-air-body", {}, air, { { id::bloomMode, 2.0f } } });
    addPerLayoutAndRate (cases,
                         { "switch/bloom-mode-body-off", { { id::bloomMode, 2.0f } }, { { id::bloomMode, 0.0f } } });
    addPerLayoutAndRate (
        cases, { "switch/engine-iron-satin-iron", air, { { id::bloomEngine, 1.0f } }, { { id::bloomEngine, 0.0f } } });
    addPerLayoutAndRate (
        cases, { "switch/phase-minimum-linear-minimum", air, { { id::osPhase, 1.0f } }, { { id::osPhase, 0.0f } } });
    addPerLayoutAndRate (
        cases, { "switch/oversampling-2x-8x-1x", air, { { id::osRealtime, 3.0f } }, { { id::osRealtime, 0.0f } } });
    addPerLayoutAndRate (cases, { "switch/oversampling-linear-4x-2x",
                                  concat (air, { { id::osPhase, 1.0f }, { id::osRealtime, 2.0f } }),
                                  { { id::osRealtime, 1.0f } } });
    addPerLayoutAndRate (cases, { "switch/lookahead-off-10ms-5ms",
                                  compressor,
                                  { { id::compLookAhead, 2.0f } },
                                  { { id::compLookAhead, 1.0f } } });
    addPerLayoutAndRate (cases, { "switch/eq-on-off-on", {}, { { id::eqOn, 0.0f } }, { { id::eqOn, 1.0f } } });
    addPerLayoutAndRate (cases, { "switch/comp-off-on-off", {}, { { id::compOn, 1.0f } }, { { id::compOn, 0.0f } } });
    addPerLayoutAndRate (cases, { "switch/comp-rms-peak-feedback",
                                  compressor,
                                  { { id::compDetect, 1.0f } },
                                  { { id::compTopology, 1.0f }, { id::compRelease, 560.0f } } });
    addPerLayoutAndRate (cases, { "switch/channel-1-37-72",
                                  concat (air, compressor),
                                  { { id::analogChannel, 37.0f } },
                                  { { id::analogChannel, 72.0f } } });
    addPerLayoutAndRate (cases, { "switch/polarity-lf-hf-freq",
                                  air,
                                  { { id::polarity, 1.0f }, { id::lfFreqHi, 1.0f }, { id::hfFreqHi, 0.0f } } });
    addPerLayoutAndRate (
        cases, { "switch/output-off-and-back", {}, { { id::outputGain, -60.0f } }, { { id::outputGain, 10.0f } } });
    addPerLayoutAndRate (cases, { "switch/filters-extreme",
                                  {},
                                  { { id::hpfFreq, 250.0f }, { id::lpfFreq, 1500.0f } },
                                  { { id::hpfFreq, 20.0f }, { id::lpfFreq, 20000.0f } } });

    // Offline rendering takes the offline oversampling choice.
    Case offline {
        "offline/realtime-2x-offline-8x", concat (air, { { id::osOffline, 4.0f } }), {}, { { id::osOffline, 2.0f } }
    };
    offline.nonRealtime = true;
    addPerLayoutAndRate (cases, offline);

    // Host blocks longer than the prepared size.
    Case oversize { "oversize-blocks/prepared-256",
                    concat (air, concat (compressor, { { id::compLookAhead, 1.0f } })) };
    oversize.maxBlock = 256;
    addPerLayoutAndRate (cases, oversize);

    // One sample per block, and blocks far longer than the usual, on a busy route.
    const Settings busy { { id::compOn, 1.0f },      { id::compLookAhead, 1.0f }, { id::bloomMode, 1.0f },
                          { id::bloomEngine, 1.0f }, { id::osRealtime, 2.0f },    { id::osPhase, 1.0f } };
    Case everySample { "blocks/every-sample", busy };
    everySample.fixedBlockSize = 1;
    addPerLayoutAndRate (cases, everySample);

    Case longBlocks { "blocks/4096", busy };
    longBlocks.fixedBlockSize = 4096;
    longBlocks.maxBlock = 4096;
    addPerLayoutAndRate (cases, longBlocks);

    // Every parameter at its default until the moves.
    Case defaults { "defaults", {} };
    defaults.useBaseSettings = false;
    addPerLayoutAndRate (cases, defaults);
}

std::vector<Case> makeCases()
{
    std::vector<Case> cases;
    addBloomRoutes (cases);
    addCompressorModes (cases);
    addEqAndLookAhead (cases);
    addBypass (cases);
    addSwitches (cases);
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Running one case

void setParameter (MirovelChannelProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
    {
        std::fprintf (stderr, "golden_output: no parameter \"%s\"\n", parameterId);
        std::exit (2);
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void applySettings (MirovelChannelProcessor& processor, const Settings& settings)
{
    for (const auto& [parameterId, value] : settings)
        setParameter (processor, parameterId, value);
}

// The meter record's types are named through the processor, so that only its fields matter here.
using Meters = std::remove_cvref_t<decltype (*std::declval<MirovelChannelProcessor&>().meterState)>;

template <typename Pair>
void addPair (Digest& digest, const Pair& pair)
{
    const auto values = pair.load();
    digest.add (values.left);
    digest.add (values.right);
}

// Everything in the meter record that the audio thread writes per block.
void addMeters (Digest& digest, const MirovelChannelProcessor& processor)
{
    const auto& meters = *processor.meterState;
    for (const auto* value : { &meters.grDb, &meters.inPeak, &meters.outPeak, &meters.inRms, &meters.outRms })
        digest.add (value->load());

    digest.add (static_cast<std::int64_t> (meters.numChannels.load()));
    digest.add (meters.sampleRate.load());

    for (const auto* pair : { &meters.historyGrLevel, &meters.inPeakPair, &meters.inRmsPair, &meters.outPeakPair,
                              &meters.outRmsPair, &meters.grPair })
        addPair (digest, *pair);

    for (const auto& count : meters.inOverBlocks)
        digest.add (count.load());
    for (const auto& count : meters.outOverBlocks)
        digest.add (count.load());

    digest.add (static_cast<std::int64_t> (meters.outputRingWrite.load()));
    digest.add (static_cast<std::int64_t> (meters.engineRingWrite.load()));

    if (processor.compGrMeter != nullptr)
        digest.add (processor.compGrMeter->get());
}

// The last ringSize values of the output and engine rings.
void addRings (Digest& digest, const MirovelChannelProcessor& processor)
{
    const auto& meters = *processor.meterState;
    std::vector<float> recent (static_cast<size_t> (Meters::ringSize));

    Meters::readRecent (meters.outputRing, meters.outputRingWrite, recent.data(), Meters::ringSize);
    for (const auto value : recent)
        digest.add (value);

    Meters::readRecent (meters.engineRing, meters.engineRingWrite, recent.data(), Meters::ringSize);
    for (const auto value : recent)
        digest.add (value);
}

struct Result
{
    std::uint64_t audio, meters, latency;
    int finalLatency;
    std::int64_t samples;

    // For a reader checking that a case does something (--levels); not part of any digest.
    double outputPeak = 0.0, outputSquares = 0.0, largestReductionDb = 0.0;
    std::int64_t nonFinite = 0;
};

Result run (const Case& c, const std::vector<std::vector<float>>& programme)
{
    MirovelChannelProcessor processor;

    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
    {
        std::fprintf (stderr, "golden_output: layout refused in %s\n", c.name.c_str());
        std::exit (2);
    }

    if (c.useBaseSettings)
        applySettings (processor, baseSettings);
    applySettings (processor, c.settings);
    processor.setNonRealtime (c.nonRealtime);
    processor.setRateAndBufferSizeDetails (c.rate, c.maxBlock);
    processor.prepareToPlay (c.rate, c.maxBlock);

    const auto length = static_cast<int> (programme[0].size());
    const auto firstMoveAt = samplesAt (firstMoveSeconds, c.rate);
    const auto secondMoveAt = samplesAt (secondMoveSeconds, c.rate);
    bool firstMoveDone = false, secondMoveDone = false;

    Digest audio, meters, latency;
    Result result {};
    latency.add (static_cast<std::int64_t> (processor.getLatencySamples()));

    const auto largestBlock = std::max (c.fixedBlockSize, *std::max_element (blockSizes.begin(), blockSizes.end()));
    juce::AudioBuffer<float> buffer (c.channels, largestBlock);
    juce::MidiBuffer midi;
    size_t blockIndex = 0;

    for (int start = 0; start < length; ++blockIndex)
    {
        // A move lands on the first block that starts at or after its time.
        if (! firstMoveDone && start >= firstMoveAt)
        {
            applySettings (processor, concat (commonFirstMove, c.firstMove));
            firstMoveDone = true;
        }
        if (! secondMoveDone && start >= secondMoveAt)
        {
            applySettings (processor, concat (commonSecondMove, c.secondMove));
            secondMoveDone = true;
        }

        const auto blockSize = c.fixedBlockSize > 0 ? c.fixedBlockSize : blockSizes[blockIndex % blockSizes.size()];
        const auto n = std::min (blockSize, length - start);
        buffer.setSize (c.channels, n, false, false, true);
        for (int channel = 0; channel < c.channels; ++channel)
            buffer.copyFrom (channel, 0, programme[static_cast<size_t> (channel)].data() + start, n);

        const bool hostBypassed = c.hostBypass == HostBypass::always
                                  || (c.hostBypass == HostBypass::betweenEvents && firstMoveDone && ! secondMoveDone);
        if (hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int channel = 0; channel < c.channels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);
            for (int i = 0; i < n; ++i)
            {
                audio.add (samples[i]);
                if (! std::isfinite (samples[i]))
                    ++result.nonFinite;
                else
                {
                    result.outputPeak = std::max (result.outputPeak, static_cast<double> (std::abs (samples[i])));
                    result.outputSquares += static_cast<double> (samples[i]) * samples[i];
                }
            }
        }

        addMeters (meters, processor);
        result.largestReductionDb = std::max (result.largestReductionDb,
                                              static_cast<double> (processor.meterState->grDb.load()));
        latency.add (static_cast<std::int64_t> (processor.getLatencySamples()));
        start += n;
    }

    addRings (meters, processor);
    latency.add (processor.getTailLengthSeconds());

    result.audio = audio.value();
    result.meters = meters.value();
    result.latency = latency.value();
    result.finalLatency = processor.getLatencySamples();
    result.samples = static_cast<std::int64_t> (length) * c.channels;
    return result;
}

struct Options
{
    std::string filter;
    std::string outputPath;
    bool timing = false;
    bool levels = false;
};

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        if (argument.rfind ("--filter=", 0) == 0)
            options.filter = argument.substr (9);
        else if (argument == "--timing")
            options.timing = true;
        else if (argument == "--levels")
            options.levels = true;
        else if (argument.rfind ("--", 0) == 0)
        {
            std::fprintf (stderr, "usage: golden_output [--filter=TEXT] [--timing] [--levels] [output-file]\n");
            std::exit (2);
        }
        else
            options.outputPath = argument;
    }
    return options;
}
} // namespace

// The processor's parameter tree expects a message manager on the main thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto options = parse (argc, argv);

    FILE* out = stdout;
    if (! options.outputPath.empty())
    {
        out = std::fopen (options.outputPath.c_str(), "w");
        if (out == nullptr)
        {
            std::fprintf (stderr, "golden_output: cannot write %s\n", options.outputPath.c_str());
            return 2;
        }
    }

    std::map<double, std::vector<std::vector<float>>> programmes;
    for (const auto& rate : rates)
        programmes[rate.hz] = { makeProgrammeChannel (rate.hz, 0), makeProgrammeChannel (rate.hz, 1) };

    std::fprintf (out, "# case audio meters latency-digest final-latency samples\n");
    const auto started = std::chrono::steady_clock::now();
    int count = 0;

    for (const auto& c : makeCases())
    {
        if (! options.filter.empty() && c.name.find (options.filter) == std::string::npos)
            continue;

        const auto caseStarted = std::chrono::steady_clock::now();
        const auto result = run (c, programmes.at (c.rate));
        std::fprintf (out, "%s %016llx %016llx %016llx %d %lld\n", c.name.c_str(),
                      static_cast<unsigned long long> (result.audio), static_cast<unsigned long long> (result.meters),
                      static_cast<unsigned long long> (result.latency), result.finalLatency,
                      static_cast<long long> (result.samples));
        std::fflush (out);
        ++count;

        if (options.levels)
            std::fprintf (stderr, "%-56s peak %7.2f dB  rms %7.2f dB  gr %5.2f dB  non-finite %lld\n", c.name.c_str(),
                          20.0 * std::log10 (result.outputPeak + 1.0e-30),
                          10.0 * std::log10 (result.outputSquares / static_cast<double> (result.samples) + 1.0e-30),
                          result.largestReductionDb, static_cast<long long> (result.nonFinite));

        if (options.timing)
            std::fprintf (stderr, "%8.3f s  %s\n",
                          std::chrono::duration<double> (std::chrono::steady_clock::now() - caseStarted).count(),
                          c.name.c_str());
    }

    if (out != stdout)
        std::fclose (out);

    if (options.timing)
        std::fprintf (stderr, "%d cases in %.1f s\n", count,
                      std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
