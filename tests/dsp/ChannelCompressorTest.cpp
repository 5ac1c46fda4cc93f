#include <gtest/gtest.h>

#include "dsp/compressor/ChannelCompressor.h"
#include "support/SignalTools.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float thresholdDb = -20.0f;

// The hand-worked numbers below assume a 6 dB knee.
static_assert (compressorConstants::plainValues[compressorConstants::kneeWidthIndex] == 6.0f);

float amplitudeForDb (double db)
{
    return static_cast<float> (testsignals::fromDb (db));
}

ChannelCompressor makeCompressor (CompressorSettings settings, double sampleRate = rate)
{
    ChannelCompressor compressor;
    compressor.prepare (sampleRate);
    compressor.setVariation (0.0f, 1.0f);
    compressor.setParameters (settings);
    return compressor;
}

CompressorSettings peakSettings()
{
    CompressorSettings s;
    s.thresholdDb = thresholdDb;
    s.peakDetector = true;
    s.releaseMs = 50.0f;
    return s;
}

// Runs one or two channels through the compressor in blocks, in place.
void run (ChannelCompressor& compressor, std::vector<float>& left, std::vector<float>* right = nullptr,
          size_t blockSize = 256)
{
    for (size_t start = 0; start < left.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, left.size() - start);
        float* channels[] { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        compressor.process (juce::dsp::AudioBlock<float> (channels, right != nullptr ? 2u : 1u, length));
    }
}

// Output level minus input level, in dB, of a steady (DC) input at `levelDb` after settling.
double steadyGainDb (ChannelCompressor& compressor, double levelDb, int settleSamples = 96000)
{
    const float in = amplitudeForDb (levelDb);
    std::vector<float> signal (static_cast<size_t> (settleSamples), in);
    run (compressor, signal);
    return testsignals::toDb (signal.back() / in);
}

// Reduction of a steady feedback loop whose detector sees its own output: the fixed point of
// gr = curve(over - gr), found by bisection.
double feedbackReduction (double overDb, double (*curve) (double))
{
    double low = 0.0, high = std::max (overDb, 0.0) + 1.0;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (low + high);
        (curve (overDb - mid) > mid ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

// A 2:1 curve with a 6 dB quadratic knee: the textbook soft knee (Giannoulis, Massberg and Reiss,
// "Digital Dynamic Range Compressor Design", JAES 2012), as a reduction.
double kneeCurve (double over)
{
    if (over <= -3.0)
        return 0.0;
    if (over >= 3.0)
        return 0.5 * over;
    return 0.5 * (over + 3.0) * (over + 3.0) / 12.0;
}
} // namespace

// Feed-forward static curve: nothing below the knee, the quadratic knee, slope 0.5 above it.
TEST (ChannelCompressor, FeedForwardStaticCurve)
{
    struct Point
    {
        double overDb, reductionDb;
    };
    const Point points[] {
        { -30.0, 0.0 }, { -3.0, 0.0 }, { -1.5, 0.09375 }, { 0.0, 0.375 }, { 1.5, 0.84375 },
        { 3.0, 1.5 },   { 10.0, 5.0 }, { 20.0, 10.0 },    { 30.0, 15.0 },
    };

    for (const auto& p : points)
    {
        SCOPED_TRACE (p.overDb);
        auto compressor = makeCompressor (peakSettings());
        EXPECT_NEAR (steadyGainDb (compressor, thresholdDb + p.overDb), -p.reductionDb, 0.002);
    }
}

TEST (ChannelCompressor, MakeupIsAppliedAfterTheReduction)
{
    for (bool feedback : { false, true })
    {
        auto settings = peakSettings();
        settings.feedback = feedback;
        settings.makeupDb = 6.0f;
        auto compressor = makeCompressor (settings);

        const double expectedReduction = feedback ? feedbackReduction (20.0, kneeCurve) : 10.0;
        EXPECT_NEAR (steadyGainDb (compressor, thresholdDb + 20.0), 6.0 - expectedReduction, 0.01);
    }
}

TEST (ChannelCompressor, MakeupWithoutReductionScalesExactly)
{
    auto settings = peakSettings();
    settings.makeupDb = -6.0f;
    auto compressor = makeCompressor (settings);
    auto signal = testsignals::sine (440.0, rate, 4800, 0.01); // far below the threshold
    const auto input = signal;
    run (compressor, signal);

    const float makeup = std::pow (10.0f, -0.3f);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ (signal[i], makeup * input[i]);

    settings.makeupDb = -100.0f;
    auto muted = makeCompressor (settings);
    run (muted, signal);
    EXPECT_EQ (testsignals::peak (signal), 0.0);
}

// In feedback the detector sees the reduced output, so the steady reduction is the fixed point of
// the curve applied to (input over - reduction): a third of the overshoot above the knee, i.e.
// the output rises 2/3 dB per dB (1.5:1), not 2:1.
TEST (ChannelCompressor, FeedbackStaticCurveIsTheLoopFixedPoint)
{
    for (double over : { -10.0, -2.0, 0.0, 3.0, 6.0, 15.0, 30.0 })
    {
        SCOPED_TRACE (over);
        auto settings = peakSettings();
        settings.feedback = true;
        auto compressor = makeCompressor (settings);
        EXPECT_NEAR (steadyGainDb (compressor, thresholdDb + over), -feedbackReduction (over, kneeCurve), 0.01);
    }

    // Above the knee: 15 dB over gives 5 dB, 30 dB over gives 10 dB.
    EXPECT_NEAR (feedbackReduction (15.0, kneeCurve), 5.0, 1.0e-9);
    EXPECT_NEAR (feedbackReduction (30.0, kneeCurve), 10.0, 1.0e-9);
}

// RMS detection reads a sine 3 dB below its peak.
TEST (ChannelCompressor, RmsDetectorReadsTheSineRms)
{
    auto settings = peakSettings();
    settings.peakDetector = false;
    auto compressor = makeCompressor (settings);

    const double peakOverDb = 12.0;
    auto signal = testsignals::sine (1000.0, rate, 48000, amplitudeForDb (thresholdDb + peakOverDb));
    const auto input = signal;
    run (compressor, signal);

    const double gainDb = testsignals::toDb (testsignals::amplitudeAt (signal, 1000.0, rate, 24000)
                                             / testsignals::amplitudeAt (input, 1000.0, rate, 24000));
    EXPECT_NEAR (gainDb, -0.5 * (peakOverDb - 3.0103), 0.05);
}

TEST (ChannelCompressor, ThresholdOffsetShiftsTheCurve)
{
    auto compressor = makeCompressor (peakSettings());
    compressor.setVariation (0.3f, 1.0f);
    EXPECT_NEAR (steadyGainDb (compressor, thresholdDb + 10.3), -5.0, 0.002);
}

TEST (ChannelCompressor, StereoLinkSharesTheLouderChannelsGain)
{
    for (bool linked : { true, false })
    {
        SCOPED_TRACE (linked ? "linked" : "independent");
        auto settings = peakSettings();
        settings.link = linked;
        auto compressor = makeCompressor (settings);

        std::vector<float> left (48000, amplitudeForDb (thresholdDb + 10.0));
        std::vector<float> right (48000, amplitudeForDb (thresholdDb - 30.0));
        const float leftIn = left[0], rightIn = right[0];
        run (compressor, left, &right);

        const double leftGain = left.back() / leftIn;
        const double rightGain = right.back() / rightIn;
        EXPECT_NEAR (testsignals::toDb (leftGain), -5.0, 0.002);
        EXPECT_NEAR (compressor.grMeterLeft, 5.0f, 0.01f);
        if (linked)
        {
            EXPECT_NEAR (rightGain, leftGain, 1.0e-6 * leftGain);
            EXPECT_NEAR (compressor.grMeterRight, 5.0f, 0.01f);
        }
        else
        {
            EXPECT_EQ (right.back(), rightIn);
            EXPECT_EQ (compressor.grMeterRight, 0.0f);
        }
        EXPECT_NEAR (compressor.grMeter, 5.0f, 0.01f);
    }
}

TEST (ChannelCompressor, MonoRightReadingFollowsTheLeft)
{
    auto compressor = makeCompressor (peakSettings());
    std::vector<float> signal (24000, amplitudeForDb (thresholdDb + 8.0));
    for (size_t start = 0; start < signal.size(); start += 480)
    {
        float* channel = signal.data() + start;
        compressor.process (juce::dsp::AudioBlock<float> (&channel, 1, 480));
        ASSERT_EQ (compressor.grMeterRight, compressor.grMeterLeft);
    }
    EXPECT_GT (compressor.grMeterLeft, 3.0f);
}

TEST (ChannelCompressor, ReadingsDecayByBlockAndClampAt40)
{
    auto compressor = makeCompressor (peakSettings());
    compressor.grMeter = 10.0f;
    compressor.grMeterLeft = 10.0f;
    compressor.grMeterRight = 8.0f;

    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    run (compressor, left, &right);
    EXPECT_FLOAT_EQ (compressor.grMeter, 7.0f);
    EXPECT_FLOAT_EQ (compressor.grMeterRight, 5.6f);

    float* none[] { nullptr, nullptr };
    compressor.process (juce::dsp::AudioBlock<float> (none, 2, 0)); // an empty block decays too
    EXPECT_FLOAT_EQ (compressor.grMeter, 4.9f);

    // 100 dB over asks for 50 dB; the readings stop at 40.
    std::vector<float> loud (48000, amplitudeForDb (thresholdDb + 100.0));
    run (compressor, loud);
    EXPECT_NEAR (testsignals::toDb (loud.back() / amplitudeForDb (thresholdDb + 100.0)), -50.0, 0.01);
    EXPECT_FLOAT_EQ (compressor.grMeter, 40.0f);
}

// Reduction still applied 200 ms after a loud passage (3.5 dB of reduction) drops below the
// threshold. 500 is a manual 500 ms release; 501 and up is the automatic release, which after
// light compression recovers mostly on its 80 ms one-pole and ignores the release setting.
TEST (ChannelCompressor, ReleaseSwitchesToAutomaticAbove500)
{
    const auto reductionAfterDrop = [] (float releaseMs, std::vector<float>* output = nullptr)
    {
        auto settings = peakSettings();
        settings.releaseMs = releaseMs;
        auto compressor = makeCompressor (settings);

        const float quiet = amplitudeForDb (thresholdDb - 30.0);
        std::vector<float> signal (48000, amplitudeForDb (thresholdDb + 7.0));
        signal.resize (48000 + 9600, quiet);
        run (compressor, signal);
        if (output != nullptr)
            *output = signal;
        return -testsignals::toDb (signal.back() / quiet);
    };

    const double manual499 = reductionAfterDrop (499.0f);
    const double manual500 = reductionAfterDrop (500.0f);
    std::vector<float> auto501, auto560;
    const double automatic = reductionAfterDrop (501.0f, &auto501);
    reductionAfterDrop (560.0f, &auto560);

    EXPECT_GT (manual500, 1.5);
    EXPECT_NEAR (manual499, manual500, 0.05);
    EXPECT_LT (manual499, manual500);
    EXPECT_LT (automatic, 0.3 * manual500);
    EXPECT_EQ (auto501, auto560);
}

TEST (ChannelCompressor, SideChainHighPassIgnoresLowTones)
{
    const auto reductionOfTone = [] (float hpfHz, double frequency, bool peak, double sampleRate, double overDb)
    {
        auto settings = peakSettings();
        settings.sideChainHpfHz = hpfHz;
        settings.peakDetector = peak;
        auto compressor = makeCompressor (settings, sampleRate);
        const auto length = static_cast<int> (sampleRate);
        auto signal = testsignals::sine (frequency, sampleRate, length, amplitudeForDb (thresholdDb + overDb));
        const auto input = signal;
        run (compressor, signal);
        return -testsignals::toDb (testsignals::amplitudeAt (signal, frequency, sampleRate, length / 2)
                                   / testsignals::amplitudeAt (input, frequency, sampleRate, length / 2));
    };

    // A 50 Hz tone 10 dB over compresses without the filter and hardly at all behind 300 Hz.
    EXPECT_GT (reductionOfTone (0.0f, 50.0, true, rate, 10.0), 4.0);
    EXPECT_LT (reductionOfTone (300.0f, 50.0, true, rate, 10.0), 0.1);

    // At 44.1 kHz the filter sits at 300 Hz: a 300 Hz tone reaches the RMS detector 3 dB down,
    // which at 2:1 is 1.5 dB less reduction.
    const double unfiltered = reductionOfTone (0.0f, 300.0, false, 44100.0, 12.0);
    const double filtered = reductionOfTone (300.0f, 300.0, false, 44100.0, 12.0);
    EXPECT_NEAR (unfiltered - filtered, 1.505, 0.1);
}

// 10 Hz and below leaves the detector unfiltered; 11 Hz filters it (a steady DC level then stops
// compressing once the filter has settled).
TEST (ChannelCompressor, SideChainHighPassSwitchesOnAbove10Hz)
{
    for (float hpfHz : { 0.0f, 10.0f, 11.0f })
    {
        SCOPED_TRACE (hpfHz);
        auto settings = peakSettings();
        settings.sideChainHpfHz = hpfHz;
        auto compressor = makeCompressor (settings);
        EXPECT_EQ (compressor.scHpfOn, hpfHz > 10.0f);
        EXPECT_NEAR (steadyGainDb (compressor, thresholdDb + 10.0), hpfHz > 10.0f ? 0.0 : -5.0, 0.002);
    }
}

// The compressor works sample by sample, so how the host cuts the signal into blocks, and whether
// a channel runs alone or beside another, must not change a single output bit. Blocks of odd
// lengths, of one sample, and longer than the compressor's internal runs, for every path through
// the sample loop (manual and automatic release, feed-forward and feedback, linked or not).
TEST (ChannelCompressor, OutputDoesNotDependOnBlockSizeOrChannelCount)
{
    std::vector<float> left = testsignals::sine (90.0, rate, 6000, 0.8);
    std::vector<float> right = testsignals::sine (1300.0, rate, 6000, 0.2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] *= i < 2000 || i > 4100 ? 1.0f : 0.02f; // a loud, quiet, loud pattern: attack and release

    struct Mode
    {
        const char* name;
        float releaseMs;
        bool feedback, link;
    };
    for (const Mode& mode : { Mode { "manual", 80.0f, false, false }, Mode { "manual linked", 80.0f, false, true },
                              Mode { "automatic", 600.0f, false, false }, Mode { "feedback", 80.0f, true, true } })
    {
        SCOPED_TRACE (mode.name);
        auto settings = peakSettings();
        settings.peakDetector = false;
        settings.releaseMs = mode.releaseMs;
        settings.feedback = mode.feedback;
        settings.link = mode.link;

        const auto stereoRun = [&] (size_t blockSize)
        {
            auto compressor = makeCompressor (settings);
            auto l = left, r = right;
            run (compressor, l, &r, blockSize);
            return std::pair { l, r };
        };
        const auto reference = stereoRun (4096);
        for (size_t blockSize :
             { size_t { 1 }, size_t { 3 }, size_t { 63 }, size_t { 64 }, size_t { 65 }, size_t { 513 } })
        {
            const auto [l, r] = stereoRun (blockSize);
            EXPECT_EQ (l, reference.first) << "block " << blockSize;
            EXPECT_EQ (r, reference.second) << "block " << blockSize;
        }

        // Unlinked, a channel alone is compressed exactly as beside another.
        if (! mode.link)
        {
            auto compressor = makeCompressor (settings);
            auto mono = left;
            run (compressor, mono, nullptr, 77);
            EXPECT_EQ (mono, reference.first);
        }
    }
}

// A sample whose level exceeds the envelope never lowers it, also right after a release has
// pulled the fast one-pole below the envelope.
TEST (ChannelCompressor, AttackNeverLowersTheEnvelope)
{
    std::vector<float> signal = testsignals::sine (100.0, rate, 9600, 1.0);
    const auto quiet = testsignals::sine (100.0, rate, 4800, 0.01);
    const auto loud = testsignals::sine (100.0, rate, 9600, 0.5);
    signal.insert (signal.end(), quiet.begin(), quiet.end());
    signal.insert (signal.end(), loud.begin(), loud.end());

    for (bool peak : { true, false })
    {
        for (float releaseMs : { 200.0f, 560.0f })
        {
            SCOPED_TRACE (testing::Message() << (peak ? "peak" : "rms") << " release " << releaseMs);
            auto settings = peakSettings();
            settings.peakDetector = peak;
            settings.releaseMs = releaseMs;
            settings.thresholdDb = -40.0f;
            auto compressor = makeCompressor (settings);

            int risky = 0; // louder than the envelope while the fast one-pole lies below it
            for (const float input : signal)
            {
                const float before = compressor.envelope[0];
                const float fastBefore = compressor.fastEnv[0];
                float sample = input;
                float* channel = &sample;
                compressor.process (juce::dsp::AudioBlock<float> (&channel, 1, 1));

                const float level = peak ? std::abs (input) : std::sqrt (compressor.meanSquare[0]);
                if (level > before)
                {
                    risky += fastBefore < before ? 1 : 0;
                    ASSERT_GE (compressor.envelope[0], before) << "level " << level;
                }
            }
            EXPECT_GT (risky, 0);
        }
    }
}

// Non-finite input, or a state poisoned some other way, costs at most the block it arrives in:
// afterwards the compressor neither mutes nor reports NaN, and compresses as before.
TEST (ChannelCompressor, NonFiniteInputDoesNotLockItUp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (bool feedback : { false, true })
    {
        for (bool peak : { true, false })
        {
            SCOPED_TRACE (testing::Message() << (feedback ? "feedback " : "feed-forward ") << (peak ? "peak" : "rms"));
            auto settings = peakSettings();
            settings.feedback = feedback;
            settings.peakDetector = peak;
            settings.sideChainHpfHz = 0.0f;
            auto compressor = makeCompressor (settings);

            std::vector<float> left (256, 0.5f), right (256, 0.5f);
            left[10] = nan;
            left[200] = inf;
            right[100] = -inf;
            right[255] = nan;
            run (compressor, left, &right);

            const float in = amplitudeForDb (thresholdDb + 10.0);
            std::vector<float> after (96000, in), afterRight (96000, in);
            run (compressor, after, &afterRight);
            ASSERT_TRUE (testsignals::allFinite (after));
            ASSERT_TRUE (testsignals::allFinite (afterRight));
            const double expected = feedback ? -feedbackReduction (10.0, kneeCurve) : -5.0;
            EXPECT_NEAR (testsignals::toDb (after.back() / in), expected, 0.01);
            EXPECT_NEAR (testsignals::toDb (afterRight.back() / in), expected, 0.01);
            EXPECT_TRUE (std::isfinite (compressor.grMeter));
            EXPECT_NEAR (compressor.grMeter, -expected, 0.01);
        }
    }
}

TEST (ChannelCompressor, PoisonedStateIsClearedAtTheNextBlock)
{
    auto settings = peakSettings();
    settings.feedback = true;
    auto compressor = makeCompressor (settings);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    compressor.envelope = { inf, nan };
    compressor.fastEnv = { inf, 0.0f };
    compressor.meanSquare = { nan, inf };
    compressor.avgGr = { nan, 0.0f };
    compressor.lastGr = { 0.0f, inf };
    compressor.feedbackKey = { nan, nan };
    compressor.scS1 = { std::numeric_limits<double>::infinity(), 0.0 };
    compressor.grMeter = nan;

    const float in = amplitudeForDb (thresholdDb - 10.0); // below the knee: no reduction
    std::vector<float> left (256, in), right (256, in);
    run (compressor, left, &right);
    EXPECT_EQ (left.back(), in);
    EXPECT_EQ (right.back(), in);
    EXPECT_EQ (compressor.grMeter, 0.0f);
}

TEST (ChannelCompressor, RatelessPrepareStaysFinite)
{
    for (double badRate : { 0.0, -48000.0 })
    {
        auto settings = peakSettings();
        settings.sideChainHpfHz = 200.0f;
        auto compressor = makeCompressor (settings, badRate);
        std::vector<float> signal (512, amplitudeForDb (thresholdDb + 10.0));
        run (compressor, signal);
        EXPECT_TRUE (testsignals::allFinite (signal));
        EXPECT_TRUE (std::isfinite (compressor.grMeter));
    }
}
