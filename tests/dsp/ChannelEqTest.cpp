/*
 * Tests for the channel EQ stage. A ChannelEq is prepared for a rate and channel count, given
 * EqSettings and optionally a ChannelVariation, and then driven block by block through
 * processEqStage. The caller keeps an eqWasOn flag between those calls. The helpers below cut
 * plain float vectors into AudioBlocks for the stage, and read the section coefficients directly
 * to sum a designed response in dB. The tests cover how a rate maps to a rate index and to active
 * sections, and measured curves at four rates. They also cover per-band multipliers, the curve
 * display design, glide timing, redesign caching, bypass and switch-on, recovery after NaN or
 * infinity, block-size independence, and allocation-free processing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EqResponse.h"
#include "dsp/eq/ChannelEq.h"
#include "support/AllocationCounter.h"
#include "support/SignalTools.h"

namespace
{
// Value-initialised settings. PreparedEq uses them by default, so every test that passes no
// settings gets them.
EqSettings flatSettings()
{
    return {};
}

// Runs the stage over `x` (one or two channels) in blocks of `blockSize` and returns the output.
std::vector<std::vector<float>> runStage (ChannelEq& eq, bool& eqWasOn, bool eqOn, std::vector<std::vector<float>> x,
                                          size_t blockSize = 512)
{
    // The length comes from channel 0. A second channel must be at least as long, because its
    // pointer is offset by the same start.
    const size_t length = x[0].size();
    // The last block may be short. For example, 3000 samples in blocks of 37 give 81 full blocks
    // (2997 samples) and then one block of 3.
    for (size_t start = 0; start < length; start += blockSize)
    {
        const size_t n = std::min (blockSize, length - start);
        // For mono input the second pointer is null. The block is built with x.size() channels, so
        // that pointer is never read.
        std::array<float*, 2> channels { x[0].data() + start, x.size() > 1 ? x[1].data() + start : nullptr };
        juce::dsp::AudioBlock<float> block (channels.data(), x.size(), n);
        // eqWasOn is passed by reference, so the on/off history carries across blocks and across
        // separate runStage calls on the same EQ.
        processEqStage (eq, eqWasOn, eqOn, block);
    }
    // x was taken by value, so the caller's input stays untouched and the processed copy is
    // returned.
    return x;
}

std::vector<float> runMono (ChannelEq& eq, bool& eqWasOn, const std::vector<float>& x, bool eqOn = true)
{
    return runStage (eq, eqWasOn, eqOn, { x })[0];
}

// Bundles an EQ with its own on/off flag, which starts false. The first processed block therefore
// always meets the off-to-on case. prepare runs before setParameters, and
// UnchangedSettingsDoNotRedesign counts that construction as the first redesign.
struct PreparedEq
{
    explicit PreparedEq (double rate, int channels = 1, const EqSettings& settings = flatSettings())
    {
        eq.prepare (rate, channels);
        eq.setParameters (settings);
    }
    ChannelEq eq;
    bool eqWasOn = false;
};

// Packs the five coefficient fields into an array, so two sections compare with a single EXPECT_EQ
// and print in full on failure.
std::array<double, 5> asArray (const Biquad<double>& k)
{
    return { k.b0, k.b1, k.b2, k.a1, k.a2 };
}

// Response of the coefficients in use (or the targets) of all fifteen sections of channel 0.
double responseOf (const ChannelEq& eq, double freqHz, bool useTarget)
{
    // Cascaded sections multiply in magnitude, so their dB values add. The loop visits every
    // element of sections, active or not, and uses the rate stored by prepare.
    double db = 0.0;
    for (const auto& section : eq.sections)
        db += eqtest::sectionDb (useTarget ? section[0].target : section[0].current, freqHz, eq.sampleRate);
    return db;
}

// One row of the curve table: freqs and db are parallel lists of probe frequencies and the
// expected level at each.
struct CurveCase
{
    const char* name;
    EqSettings settings;
    std::vector<double> freqs;
    std::vector<double> db;
};

const std::vector<double> shelfFreqs { 20, 30, 60, 100, 150, 300, 700, 1000, 3000, 8000, 16000, 20000 };

// A ladder of probes around a centre. For 220 Hz it gives 27.5, 55, 110, 220, 330 and 440 Hz.
std::vector<double> multiplesOf (double f)
{
    return { f / 8, f / 4, f / 2, f, 1.5 * f, 2 * f };
}

// The expected dB values are tabulated to 0.1 dB. The case names match the settings read as
// lfFreqHi, lfGain, mfFreq, mfGain, hfFreqHi, hfGain; for example, "LF high -6" sets the first
// field to 1 and the second to -6. The shelf cases keep the mid band at 1000 Hz with 0 dB gain.
const std::vector<CurveCase> curveCases {
    { "LF low +12",
      { 0, 12.0f, 1000.0f, 0.0f, 0, 0.0f },
      shelfFreqs,
      { 12.0, 10.4, 6.0, 3.1, 1.5, -0.2, -1.0, -0.7, -0.1, 0.0, 0.0, 0.0 } },
    { "LF high -6",
      { 1, -6.0f, 1000.0f, 0.0f, 0, 0.0f },
      shelfFreqs,
      { -5.9, -6.0, -5.7, -4.6, -3.0, -0.5, 0.5, 0.7, 0.1, 0.0, 0.0, 0.0 } },
    { "HF low -12",
      { 0, 0.0f, 1000.0f, 0.0f, 0, -12.0f },
      shelfFreqs,
      { 0.0, 0.0, 0.1, 0.1, 0.3, 0.8, 1.0, 0.7, -1.3, -6.0, -10.9, -12.0 } },
    { "HF high +12",
      { 0, 0.0f, 1000.0f, 0.0f, 1, 12.0f },
      shelfFreqs,
      { 0.0, 0.0, 0.0, -0.1, -0.2, -0.5, -0.8, -0.8, -0.2, 0.2, 6.0, 12.1 } },
    { "MF 220 Hz -12",
      { 0, 0.0f, 220.0f, -12.0f, 0, 0.0f },
      multiplesOf (220.0),
      { -0.2, -0.7, -3.1, -12.0, -6.1, -3.2 } },
    { "MF 7 kHz +6", { 0, 0.0f, 7000.0f, 6.0f, 0, 0.0f }, multiplesOf (7000.0), { 0.3, 1.0, 3.1, 6.0, 2.7, -0.5 } },
};
} // namespace

// Supported rates map to indices 0 to 5. 32 kHz and 22.05 kHz go to index 0, and 384 kHz goes to
// 5. Zero, negative and NaN rates fall back to index 1 with 9 active sections, the same as 48 kHz
// and 64 kHz.
TEST (ChannelEq, RateIndexAndActiveSections)
{
    const struct
    {
        double rate;
        std::int32_t rateIndex;
        std::int64_t activeCount;
    } cases[] {
        { 44100.0, 0, 15 },
        { 48000.0, 1, 9 },
        { 64000.0, 1, 9 },
        { 32000.0, 0, 15 },
        { 88200.0, 2, 15 },
        { 96000.0, 3, 15 },
        { 176400.0, 4, 15 },
        { 192000.0, 5, 15 },
        { 384000.0, 5, 15 },
        { 22050.0, 0, 15 },
        { 0.0, 1, 9 },
        { -44100.0, 1, 9 },
        { std::numeric_limits<double>::quiet_NaN(), 1, 9 },
    };
    for (const auto& c : cases)
    {
        ChannelEq eq;
        eq.prepare (c.rate, 2);
        EXPECT_EQ (eq.rateIndex, c.rateIndex) << c.rate;
        ASSERT_EQ (eq.activeCount, c.activeCount) << c.rate;
        // Each band's sections run in order, LF then MF then HF.
        const std::int64_t perBand = c.activeCount / 3;
        for (std::int64_t i = 0; i < c.activeCount; ++i)
            EXPECT_EQ (eq.activeSections[size_t (i)], (i / perBand) * 5 + i % perBand) << c.rate;
    }
}

// An impulse through the stage, measured by DFT, gives the bands' measured curves at every rate.
TEST (ChannelEq, ImpulseResponseFollowsTheBandCurves)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : curveCases)
        {
            PreparedEq p (rate, 1, c.settings);
            const auto out = runMono (p.eq, p.eqWasOn, testsignals::impulse (static_cast<int> (rate)));
            for (size_t j = 0; j < c.freqs.size(); ++j)
                EXPECT_NEAR (testsignals::responseDb (out, c.freqs[j], rate), c.db[j], 0.15)
                    << c.name << " at " << rate << " Hz rate, " << c.freqs[j] << " Hz";
        }
}

// Multiplier elements 0 (LF), 1 (MF) and 3 (HF) act on their bands; element 2 is carried unused.
TEST (ChannelEq, VariationMultipliersActOnTheirOwnBands)
{
    const EqSettings allBands { 0, 12.0f, 1000.0f, 12.0f, 1, 12.0f };
    // Each call builds a fresh 96 kHz EQ and applies the variation before the settings, so the
    // design picks up the multipliers. It returns the measured level at 20 Hz, 1 kHz and 20 kHz,
    // one probe per band.
    auto responseWith = [&] (std::array<float, 4> freqScale, std::array<float, 4> gainScale)
    {
        ChannelEq eq;
        eq.prepare (96000.0, 1);
        ChannelVariation v;
        v.freqScale = freqScale;
        v.gainScale = gainScale;
        eq.setVariation (v);
        eq.setParameters (allBands);
        bool wasOn = false;
        const auto out = runMono (eq, wasOn, testsignals::impulse (96000));
        return std::array<double, 3> { testsignals::responseDb (out, 20.0, 96000.0),
                                       testsignals::responseDb (out, 1000.0, 96000.0),
                                       testsignals::responseDb (out, 20000.0, 96000.0) };
    };

    const auto neutral = responseWith ({ 1, 1, 1, 1 }, { 1, 1, 1, 1 });
    // Element 2 of both arrays is changed from 1 to 1.3 and 0.5. The response must still match the
    // neutral one within 1e-9 dB.
    const auto unusedElement = responseWith ({ 1, 1, 1.3f, 1 }, { 1, 1, 0.5f, 1 });
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (unusedElement[i], neutral[i], 1.0e-9);

    // Halving one band's gains lowers only that band's end of the spectrum.
    const std::array<std::array<float, 4>, 3> halved { { { 0.5f, 1, 1, 1 }, { 1, 0.5f, 1, 1 }, { 1, 1, 1, 0.5f } } };
    for (size_t band = 0; band < 3; ++band)
    {
        const auto r = responseWith ({ 1, 1, 1, 1 }, halved[band]);
        for (size_t probe = 0; probe < 3; ++probe)
        {
            // The halved band's probe must fall by more than 3 dB, while the other two probes stay
            // within 0.5 dB of neutral.
            if (probe == band)
                EXPECT_LT (r[probe], neutral[probe] - 3.0) << "band " << band;
            else
                EXPECT_NEAR (r[probe], neutral[probe], 0.5) << "band " << band << " probe " << probe;
        }
    }

    // A frequency multiplier on the mid band moves its centre.
    ChannelEq moved;
    moved.prepare (48000.0, 1);
    ChannelVariation v;
    v.freqScale = { 1.0f, 1.2f, 1.0f, 1.0f };
    moved.setVariation (v);
    moved.setParameters ({ 0, 0.0f, 1000.0f, 12.0f, 0, 0.0f });
    // freqScale[1] of 1.2 applied to 1000 Hz puts the centre at 1200 Hz, where the full +12 dB
    // must show. Targets are read because nothing has been processed, so no glide has run.
    EXPECT_NEAR (responseOf (moved, 1200.0, true), 12.0, 0.1);
}

TEST (ChannelEq, CurveDisplayDesignEqualsTheProcessorsAt48k)
{
    const EqSettings s { 1, -7.7f, 2500.0f, 3.3f, 0, 9.1f };
    ChannelEq eq;
    eq.prepare (48000.0, 2);
    eq.setParameters (s);

    // The display copies the same six fields and adds neutral three-element multiplier arrays.
    EqCurveSettings curve { s.lfFreqHi, s.lfGain, s.mfFreq, s.mfGain, s.hfFreqHi, s.hfGain, { 1, 1, 1 }, { 1, 1, 1 } };
    std::array<Biquad<double>, eqNumSections> display;
    curve.designSections (48000.0, display);
    for (size_t k = 0; k < display.size(); ++k)
    {
        // Exact equality against channel 1's targets: the display and the processor must produce
        // bit-identical coefficients at 48 kHz.
        EXPECT_EQ (asArray (display[k]), asArray (eq.sections[k][1].target)) << "section " << k;
    }
}

TEST (ChannelEq, GlideReachesTheNewCurveWithinFiftyMilliseconds)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        PreparedEq p (rate);
        // A short run of silence passes the stage through its first switch-on before the baseline
        // is read from the coefficients in use.
        runMono (p.eq, p.eqWasOn, std::vector<float> (256, 0.0f));
        const double before = responseOf (p.eq, 30.0, false);

        EqSettings boosted;
        boosted.lfGain = 12.0f;
        // Only the targets move here. At 30 Hz they must end up more than 10 dB above the current
        // curve.
        p.eq.setParameters (boosted);
        const double target = responseOf (p.eq, 30.0, true);
        ASSERT_GT (target - before, 10.0);

        // About 1 ms of samples: 44 at 44.1 kHz (44.1 truncated) and 192 at 192 kHz. The current
        // curve must have moved more than 0.5 dB but still be over 1 dB short of the target.
        runMono (p.eq, p.eqWasOn, std::vector<float> (static_cast<size_t> (rate * 0.001), 0.0f));
        const double afterOneMs = responseOf (p.eq, 30.0, false);
        EXPECT_GT (afterOneMs - before, 0.5) << "not moving at 1 ms";
        EXPECT_LT (afterOneMs, target - 1.0) << "already there at 1 ms";

        // Another 49 ms: 2160 samples at 44.1 kHz, about 50 ms in total since the change. By then
        // the current curve must be within 0.01 dB of the target at every shelf probe.
        runMono (p.eq, p.eqWasOn, std::vector<float> (static_cast<size_t> (rate * 0.049), 0.0f));
        for (double f : shelfFreqs)
            EXPECT_NEAR (responseOf (p.eq, f, false), responseOf (p.eq, f, true), 0.01) << f << " Hz at " << rate;
    }
}

TEST (ChannelEq, UnchangedSettingsDoNotRedesign)
{
    PreparedEq p (96000.0, 2, { 1, 3.0f, 800.0f, -2.0f, 0, 1.0f });
    // Constructing PreparedEq already counts one redesign. The five identical calls that follow
    // must add none.
    EXPECT_EQ (p.eq.getRedesignCount(), 1u);
    for (int i = 0; i < 5; ++i)
        p.eq.setParameters ({ 1, 3.0f, 800.0f, -2.0f, 0, 1.0f });
    EXPECT_EQ (p.eq.getRedesignCount(), 1u);

    // A 0.05 dB change in the last field is enough to trigger a redesign.
    p.eq.setParameters ({ 1, 3.0f, 800.0f, -2.0f, 0, 1.05f });
    EXPECT_EQ (p.eq.getRedesignCount(), 2u);

    ChannelVariation v;
    v.gainScale[1] = 1.01f;
    // With a changed variation, the same settings redesign once more, and a second identical call
    // does not.
    p.eq.setVariation (v);
    p.eq.setParameters ({ 1, 3.0f, 800.0f, -2.0f, 0, 1.05f });
    EXPECT_EQ (p.eq.getRedesignCount(), 3u);
    p.eq.setParameters ({ 1, 3.0f, 800.0f, -2.0f, 0, 1.05f });
    EXPECT_EQ (p.eq.getRedesignCount(), 3u);

    // prepare invalidates the last design.
    p.eq.prepare (96000.0, 2);
    p.eq.setParameters ({ 1, 3.0f, 800.0f, -2.0f, 0, 1.05f });
    EXPECT_EQ (p.eq.getRedesignCount(), 4u);
}

TEST (ChannelEq, SwitchingOnAfterChangesWhileOffEqualsAFreshEq)
{
    const EqSettings first { 0, 8.0f, 500.0f, -6.0f, 0, 4.0f };
    const EqSettings last { 1, -10.0f, 3000.0f, 9.0f, 1, -3.0f };
    const auto music = testsignals::sine (440.0, 48000.0, 4096, 0.5);

    PreparedEq used (48000.0, 2, first);
    // Runs first with the EQ on, so the filters hold state and coefficients for the first settings
    // before the stage is switched off.
    runStage (used.eq, used.eqWasOn, true, { music, music });
    const auto bypassed = runStage (used.eq, used.eqWasOn, false, { music, music });
    EXPECT_EQ (bypassed[0], music); // off: untouched
    used.eq.setParameters ({ 0, 2.0f, 900.0f, 1.0f, 1, 5.0f });
    // Settings change twice while the stage is off.
    runStage (used.eq, used.eqWasOn, false, { music, music });
    used.eq.setParameters (last);
    const auto resumed = runStage (used.eq, used.eqWasOn, true, { music, music });

    PreparedEq fresh (48000.0, 2, last);
    const auto expected = runStage (fresh.eq, fresh.eqWasOn, true, { music, music });
    // The resumed output must match, sample for sample, a fresh EQ holding the last settings. Both
    // take the off-to-on case on their first block, so neither old filter state nor a glide from
    // earlier settings may show.
    EXPECT_EQ (resumed, expected);
}

TEST (ChannelEq, SilenceStaysSilent)
{
    PreparedEq p (44100.0, 2, { 1, 12.0f, 2000.0f, -12.0f, 1, 12.0f });
    const auto out = runStage (p.eq, p.eqWasOn, true,
                               { std::vector<float> (10000, 0.0f), std::vector<float> (10000, 0.0f) });
    // The peaks must be exactly 0 even with large boosts and cuts, so silence in gives no residual
    // output.
    EXPECT_EQ (testsignals::peak (out[0]), 0.0);
    EXPECT_EQ (testsignals::peak (out[1]), 0.0);
}

// One NaN sample poisons the filter states; the stage clears them before the next block instead
// of staying silent (NaN) until the next prepare.
TEST (ChannelEq, RecoversOnTheBlockAfterANonFiniteInput)
{
    const EqSettings s { 0, 6.0f, 1000.0f, 3.0f, 0, -4.0f };
    const auto music = testsignals::sine (1000.0, 48000.0, 512, 0.5);
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        PreparedEq p (48000.0, 1, s);
        runMono (p.eq, p.eqWasOn, music);
        auto poisoned = music;
        // Poisons one sample in the middle of the second run.
        poisoned[100] = poison;
        runMono (p.eq, p.eqWasOn, poisoned);

        const auto after = runMono (p.eq, p.eqWasOn, music);
        ASSERT_TRUE (testsignals::allFinite (after));
        PreparedEq fresh (48000.0, 1, s);
        // The run after the poisoned one must be finite and equal to a fresh EQ's output on the
        // same input.
        EXPECT_EQ (after, runMono (fresh.eq, fresh.eqWasOn, music));
    }
}

TEST (ChannelEq, MonoProcessesOnlyTheFirstChannel)
{
    PreparedEq p (48000.0, 1, { 0, 12.0f, 1000.0f, 0.0f, 0, 0.0f });
    const auto x = testsignals::sine (40.0, 48000.0, 4800, 0.25);
    // The EQ is prepared for one channel but given a two-channel block.
    const auto out = runStage (p.eq, p.eqWasOn, true, { x, x });
    // A 40 Hz tone under a +12 dB low shelf must come out more than twice the input RMS on channel
    // 0. Channel 1 must be returned bit-identical.
    EXPECT_GT (testsignals::rms (out[0], 2400), 2.0 * testsignals::rms (x, 2400));
    EXPECT_EQ (out[1], x);
}

TEST (ChannelEq, BlockSizesDoNotChangeTheResult)
{
    const EqSettings s { 1, -5.0f, 4000.0f, 7.0f, 0, 3.0f };
    const auto x = testsignals::sine (3000.0, 88200.0, 3000, 0.3);
    PreparedEq whole (88200.0, 1, s), pieces (88200.0, 1, s), single (88200.0, 1, s);
    // Compares one 3000-sample block, blocks of 37, and single samples. All three must match
    // exactly.
    const auto reference = runStage (whole.eq, whole.eqWasOn, true, { x }, 3000)[0];
    EXPECT_EQ (runStage (pieces.eq, pieces.eqWasOn, true, { x }, 37)[0], reference);
    EXPECT_EQ (runStage (single.eq, single.eqWasOn, true, { x }, 1)[0], reference);

    // An empty block changes nothing.
    juce::dsp::AudioBlock<float> empty;
    // A default AudioBlock has no channels and no samples. The call only has to return.
    processEqStage (whole.eq, whole.eqWasOn, true, empty);
}

TEST (ChannelEq, DesignAndProcessDoNotAllocate)
{
    PreparedEq p (96000.0, 2);
    std::vector<float> left (512, 0.1f), right (512, -0.1f);
    std::array<float*, 2> channels { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels.data(), 2, 512);

    // The block and the EQ are built before the counter, so only setVariation, setParameters and
    // processEqStage are counted. The loop varies the frequency scale, the first field and the mid
    // frequency (300 to 2400 Hz), and switches the stage off at i = 3 so both transitions are
    // included.
    testalloc::ScopedAllocationCounter counter;
    for (int i = 0; i < 8; ++i)
    {
        ChannelVariation v;
        v.freqScale[0] = 1.0f + 0.001f * float (i);
        p.eq.setVariation (v);
        p.eq.setParameters ({ i % 2, float (i), 300.0f * float (i + 1), -float (i), 1, 2.0f });
        processEqStage (p.eq, p.eqWasOn, i != 3, block);
    }
    EXPECT_EQ (counter.count(), 0);
}
