#pragma once

// Shared pieces of the randomised stress runs (in-process and hosted): run settings from the
// environment, random host behaviour (block sizes, sample rates), hostile input signals, and the
// largest output a configuration can give, used as the bound the output must stay under.
//
// Only juce_core and juce_audio_basics, so the hosted test program (which links none of the
// plug-in's code) can use it too.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <limits>
#include <string>

namespace stress
{
// MIROVEL_STRESS_SEED replays a run (the seed every run prints); without it each run draws a new
// seed. MIROVEL_STRESS_SCALE multiplies the number of steps and the time budget: below 1 for
// slow builds (sanitizers), above 1 for a soak.
struct RunSettings
{
    std::int64_t seed = 0;
    double scale = 1.0;

    int steps (int baseSteps) const { return std::max (1, static_cast<int> (std::lround (baseSteps * scale))); }

    // Wall-clock cap, so a slow build ends the run early rather than running long; the step count
    // is the normal limit.
    double secondsBudget (double baseSeconds) const { return baseSeconds * std::max (1.0, scale); }

    static RunSettings fromEnvironment()
    {
        RunSettings settings;
        settings.seed = juce::Random::getSystemRandom().nextInt64() & std::numeric_limits<std::int64_t>::max();

        if (const auto* seedText = std::getenv ("MIROVEL_STRESS_SEED"); seedText != nullptr && *seedText != 0)
            settings.seed = static_cast<std::int64_t> (std::strtoull (seedText, nullptr, 0));

        if (const auto* scaleText = std::getenv ("MIROVEL_STRESS_SCALE"); scaleText != nullptr && *scaleText != 0)
        {
            const auto scale = std::strtod (scaleText, nullptr);
            if (std::isfinite (scale) && scale > 0.0)
                settings.scale = scale;
        }

        return settings;
    }

    std::string describe() const
    {
        return "seed " + std::to_string (seed) + " (replay with MIROVEL_STRESS_SEED=" + std::to_string (seed)
               + "), scale " + std::to_string (scale);
    }
};

//==============================================================================
enum class SignalKind
{
    silence,
    noise,     // full-scale white noise
    dc,        // +1 or -1
    nyquist,   // +1, -1, +1, ... (the hardest input for the oversampling filters)
    sine,      // full scale, any frequency below Nyquist
    denormals, // subnormal values of either sign
    notANumber,
    infinity,  // +inf or -inf
    sprinkled, // noise with NaN, infinities and subnormals here and there
    count
};

inline const char* describe (SignalKind kind)
{
    switch (kind)
    {
        case SignalKind::silence: return "silence";
        case SignalKind::noise: return "noise";
        case SignalKind::dc: return "DC";
        case SignalKind::nyquist: return "Nyquist";
        case SignalKind::sine: return "sine";
        case SignalKind::denormals: return "denormals";
        case SignalKind::notANumber: return "NaN";
        case SignalKind::infinity: return "infinity";
        case SignalKind::sprinkled: return "sprinkled";
        case SignalKind::count: break;
    }
    return "?";
}

inline SignalKind randomSignalKind (juce::Random& random)
{
    return static_cast<SignalKind> (random.nextInt (static_cast<int> (SignalKind::count)));
}

// Fills the first `numSamples` of every channel. Finite samples never exceed 1 in magnitude.
inline void fillSignal (juce::AudioBuffer<float>& buffer, int numSamples, SignalKind kind, juce::Random& random)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto smallestNormal = std::numeric_limits<float>::min();

    const auto sign = random.nextBool() ? 1.0f : -1.0f;
    const auto cyclesPerSample = 0.5 * random.nextDouble();
    const auto startPhase = random.nextDouble() * juce::MathConstants<double>::twoPi;

    auto subnormal = [&] { return (random.nextBool() ? 1.0f : -1.0f) * smallestNormal * random.nextFloat(); };
    auto noise = [&] { return 2.0f * random.nextFloat() - 1.0f; };

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            switch (kind)
            {
                case SignalKind::silence: samples[i] = 0.0f; break;
                case SignalKind::noise: samples[i] = noise(); break;
                case SignalKind::dc: samples[i] = sign; break;
                case SignalKind::nyquist: samples[i] = (i & 1) == 0 ? sign : -sign; break;
                case SignalKind::sine:
                    samples[i] = static_cast<float> (
                        std::sin (startPhase + juce::MathConstants<double>::twoPi * cyclesPerSample * i));
                    break;
                case SignalKind::denormals: samples[i] = subnormal(); break;
                case SignalKind::notANumber: samples[i] = nan; break;
                case SignalKind::infinity: samples[i] = sign * inf; break;
                case SignalKind::sprinkled:
                {
                    const auto pick = random.nextInt (200);
                    samples[i] = pick == 0   ? nan
                                 : pick == 1 ? inf
                                 : pick == 2 ? -inf
                                 : pick == 3 ? subnormal()
                                             : noise();
                    break;
                }
                case SignalKind::count: break;
            }
        }
    }
}

//==============================================================================
// Block sizes a host may send: 0, 1, small, typical, the announced size, and up to 8192. With
// `allowLarger` false, never more than `announced`.
inline int randomBlockSize (juce::Random& random, int announced, bool allowLarger)
{
    const auto limit = allowLarger ? 8192 : std::max (1, announced);
    const auto pick = random.nextInt (100);
    int size = 0;

    if (pick < 4)
        size = 0;
    else if (pick < 10)
        size = 1;
    else if (pick < 30)
        size = 2 + random.nextInt (63);
    else if (pick < 45)
        size = announced;
    else if (pick < 85)
        size = 1 + random.nextInt (std::max (1, announced));
    else
        size = 1 + random.nextInt (8192);

    return std::min (size, limit);
}

// Maximum block sizes a host may announce.
inline int randomAnnouncedBlockSize (juce::Random& random)
{
    static constexpr int usual[] { 32, 64, 128, 256, 441, 480, 512, 1024, 2048, 4096, 8192 };
    const auto pick = random.nextInt (100);

    if (pick < 3)
        return 1 + random.nextInt (16);
    if (pick < 75)
        return usual[random.nextInt (static_cast<int> (std::size (usual)))];
    return 1 + random.nextInt (8192);
}

// Sample rates from 22.05 to 384 kHz: the usual ones, and now and then any rate in between.
inline double randomSampleRate (juce::Random& random)
{
    static constexpr double usual[] { 22050.0, 32000.0,  44100.0,  48000.0,  88200.0,
                                      96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    if (random.nextInt (5) == 0)
        return 22050.0 + random.nextDouble() * (384000.0 - 22050.0);

    return usual[random.nextInt (static_cast<int> (std::size (usual)))];
}

//==============================================================================
// The settings that set how loud the output can get, in the parameters' plain units.
struct GainSettings
{
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    bool compOn = false;
    float compMakeupDb = 0.0f;
    bool eqOn = true;
    float eqBoostDb = 0.0f; // the three band gains' boosts added up
    float widthPercent = 100.0f;
    bool monoMakerOn = false;
    int bloomMode = 0; // 0 Off, 1 Air, 2 Body
    bool bloomSatin = false;
    bool compPreEq = false;
};

// The largest gain each stage of a configuration can apply to a signal: the input trim, the
// compressor (it only ever reduces before its makeup), the equaliser's boosts, the colour stage,
// the width (L' = L (1 + w) / 2 + R (1 - w) / 2 peaks at max(1, w)) with the mono maker (which
// removes a low-passed copy of the side and so can at most double it), and the output trim.
// Filter overshoot and the channel variation's level offset are left to the margin the caller
// applies.
//
// The colour stage, measured over rates, factors, phases and signals (DC steps, Nyquist, noise,
// low sines): Iron peaks below 2.4 times its input at any level; Satin's difference branch is the
// product of two low-passed copies of the signal, so its gain grows with the level (3.3 up to
// level 1, then about the level itself: 15 at 16, 57 at 64, 225 at 256).
struct StageGains
{
    double trim = 1.0, compressor = 1.0, equaliser = 1.0, width = 1.0, output = 1.0;
    int bloomMode = 0;
    bool bloomSatin = false;
    bool compPreEq = false;

    static double colour (int mode, bool satin, double inputPeak)
    {
        if (mode == 0)
            return 1.0;
        return satin ? 4.0 + inputPeak : 3.0;
    }
};

inline StageGains stageGains (const GainSettings& s)
{
    auto dbToGain = [] (double db) { return std::pow (10.0, db / 20.0); };

    StageGains gains;
    gains.trim = dbToGain (s.inputGainDb);
    gains.compressor = s.compOn ? dbToGain (s.compMakeupDb) : 1.0;
    gains.equaliser = s.eqOn ? dbToGain (std::max (0.0f, s.eqBoostDb)) : 1.0;
    gains.width = std::max (1.0, std::clamp (static_cast<double> (s.widthPercent) * 0.01, 0.0, 2.0))
                  * (s.monoMakerOn ? 2.0 : 1.0);
    gains.output = s.outputGainDb <= -59.5f ? 0.0 : dbToGain (s.outputGainDb);
    gains.bloomMode = s.bloomMode;
    gains.bloomSatin = s.bloomSatin;
    gains.compPreEq = s.compPreEq;
    return gains;
}

// The high- and low-pass filters keep their state while switched off and when their cutoff
// moves, and go on from it. JUCE's state-variable filter holds up to its input times
// g = tan(pi fc / fs) in that state (over 30 for a low-pass near Nyquist at 22.05 kHz), so a
// filter switched on, or one whose cutoff moved, may first ring out up to the loudest signal it
// took since the last prepare times 1 + g. Gives the gain to count for the input trim, the stage
// that feeds the filters.
class FilterStateBound
{
public:
    void reset() { *this = {}; }

    // Cutoffs in Hz as the block driver sets them (0 when that filter is off).
    double trimGain (double trim, double hpfCutoff, double lpfCutoff, double sampleRate)
    {
        auto g = [sampleRate] (double cutoff) {
            return cutoff > 0.0 && sampleRate > 0.0 ? std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate)
                                                    : 0.0;
        };

        const auto moved = (hpfCutoff > 0.0 && hpfCutoff != lastHpf) || (lpfCutoff > 0.0 && lpfCutoff != lastLpf);
        lastHpf = hpfCutoff;
        lastLpf = lpfCutoff;
        stateGain = std::max ({ stateGain, 1.0 + g (hpfCutoff), 1.0 + g (lpfCutoff) });
        inputPeak = std::max (inputPeak, trim);
        return moved ? std::max (trim, inputPeak * stateGain) : trim;
    }

    // The cutoffs the block driver sets from the parameters: 0 when off.
    static double highPassCutoff (float hpfFreq, double sampleRate)
    {
        return hpfFreq > 20.5f ? std::clamp (std::min (static_cast<double> (hpfFreq), 0.49 * sampleRate), 10.0, 1000.0)
                               : 0.0;
    }

    static double lowPassCutoff (float lpfFreq, double sampleRate)
    {
        return lpfFreq < 19500.0f
                   ? std::clamp (std::min (static_cast<double> (lpfFreq), 0.49 * sampleRate), 1000.0, 22000.0)
                   : 0.0;
    }

private:
    double inputPeak = 0.0, stateGain = 1.0, lastHpf = 0.0, lastLpf = 0.0;
};

// The largest value pushed for the block just pushed and the `window` samples before it (an
// entry stays until `window` samples have followed it, however long the new block is). Gain
// changes ramp and signals linger in delay lines, so a block's bound is the worst configuration
// of the recent past.
class RecentMaximum
{
public:
    void push (double value, int numSamples, std::int64_t window)
    {
        const auto blockStart = total;
        total += numSamples;

        while (! entries.empty() && entries.back().value <= value)
            entries.pop_back();
        entries.push_back ({ value, total });

        while (entries.size() > 1 && entries.front().endSample < blockStart - window)
            entries.pop_front();
    }

    double get() const { return entries.empty() ? 0.0 : entries.front().value; }

private:
    struct Entry
    {
        double value;
        std::int64_t endSample;
    };

    std::deque<Entry> entries;
    std::int64_t total = 0;
};

// The largest gain the chain can have applied to the signals that reach the output now: each
// stage's largest gain of the recent past, multiplied, since gains ramp (trims over 20 ms) or jump
// (makeup) while the signal that earlier gains shaped still sits in delay lines and filters.
//
// The compressor's look-ahead ring sits in the compressor stage, so when `compPreEq` moves that
// stage from after the equaliser to before it, the equalised audio still in the ring goes through
// the equaliser a second time: its gain counts twice while a change of order is recent.
//
// A channel that blocks left out keeps its filter states (and the equaliser its coefficient
// glide, the mono maker its side low-pass) where they were, so when it comes back it may first
// ring out what it held: up to the loudest the chain has been since the last prepare
// (`preparedAgain` starts that afresh).
class RecentGainBound
{
public:
    void preparedAgain() { loudestSincePrepare = 0.0; }

    double push (const StageGains& gains, int numSamples, std::int64_t window, bool channelCameBack = false)
    {
        trim.push (gains.trim, numSamples, window);
        compressor.push (gains.compressor, numSamples, window);
        equaliser.push (gains.equaliser, numSamples, window);
        orderChanged.push (gains.compPreEq != lastPreEq ? 1.0 : 0.0, numSamples, window);
        lastPreEq = gains.compPreEq;
        const auto beforeColour = trim.get() * compressor.get() * equaliserGain();
        colour.push (StageGains::colour (gains.bloomMode, gains.bloomSatin, beforeColour), numSamples, window);
        width.push (gains.width, numSamples, window);
        output.push (gains.output, numSamples, window);
        loudestSincePrepare = std::max (loudestSincePrepare, chainGain());
        resumed.push (channelCameBack ? loudestSincePrepare : 0.0, numSamples, window);
        return get();
    }

    double get() const { return std::max (chainGain(), resumed.get()); }

private:
    double chainGain() const
    {
        return trim.get() * compressor.get() * equaliserGain() * colour.get() * width.get() * output.get();
    }

    double equaliserGain() const
    {
        return orderChanged.get() > 0.0 ? equaliser.get() * equaliser.get() : equaliser.get();
    }

    RecentMaximum trim, compressor, equaliser, orderChanged, colour, width, output, resumed;
    bool lastPreEq = false;
    double loudestSincePrepare = 0.0;
};
} // namespace stress
