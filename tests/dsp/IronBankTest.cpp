#include <gtest/gtest.h>

#include "dsp/bloom/iron/IronBank.h"
#include "dsp/bloom/iron/IronConstants.h"
#include "support/SignalTools.h"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::array<float, 20> unmaskedIronConstants()
{
    std::array<float, 20> c {};
    unscrambleConstants (ironConstants::maskedValues.data(), maskSelectors::ironEngine, 20, c.data());
    return c;
}

// One Iron bank at block rate `rate`, with the engine's per-block gains for `amount`.
struct IronFixture
{
    std::array<float, 20> c = unmaskedIronConstants();
    IronBank bank;
    IronDerivedConstants derived;
    double rate;
    float drive, mix;

    IronFixture (int mode, double blockRate, double amount) : rate (blockRate)
    {
        bank.prepare();
        bank.setMode (mode);
        bank.designEmphasis (c, rate);
        bank.designOutputShelves (c, rate);
        derived = makeIronDerivedConstants (
            c, rate, static_cast<double> (std::exp (-ironConstants::dcTrackerOmegaF / static_cast<float> (rate))));
        const IronConstants named (c);
        const auto a = static_cast<float> (amount);
        drive = a * named.drivePerAmount() + named.driveOffset() + 1.0f;
        mix = a * named.mixPerAmount() + named.mixOffset();
    }

    void run (std::vector<float>& x, IronPath path, std::vector<float>* right = nullptr)
    {
        float* pointers[] = { x.data(), right != nullptr ? right->data() : nullptr };
        bank.processKernel (juce::dsp::AudioBlock<float> (pointers, right != nullptr ? 2u : 1u, x.size()), drive, mix,
                            path, derived);
    }
};

constexpr IronPath allPaths[] { IronPath::tanhStage, IronPath::antiderivative, IronPath::residualBody2x,
                                IronPath::residualAir2x, IronPath::residual4x };
} // namespace

TEST (IronBank, ConstantsUnmaskToThePlainTable)
{
    const auto c = unmaskedIronConstants();
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (c[i]), std::bit_cast<std::uint32_t> (ironConstants::plainValues[i]))
            << "c" << i;
}

// At amount 0 the kernel is not mixed in: every path passes the input, the residual paths
// delayed by exactly the delay of their own half-band stages.
TEST (IronBank, AmountZeroPassesTheInputDelayedByThePathsOwnStages)
{
    for (auto path : allPaths)
    {
        IronFixture f (IronBank::airMode, 96000.0, 0.0);
        const auto input = testsignals::sine (1000.0, 96000.0, 500, 0.7);
        auto y = input;
        f.run (y, path);
        const int d = IronBank::residualPathDelay (path);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ (y[i], i >= static_cast<size_t> (d) ? input[i - static_cast<size_t> (d)] : 0.0f)
                << "path " << static_cast<int> (path) << " sample " << i;
    }
}

TEST (IronBank, ResidualPathDelaysMatchTheirStages)
{
    EXPECT_EQ (IronBank::residualPathDelay (IronPath::residualAir2x), 22);
    EXPECT_EQ (IronBank::residualPathDelay (IronPath::residualBody2x), 22);
    EXPECT_EQ (IronBank::residualPathDelay (IronPath::residual4x), 8);
}

// The antiderivative really is one: its slope matches the curve it integrates.
TEST (IronBank, LogCoshIntegralDifferentiatesToTheCurve)
{
    IronFixture f (IronBank::airMode, 96000.0, 1.0);
    for (double u : { -30.0, -3.0, -0.7, -1.0e-3, 0.0, 0.2, 1.5, 4.0, 30.0 })
    {
        const double h = 1.0e-5;
        const double slope = (IronBank::logCoshIntegral (u + h, f.derived)
                              - IronBank::logCoshIntegral (u - h, f.derived))
                             / (2.0 * h);
        EXPECT_NEAR (slope, IronBank::curve (u, f.derived), 1.0e-6) << u;
    }
    EXPECT_EQ (IronBank::curve (0.0, f.derived), 0.0);
}

// Every route of the kernel gives the same colour: the residual paths (extra half-band stages)
// and the antiderivative path agree on the fundamental and the low harmonics.
TEST (IronBank, EveryAliasSuppressedPathGivesTheSameColour)
{
    const double rate = 96000.0;
    for (int mode : { IronBank::airMode, IronBank::bodyMode })
    {
        double reference[4] {};
        for (auto path :
             { IronPath::antiderivative, IronPath::residualBody2x, IronPath::residualAir2x, IronPath::residual4x })
        {
            IronFixture f (mode, rate, 1.0);
            auto y = testsignals::sine (1000.0, rate, 48000, 0.5);
            f.run (y, path);
            double levels[4];
            for (int h = 1; h <= 4; ++h)
                levels[h - 1] = testsignals::toDb (testsignals::amplitudeAt (y, 1000.0 * h, rate, 24000));
            for (int h = 0; h < 4; ++h)
            {
                if (path == IronPath::antiderivative)
                    reference[h] = levels[h];
                else
                    EXPECT_NEAR (levels[h], reference[h], h == 0 ? 0.05 : 1.0)
                        << "mode " << mode << " path " << static_cast<int> (path) << " harmonic " << h + 1;
            }
            EXPECT_GT (reference[1], reference[0] - 50.0); // it is really distorting
        }
    }
}

// In the linear range the emphasis shelves cancel exactly, so Air and Body give the same
// response, also at the highest oversampled rate (8x of 192 kHz) where a single-precision design
// of the 250 Hz Body shelf is unstable.
TEST (IronBank, EmphasisCancelsInTheLinearRangeAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0, 8.0 * 192000.0 })
    {
        juce::Random random (7);
        std::vector<float> noise (8000);
        for (auto& s : noise)
            s = 1.0e-5f * (random.nextFloat() * 2.0f - 1.0f);

        IronFixture air (IronBank::airMode, rate, 1.0), body (IronBank::bodyMode, rate, 1.0);
        auto a = noise, b = noise;
        air.run (a, IronPath::antiderivative);
        body.run (b, IronPath::antiderivative);
        ASSERT_TRUE (testsignals::allFinite (b));
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1.0e-4 * testsignals::peak (a)) << "rate " << rate << " sample " << i;
    }
}

// Equal successive inputs take the midpoint branch of the antiderivative: no division by zero.
TEST (IronBank, ConstantInputSettlesToTheDcBlockedResponse)
{
    for (auto path : allPaths)
    {
        IronFixture f (IronBank::bodyMode, 48000.0, 1.0);
        std::vector<float> y (48000, 0.5f);
        f.run (y, path);
        EXPECT_TRUE (testsignals::allFinite (y)) << static_cast<int> (path);
        // The wet part's DC decays with the 20 Hz trackers; the dry part (1 - mix) stays.
        EXPECT_NEAR (y.back(), (1.0f - f.mix) * 0.5f, 0.01f) << static_cast<int> (path);
    }
}

// The alias-suppressed nonlinearity folds less of a high tone's harmonics back into the band
// than the plain tanh stage at the same rate.
TEST (IronBank, AntiderivativeReducesAliasing)
{
    const double rate = 44100.0;
    auto aliasDb = [rate] (IronPath path)
    {
        IronFixture f (IronBank::bodyMode, rate, 1.0);
        auto y = testsignals::sine (9000.0, rate, 44100, 0.5);
        f.run (y, path);
        const double fundamental = testsignals::amplitudeAt (y, 9000.0, rate, 22050);
        double worst = 0.0;
        for (int h = 2; h <= 15; ++h)
        {
            double folded = std::fmod (9000.0 * h, rate);
            folded = folded > rate / 2 ? rate - folded : folded;
            if (std::abs (folded - 9000.0 * h) > 1.0) // aliased products only
                worst = std::max (worst, testsignals::amplitudeAt (y, folded, rate, 22050));
        }
        return testsignals::toDb (worst / fundamental);
    };
    EXPECT_LT (aliasDb (IronPath::antiderivative), aliasDb (IronPath::tanhStage) - 6.0);
}

// A mono block processes channel 0 only: channel 1's states are untouched.
TEST (IronBank, MonoBlockLeavesTheSecondChannelAlone)
{
    IronFixture used (IronBank::airMode, 96000.0, 1.0), fresh (IronBank::airMode, 96000.0, 1.0);
    auto mono = testsignals::sine (500.0, 96000.0, 1000, 0.9);
    used.run (mono, IronPath::residualAir2x);

    auto left = testsignals::sine (700.0, 96000.0, 1000, 0.5), right = left;
    auto freshLeft = left, freshRight = right;
    used.run (left, IronPath::residualAir2x, &right);
    fresh.run (freshLeft, IronPath::residualAir2x, &freshRight);
    EXPECT_EQ (right, freshRight);
    EXPECT_NE (left, freshLeft);
}

// The two channels of a stereo block run side by side and independently: each comes out exactly as
// a mono bank gives it, also when a mono block (channel 0 only) came in between.
TEST (IronBank, StereoChannelsMatchMonoBanksAcrossMixedBlocks)
{
    for (auto path : allPaths)
    {
        IronFixture stereo (IronBank::airMode, 96000.0, 0.8), left (IronBank::airMode, 96000.0, 0.8),
            right (IronBank::airMode, 96000.0, 0.8);
        for (int block = 0; block < 3; ++block)
        {
            auto l = testsignals::sine (300.0 + 200.0 * block, 96000.0, 333, 0.6),
                 r = testsignals::sine (1700.0, 96000.0, 333, 0.4, block);
            auto monoL = l, monoR = r;
            left.run (monoL, path);
            if (block == 1)
            {
                stereo.run (l, path); // mono block: channel 1 waits
                EXPECT_EQ (l, monoL) << static_cast<int> (path);
                continue;
            }
            right.run (monoR, path);
            stereo.run (l, path, &r);
            EXPECT_EQ (l, monoL) << "path " << static_cast<int> (path) << " block " << block;
            EXPECT_EQ (r, monoR) << "path " << static_cast<int> (path) << " block " << block;
        }
    }
}

TEST (IronBank, RecoversFromNonFiniteInputAtTheNextBlock)
{
    for (auto path : allPaths)
    {
        IronFixture f (IronBank::airMode, 96000.0, 1.0);
        auto x = testsignals::sine (1000.0, 96000.0, 1000, 0.5);
        x[300] = std::numeric_limits<float>::quiet_NaN();
        f.run (x, path);
        auto y = testsignals::sine (1000.0, 96000.0, 2000, 0.5);
        f.run (y, path);
        EXPECT_TRUE (testsignals::allFinite (y)) << static_cast<int> (path);
        EXPECT_GT (testsignals::peak (y, 100), 0.3) << static_cast<int> (path);
    }
}

// The host-rate output stage: fixed shelves far from 1 kHz, a DC blocker and the makeup gain.
TEST (IronBank, OutputStageBlocksDcAndAppliesTheMakeup)
{
    IronFixture f (IronBank::airMode, 48000.0, 1.0);
    auto y = testsignals::sine (1000.0, 48000.0, 48000, 0.5);
    for (auto& s : y)
        s += 0.25f;
    float* p[] = { y.data() };
    f.bank.processOutputStage (juce::dsp::AudioBlock<float> (p, 1, y.size()), 0.5, 1.0 - 50.265484 / 48000.0);
    EXPECT_NEAR (testsignals::amplitudeAt (y, 1000.0, 48000.0, 24000), 0.25, 0.25 * 0.01);
    double mean = 0.0;
    for (size_t i = 24000; i < y.size(); ++i)
        mean += y[i];
    EXPECT_NEAR (mean / 24000.0, 0.0, 1.0e-4);
}
