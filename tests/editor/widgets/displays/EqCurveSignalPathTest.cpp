/*
 * Checks that the EQ curve drawn by EQCurveDisplay matches the measured audio path at every
 * checked frequency. The path is FilterPair plus ChannelEq, run in 256-sample blocks at 48 kHz.
 * Each case sets parameters through the harness and reads a snapshot from the display. The
 * snapshot is applied to a fresh SignalPath, which runs silence and then an impulse, and a
 * single-frequency DFT of the impulse response gives the measured gain. Snapshots flow from the
 * display to the path, so both sides always read the same parameter values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

#include "dsp/ChannelVariation.h"
#include "dsp/FilterPair.h"
#include "dsp/eq/ChannelEq.h"
#include "editor/widgets/displays/EQCurveDisplay.h"
#include "shell/ParameterIds.h"
#include "support/ProcessorHarness.h"

// The EQ curve must show what the audio path does: the filters and the equaliser, driven the way
// the block driver drives them at 48 kHz, measured on an impulse and compared with the curve.

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

using Settings = std::vector<std::pair<const char*, float>>;

// Names a parameter set for failure messages; the settings are applied on top of the defaults.
struct CurveCase
{
    const char* name;
    Settings settings;
};

const std::vector<CurveCase> curveCases {
    { "LF 60 Hz +12", { { ParamIds::lfGain, 12.0f } } },
    { "LF 60 Hz -12", { { ParamIds::lfGain, -12.0f } } },
    { "LF 150 Hz +12", { { ParamIds::lfFreqHi, 1.0f }, { ParamIds::lfGain, 12.0f } } },
    { "LF 150 Hz -12", { { ParamIds::lfFreqHi, 1.0f }, { ParamIds::lfGain, -12.0f } } },
    { "MF 220 Hz +12", { { ParamIds::mfFreq, 220.0f }, { ParamIds::mfGain, 12.0f } } },
    { "MF 220 Hz -12", { { ParamIds::mfFreq, 220.0f }, { ParamIds::mfGain, -12.0f } } },
    { "MF 1241 Hz +12", { { ParamIds::mfFreq, 1241.0f }, { ParamIds::mfGain, 12.0f } } },
    { "MF 1241 Hz -12", { { ParamIds::mfFreq, 1241.0f }, { ParamIds::mfGain, -12.0f } } },
    { "MF 7000 Hz +12", { { ParamIds::mfFreq, 7000.0f }, { ParamIds::mfGain, 12.0f } } },
    { "MF 7000 Hz -12", { { ParamIds::mfFreq, 7000.0f }, { ParamIds::mfGain, -12.0f } } },
    { "HF 8 kHz +12", { { ParamIds::hfGain, 12.0f } } },
    { "HF 8 kHz -12", { { ParamIds::hfGain, -12.0f } } },
    { "HF 16 kHz +12", { { ParamIds::hfFreqHi, 1.0f }, { ParamIds::hfGain, 12.0f } } },
    { "HF 16 kHz -12", { { ParamIds::hfFreqHi, 1.0f }, { ParamIds::hfGain, -12.0f } } },
    { "HPF 250 Hz", { { ParamIds::hpfFreq, 250.0f } } },
    { "LPF 1500 Hz", { { ParamIds::lpfFreq, 1500.0f } } },
    { "EQ off, both filters",
      { { ParamIds::eqOn, 0.0f },
        { ParamIds::lfGain, 12.0f },
        { ParamIds::hfGain, -9.0f },
        { ParamIds::hpfFreq, 120.0f },
        { ParamIds::lpfFreq, 6000.0f } } },
    { "Everything at once",
      { { ParamIds::lfFreqHi, 1.0f },
        { ParamIds::lfGain, 5.5f },
        { ParamIds::mfFreq, 3000.0f },
        { ParamIds::mfGain, -7.3f },
        { ParamIds::hfGain, 8.8f },
        { ParamIds::hpfFreq, 45.0f },
        { ParamIds::lpfFreq, 15000.0f } } },
};

// The parameters the curve reads, back at their defaults.
const Settings defaults {
    { ParamIds::eqOn, 1.0f },          { ParamIds::lfGain, 0.0f },   { ParamIds::lfFreqHi, 0.0f },
    { ParamIds::mfFreq, 1000.0f },     { ParamIds::mfGain, 0.0f },   { ParamIds::hfGain, 0.0f },
    { ParamIds::hfFreqHi, 0.0f },      { ParamIds::hpfFreq, 20.0f }, { ParamIds::lpfFreq, 20000.0f },
    { ParamIds::analogChannel, 1.0f },
};

// The filters and the equaliser at 48 kHz, set up and fed block by block as the block driver does.
class SignalPath
{
public:
    // Prepares mono processing with the same block size that run uses, so no block run hands over
    // is larger than what was prepared.
    SignalPath()
    {
        filters.prepare ({ rate, static_cast<juce::uint32> (blockSize), 1 });
        eq.prepare (rate, 1);
    }

    // Copies a display snapshot into the DSP objects, converting the booleans to 0 or 1 and the
    // channel number to an int for the variation.
    void apply (const EqCurveSnapshot& s)
    {
        eq.setVariation (makeChannelVariation (static_cast<int> (s.analogChannel)));
        filters.setCutoffs (s.hpfFreq, s.lpfFreq);

        EqSettings settings;
        settings.lfFreqHi = s.lfFreqHi ? 1 : 0;
        settings.lfGain = s.lfGain;
        // Keeps the mid frequency under 0.49 of the rate, 23520 Hz here, just below the 24 kHz
        // Nyquist limit.
        settings.mfFreq = std::min (s.mfFreq, 0.49f * static_cast<float> (rate));
        settings.mfGain = s.mfGain;
        settings.hfFreqHi = s.hfFreqHi ? 1 : 0;
        settings.hfGain = s.hfGain;
        eq.setParameters (settings);
        eqOn = s.eqOn;
    }

    // Splits the buffer into 256-sample blocks, and the last block may be shorter. For example,
    // 2400 samples give nine full blocks and one of 96. Filter and EQ state carries over between
    // calls, which the settling in impulseResponse relies on.
    void run (std::vector<float>& samples)
    {
        for (size_t start = 0; start < samples.size(); start += blockSize)
        {
            float* channel = samples.data() + start;
            const auto n = std::min<size_t> (blockSize, samples.size() - start);
            juce::dsp::AudioBlock<float> block (&channel, 1, n);
            filters.process (block);
            processEqStage (eq, eqWasOn, eqOn, block);
        }
    }

private:
    FilterPair filters;
    ChannelEq eq;
    // Both flags are handed to processEqStage on every block; eqWasOn starts false while eqOn
    // starts true.
    bool eqWasOn = false;
    bool eqOn = true;
};

// The path's impulse response for a snapshot. It first runs at the default settings, then takes
// the new ones as a change and settles the coefficient glide on silence before the impulse.
std::vector<float> impulseResponse (const EqCurveSnapshot& neutral, const EqCurveSnapshot& snapshot)
{
    SignalPath path;
    // 2400 samples at the defaults, so the later apply is a change from a running state rather
    // than a first setup.
    std::vector<float> silence (static_cast<size_t> (rate * 0.05), 0.0f);
    path.apply (neutral);
    path.run (silence);

    path.apply (snapshot);
    std::vector<float> settle (static_cast<size_t> (rate * 0.2), 0.0f); // 40 glide time constants
    path.run (settle);

    // 32768 samples, exactly 128 blocks, long enough for the tail to decay before the DFT.
    std::vector<float> response (32768, 0.0f);
    response[0] = 1.0f;
    path.run (response);
    return response;
}

// |H| in dB at a frequency, by a DFT of the impulse response (phasor recurrence in double).
double measuredDb (const std::vector<float>& response, double frequency)
{
    // The per-sample rotation e^(-j2πf/rate). Multiplying the phasor by it avoids calling sin and
    // cos for each sample.
    const auto step = std::polar (1.0, -2.0 * std::numbers::pi * frequency / rate);
    std::complex<double> phasor { 1.0, 0.0 }, sum { 0.0, 0.0 };

    for (float x : response)
    {
        sum += static_cast<double> (x) * phasor;
        phasor *= step;
    }

    // A response that sums to exactly zero gives minus infinity; the caller clamps to -60 dB.
    return 20.0 * std::log10 (std::abs (sum));
}

// Spaces count points evenly on a log scale from 20 Hz to 20 kHz. Point i is
// 20·1000^(i/(count-1)), so for count 30, i=15 gives about 713 Hz. count must be at least 2.
std::vector<float> logFrequencies (int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back (static_cast<float> (20.0 * std::pow (1000.0, i / double (count - 1))));
    return out;
}

void setAll (ProcessorHarness& harness, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        harness.set (id, value);
}
} // namespace

TEST (EqCurveSignalPath, CurveEqualsTheMeasuredFiltersAndEqualiser)
{
    ProcessorHarness harness;
    EQCurveDisplay display (harness.processor.apvts, nullptr);
    const auto frequencies = logFrequencies (30);

    // The neutral snapshot is read once at the defaults, channel 1 included, and reused as the
    // starting state for every case.
    setAll (harness, defaults);
    const auto neutral = display.readSnapshot();

    // Runs every case on two analog channels, for 18 cases × 2 channels × 30 frequencies = 1080
    // comparisons within 0.05 dB.
    for (const float channel : { 1.0f, 72.0f })
        for (const auto& c : curveCases)
        {
            // Resetting to the defaults first keeps one case's settings from leaking into the
            // next.
            setAll (harness, defaults);
            setAll (harness, c.settings);
            harness.set (ParamIds::analogChannel, channel);

            const auto snapshot = display.readSnapshot();
            display.updateCurve (snapshot);
            const auto response = impulseResponse (neutral, snapshot);

            // The curve stops at -60 dB, the bottom of its scale.
            for (const float f : frequencies)
                EXPECT_NEAR (display.curveDbAt (f), std::max (measuredDb (response, f), -60.0), 0.05)
                    << c.name << ", channel " << channel << ", " << f << " Hz";
        }
}

// With the filters at 20 Hz and 20 kHz and the EQ off, the curve must be exactly 0 dB everywhere,
// even though lfGain is at +12.
TEST (EqCurveSignalPath, FiltersOffAndEqOffDrawAFlatLine)
{
    ProcessorHarness harness;
    EQCurveDisplay display (harness.processor.apvts, nullptr);
    setAll (harness, defaults);
    harness.set (ParamIds::eqOn, 0.0f);
    harness.set (ParamIds::lfGain, 12.0f);
    display.updateCurve (display.readSnapshot());

    for (const float f : logFrequencies (30))
        EXPECT_EQ (display.curveDbAt (f), 0.0f) << f;
}
