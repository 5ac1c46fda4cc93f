#include <gtest/gtest.h>

#include "dsp/bloom/BloomEngine.h"
#include "support/AllocationCounter.h"
#include "support/SignalTools.h"

#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
// A route through the engine: engine choice (0 Iron, 1 Satin) and mode index (0 Off, 1 Air, 2 Body).
struct Route
{
    int engine;
    int mode;
    const char* name;
};

constexpr Route allRoutes[] {
    { 0, 0, "Off" }, { 0, 1, "Iron Air" }, { 0, 2, "Iron Body" }, { 1, 1, "Satin Air" }, { 1, 2, "Satin Body" }
};
constexpr Route colourRoutes[] {
    { 0, 1, "Iron Air" }, { 0, 2, "Iron Body" }, { 1, 1, "Satin Air" }, { 1, 2, "Satin Body" }
};

struct EngineSetup
{
    Route route { 0, 1, "" };
    double amount = 0.3;
    int factor = 1;
    bool linear = false;
    double rate = 48000.0;
    int maxBlock = 512;
    int channels = 1;
};

std::unique_ptr<BloomEngine> makeEngine (const EngineSetup& s)
{
    auto engine = std::make_unique<BloomEngine>();
    engine->setEngineChoice (s.route.engine);
    engine->setModeIndex (s.route.mode);
    engine->setAmount (static_cast<float> (s.amount));
    engine->setPhaseLinear (s.linear);
    engine->prepare ({ s.rate, static_cast<juce::uint32> (s.maxBlock), static_cast<juce::uint32> (s.channels) });
    engine->setOversamplingFactor (s.factor);
    return engine;
}

// Runs a mono signal through `engine` in blocks of `blockSize`; `beforeBlock` (start sample) may
// change the engine's inputs before a block.
template <typename BeforeBlock>
std::vector<float> run (BloomEngine& engine, std::vector<float> x, int blockSize, BeforeBlock beforeBlock)
{
    for (int start = 0; start < static_cast<int> (x.size()); start += blockSize)
    {
        beforeBlock (start);
        float* p[] = { x.data() + start };
        engine.process (juce::dsp::AudioBlock<float> (
            p, 1, static_cast<size_t> (std::min (blockSize, static_cast<int> (x.size()) - start))));
    }
    return x;
}

std::vector<float> run (BloomEngine& engine, std::vector<float> x, int blockSize = 512)
{
    return run (engine, std::move (x), blockSize, [] (int) {});
}

std::vector<float> render (const EngineSetup& s, const std::vector<float>& x, int blockSize = 512)
{
    auto engine = makeEngine (s);
    return run (*engine, x, blockSize);
}

std::vector<float> mixedTones (double rate, int length)
{
    auto x = testsignals::sine (310.0, rate, length, 0.3);
    const auto b = testsignals::sine (2750.0, rate, length, 0.2, 0.4);
    const auto c = testsignals::sine (7100.0, rate, length, 0.1, 1.1);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += b[i] + c[i];
    return x;
}

// Delay of `y` against `x` at `frequency`, in samples, taken near `expected` (phase unwrapped there).
double phaseDelay (const std::vector<float>& x, const std::vector<float>& y, double frequency, double rate, int start,
                   int expected)
{
    const int length = static_cast<int> (x.size()) - start;
    const auto ratio = testsignals::dftBin (y.data() + start, length, frequency, rate)
                       / testsignals::dftBin (x.data() + start, length, frequency, rate);
    const double w = 2.0 * testsignals::pi * frequency / rate;
    const double residual = std::arg (ratio * std::polar (1.0, w * expected));
    return expected - residual / w;
}

double raisedCosine (int position, int length)
{
    const double t = std::clamp (static_cast<double> (position) / static_cast<double> (length), 0.0, 1.0);
    return static_cast<float> (0.5 - 0.5 * std::cos (testsignals::pi * t));
}
} // namespace

// Failure messages show a route by its mode code.
static void PrintTo (BloomRoute route, std::ostream* os)
{
    *os << "BloomRoute " << static_cast<int> (route);
}

// The first block adopts the requested route in bank A without a fade: each engine choice and mode
// index gives its route, and a mode index outside 1..2 is Off whatever the engine.
TEST (BloomEngine, SettingsSelectTheirRoute)
{
    struct Case
    {
        int engine, mode;
        BloomRoute route;
    };
    constexpr Case cases[] { { 0, 0, BloomRoute::off },      { 1, 0, BloomRoute::off },
                             { 0, 1, BloomRoute::ironAir },  { 0, 2, BloomRoute::ironBody },
                             { 1, 1, BloomRoute::satinAir }, { 1, 2, BloomRoute::satinBody },
                             { 0, 3, BloomRoute::off },      { 1, -1, BloomRoute::off } };
    for (const auto& c : cases)
    {
        auto engine = makeEngine ({ .route = { c.engine, c.mode, "" }, .factor = 0 });
        EXPECT_EQ (engine->getModeCode (0), BloomRoute::none);
        run (*engine, std::vector<float> (64, 0.1f));
        EXPECT_FALSE (engine->isFading());
        EXPECT_EQ (engine->getActiveBank(), 0);
        EXPECT_EQ (engine->getModeCode (0), c.route) << "engine " << c.engine << " mode " << c.mode;
        EXPECT_EQ (engine->getModeCode (1), BloomRoute::none);
    }
}

TEST (BloomEngine, LatencyFiguresPerFactor)
{
    for (int factor = 0; factor <= 3; ++factor)
    {
        auto engine = makeEngine ({ .factor = factor });
        if (factor == 0)
        {
            EXPECT_EQ (engine->getLatencyMinimum(), 0);
            EXPECT_EQ (engine->getLatencyLinear(), 0);
        }
        else
        {
            {
                constexpr int linearLatencies[] { 140, 141, 142 };
                EXPECT_EQ (engine->getLatencyLinear(), linearLatencies[factor - 1]);
            }
            EXPECT_GT (engine->getLatencyMinimum(), 0);
        }
    }
    auto engine = makeEngine ({ .factor = 9 });
    EXPECT_EQ (engine->getOversamplingIndex(), 3);
    engine->setOversamplingFactor (-1);
    EXPECT_EQ (engine->getOversamplingIndex(), 0);
}

// Off is an exact delay by the reported latency of the phase in use (no delay at 1x), and its
// meter values are zero.
TEST (BloomEngine, OffIsAnExactDelayByTheReportedLatency)
{
    const auto x = mixedTones (48000.0, 3000);
    for (int factor = 0; factor <= 3; ++factor)
        for (bool linear : { false, true })
        {
            auto engine = makeEngine ({ .route = allRoutes[0], .amount = 1.0, .factor = factor, .linear = linear });
            const auto y = run (*engine, x, 256);
            const int latency = engine->getCurrentLatency();
            EXPECT_EQ (latency, linear ? engine->getLatencyLinear() : engine->getLatencyMinimum());
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ (y[i], i >= static_cast<size_t> (latency) ? x[i - static_cast<size_t> (latency)] : 0.0f)
                    << "factor " << factor << " linear " << linear << " sample " << i;
            EXPECT_EQ (testsignals::peak (
                           std::vector<float> (engine->getValues(), engine->getValues() + engine->getValueCount())),
                       0.0);
        }
}

// Every route of one factor and phase delays the signal by the same amount, the reported latency.
TEST (BloomEngine, EveryRouteOfAFactorHasTheReportedLatency)
{
    const double rate = 48000.0;
    const auto x = testsignals::sine (2000.0, rate, 12000, 0.05);
    for (int factor = 0; factor <= 3; ++factor)
        for (bool linear : { false, true })
            for (const auto& route : colourRoutes)
            {
                auto engine = makeEngine ({ .route = route, .amount = 0.0, .factor = factor, .linear = linear });
                const auto y = run (*engine, x);
                const double delay = phaseDelay (x, y, 2000.0, rate, 6000, engine->getCurrentLatency());
                // Linear phase is a pure delay; in minimum phase the figure is the oversampler's
                // integer latency plus the cascades' DC group delay rounded up by the alignment.
                EXPECT_NEAR (delay, engine->getCurrentLatency(), linear || factor == 0 ? 0.1 : 0.35)
                    << route.name << " factor " << factor << " linear " << linear;
            }
}

// A mode change cross-fades from the old bank to the new one, which starts from cleared state:
// out = w new + (1 - w) old with the raised-cosine w over 30 ms, from the switch in minimum phase
// and after the silent pre-roll in linear phase.
TEST (BloomEngine, CrossFadeMatchesTheComposedReference)
{
    struct Case
    {
        Route from, to;
        int factor;
        bool linear;
    };
    const Case cases[] { { colourRoutes[0], colourRoutes[1], 1, false },
                         { colourRoutes[2], colourRoutes[1], 2, false },
                         { colourRoutes[3], allRoutes[0], 3, false },
                         { colourRoutes[0], colourRoutes[3], 2, true },
                         { allRoutes[0], colourRoutes[2], 0, false } };
    const double rate = 48000.0;
    const int blockSize = 64, switchAt = 640, length = 6400;
    const auto x = mixedTones (rate, length);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from.name << " -> " << c.to.name << " factor " << c.factor << " linear "
                                         << c.linear);
        auto engine = makeEngine ({ .route = c.from, .amount = 0.8, .factor = c.factor, .linear = c.linear });
        const auto y = run (*engine, x, blockSize,
                            [&] (int start)
                            {
            if (start == switchAt)
            {
                engine->setEngineChoice (c.to.engine);
                engine->setModeIndex (c.to.mode);
            }
        });

        const auto old = render ({ .route = c.from, .amount = 0.8, .factor = c.factor, .linear = c.linear }, x,
                                 blockSize);
        const auto fresh = render ({ .route = c.to, .amount = 0.8, .factor = c.factor, .linear = c.linear },
                                   std::vector<float> (x.begin() + switchAt, x.end()), blockSize);
        const int fadeLength = engine->getFadeLength();
        ASSERT_EQ (fadeLength, 1440);
        const int preroll = c.linear ? 2 * std::max (engine->getLatencyMinimum(), engine->getLatencyLinear()) + 64 : 0;
        ASSERT_LT (switchAt + preroll + fadeLength, length);

        for (int i = 0; i < length; ++i)
        {
            float expected = old[static_cast<size_t> (i)];
            if (i >= switchAt)
            {
                const auto w = static_cast<float> (raisedCosine (i - switchAt - preroll, fadeLength));
                expected = w * fresh[static_cast<size_t> (i - switchAt)] + (1.0f - w) * expected;
            }
            ASSERT_NEAR (y[static_cast<size_t> (i)], expected, 1.0e-6f) << "sample " << i;
        }
        EXPECT_FALSE (engine->isFading());
    }
}

// Going back to the previous setting in the middle of a fade runs the fade backwards from the
// weight it had reached: no jump, and the old bank (never reset) is heard again in full.
TEST (BloomEngine, ReversalMidFadeContinuesFromTheCurrentWeight)
{
    const double rate = 48000.0;
    const int blockSize = 32, switchAt = 320, backAt = 320 + 512, length = 4800;
    const auto x = mixedTones (rate, length);
    const EngineSetup from { .route = colourRoutes[0], .amount = 1.0, .factor = 1 };
    const EngineSetup to { .route = colourRoutes[3], .amount = 1.0, .factor = 1 };

    auto engine = makeEngine (from);
    const auto y = run (*engine, x, blockSize,
                        [&] (int start)
                        {
        const auto& route = start >= switchAt && start < backAt ? to.route : from.route;
        engine->setEngineChoice (route.engine);
        engine->setModeIndex (route.mode);
    });

    const auto old = render (from, x, blockSize);
    const auto fresh = render (to, std::vector<float> (x.begin() + switchAt, x.end()), blockSize);
    const int fadeLength = engine->getFadeLength();
    const int reached = backAt - switchAt;
    for (int i = switchAt; i < length; ++i)
    {
        const auto ui = static_cast<size_t> (i);
        const float newer = fresh[ui - static_cast<size_t> (switchAt)];
        float expected;
        if (i < backAt)
        {
            const auto w = static_cast<float> (raisedCosine (i - switchAt, fadeLength));
            expected = w * newer + (1.0f - w) * old[ui];
        }
        else
        {
            const auto w = static_cast<float> (raisedCosine (fadeLength - reached + (i - backAt), fadeLength));
            expected = w * old[ui] + (1.0f - w) * newer;
        }
        ASSERT_NEAR (y[ui], expected, 1.0e-6f) << "sample " << i;
    }
    EXPECT_FALSE (engine->isFading());
    EXPECT_EQ (engine->getModeCode (engine->getActiveBank()), BloomRoute::ironAir);
}

// A second change during a fade waits for the running fade to end.
TEST (BloomEngine, SecondChangeWaitsForTheRunningFade)
{
    auto engine = makeEngine ({ .route = colourRoutes[0], .factor = 1 });
    std::vector<float> block (256, 0.1f);
    run (*engine, block);
    engine->setModeIndex (2);
    run (*engine, block);
    ASSERT_TRUE (engine->isFading());
    engine->setEngineChoice (1); // Satin Body: neither of the two banks in the fade
    run (*engine, std::vector<float> (1024, 0.1f), 256);
    EXPECT_TRUE (engine->isFading()); // 1280 of 1440 samples
    run (*engine, block);
    EXPECT_FALSE (engine->isFading());
    EXPECT_EQ (engine->getModeCode (engine->getActiveBank()), BloomRoute::ironBody);
    run (*engine, block);
    EXPECT_TRUE (engine->isFading());
    EXPECT_EQ (engine->getModeCode (1 - engine->getActiveBank()), BloomRoute::satinBody);
}

// Changing the factor during a fade ends it at once on the incoming bank.
TEST (BloomEngine, FactorChangeEndsAFadeOnTheIncomingBank)
{
    auto engine = makeEngine ({ .route = colourRoutes[0], .factor = 2 });
    run (*engine, std::vector<float> (256, 0.1f));
    engine->setModeIndex (2);
    run (*engine, std::vector<float> (256, 0.1f));
    ASSERT_TRUE (engine->isFading());
    const int incoming = 1 - engine->getActiveBank();
    engine->setOversamplingFactor (3);
    EXPECT_FALSE (engine->isFading());
    EXPECT_EQ (engine->getActiveBank(), incoming);
    EXPECT_EQ (engine->getModeCode (incoming), BloomRoute::ironBody);
    EXPECT_EQ (engine->getModeCode (1 - incoming), BloomRoute::none);
}

// The whole engine gives the same output whatever the block size, at a constant amount. JUCE's
// IIR oversampler snaps filter states below 1e-8 to zero at the end of each block, so minimum-phase
// routes agree to that level rather than bit for bit.
TEST (BloomEngine, OutputDoesNotDependOnTheBlockSize)
{
    const EngineSetup setups[] { { .route = colourRoutes[0], .amount = 0.7, .factor = 1 },
                                 { .route = colourRoutes[1], .amount = 0.7, .factor = 3 },
                                 { .route = colourRoutes[2], .amount = 0.7, .factor = 0 },
                                 { .route = colourRoutes[3], .amount = 0.7, .factor = 2, .linear = true },
                                 { .route = colourRoutes[1], .amount = 0.7, .factor = 1, .linear = true } };
    const auto x = mixedTones (48000.0, 2048);
    for (const auto& s : setups)
    {
        const auto reference = render (s, x, 512);
        const double tolerance = s.factor > 0 && ! s.linear ? 1.0e-6 : 0.0;
        for (int blockSize : { 1, 17, 64 })
        {
            const auto y = render (s, x, blockSize);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR (y[i], reference[i], tolerance)
                    << s.route.name << " factor " << s.factor << " block " << blockSize << " sample " << i;
        }
    }
}

// The colour targets, per engine, mode, amount and level, with a 1 kHz sine at 48 kHz (2x,
// minimum phase): no colour at amount 0, subtle at the default, clearly audible at full, growing
// with amount and level, and the 1 kHz level within 2 dB of Off.
TEST (BloomEngine, ColourTargets)
{
    const double rate = 48000.0;
    const int length = 24000, settle = 12000;
    const double amounts[] { 0.0, 0.3, 0.6, 1.0 };
    const double levels[] { -18.0, -12.0, -6.0 };

    for (const auto& route : colourRoutes)
    {
        double thd[4][3] {};
        for (int a = 0; a < 4; ++a)
            for (int l = 0; l < 3; ++l)
            {
                SCOPED_TRACE (testing::Message() << route.name << " amount " << amounts[a] << " level " << levels[l]);
                const auto x = testsignals::sine (1000.0, rate, length, testsignals::fromDb (levels[l]));
                const auto y = render ({ .route = route, .amount = amounts[a] }, x);
                const auto off = render ({ .route = allRoutes[0], .amount = amounts[a] }, x);
                const double fundamental = testsignals::amplitudeAt (y, 1000.0, rate, settle);
                const double levelChange = testsignals::toDb (fundamental
                                                              / testsignals::amplitudeAt (off, 1000.0, rate, settle));
                thd[a][l] = testsignals::thdDb (y, 1000.0, rate, settle);

                EXPECT_LT (std::abs (levelChange), amounts[a] == 0.0 ? 0.1 : 2.0);
                if (amounts[a] == 0.0)
                {
                    for (int h = 2; h <= 10; ++h)
                        EXPECT_LT (
                            testsignals::toDb (testsignals::amplitudeAt (y, 1000.0 * h, rate, settle) / fundamental),
                            -90.0)
                            << "harmonic " << h;
                }
                if (a > 0 && l > 0)
                {
                    EXPECT_GT (thd[a][l], thd[a][l - 1] + 3.0) << "grows with level";
                }
                if (a > 1)
                {
                    EXPECT_GT (thd[a][l], thd[a - 1][l] + 2.0) << "grows with amount";
                }
            }
        EXPECT_GT (thd[1][0], -70.0) << route.name << ": default amount at -18 dBFS is audible";
        EXPECT_LT (thd[1][0], -40.0) << route.name << ": default amount at -18 dBFS is subtle";
        EXPECT_GT (thd[3][2], -40.0) << route.name << ": full amount at -6 dBFS is clearly audible";
        EXPECT_LT (thd[3][2], -15.0) << route.name << ": full amount at -6 dBFS is not harsh";
    }
}

// Air leans brighter than Body and Body fuller than Air, in both engines (full amount, -6 dBFS).
TEST (BloomEngine, AirAndBodyDifferInTonalBalance)
{
    const double rate = 48000.0;
    auto tilt = [rate] (Route route)
    {
        auto gainAt = [&] (double frequency)
        {
            const auto y = render ({ .route = route, .amount = 1.0 }, testsignals::sine (frequency, rate, 24000, 0.5));
            return testsignals::toDb (testsignals::amplitudeAt (y, frequency, rate, 12000));
        };
        return gainAt (10000.0) - gainAt (100.0);
    };
    EXPECT_GT (tilt (colourRoutes[0]) - tilt (colourRoutes[1]), 1.0) << "Iron";
    EXPECT_GT (tilt (colourRoutes[2]) - tilt (colourRoutes[3]), 1.0) << "Satin";
}

// A -6 dBFS 12 kHz sine at 44.1 kHz and full amount: at 8x the aliased products stay at least
// 60 dB below the fundamental, and they fall as the factor rises.
TEST (BloomEngine, AliasingFallsWithTheFactor)
{
    const double rate = 44100.0, f = 12000.0;
    const auto x = testsignals::sine (f, rate, 22050, 0.5);
    for (const auto& route : colourRoutes)
        for (bool linear : { false, true })
        {
            double alias[4] {};
            for (int factor = 0; factor <= 3; ++factor)
            {
                const auto y = render (
                    { .route = route, .amount = 1.0, .factor = factor, .linear = linear, .rate = rate }, x);
                const double fundamental = testsignals::amplitudeAt (y, f, rate, 11025);
                double worst = 0.0;
                for (int h = 2; h <= 40; ++h)
                {
                    double folded = std::fmod (f * h, rate);
                    folded = folded > rate / 2 ? rate - folded : folded;
                    if (folded > 20.0 && std::abs (folded - f) > 20.0)
                        worst = std::max (worst, testsignals::amplitudeAt (y, folded, rate, 11025));
                }
                alias[factor] = testsignals::toDb (worst / fundamental);
            }
            SCOPED_TRACE (testing::Message() << route.name << " linear " << linear);
            EXPECT_LT (alias[3], -60.0);
            EXPECT_LT (alias[1], alias[0] - 20.0);
            for (int factor = 2; factor <= 3; ++factor)
                EXPECT_LT (alias[factor], std::max (alias[factor - 1], -100.0) + 1.0) << "factor index " << factor;
        }
}

// Every route at 44.1 and 192 kHz: silence stays silent; full-scale noise, a +12 dBFS tone near
// Nyquist and a DC step stay finite and bounded; a NaN does not silence what follows; and
// process() allocates nothing.
TEST (BloomEngine, RobustOnEveryRoute)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        juce::Random random (42);
        std::vector<float> noise (2048);
        for (auto& s : noise)
            s = random.nextFloat() * 2.0f - 1.0f;
        const auto loudTone = testsignals::sine (0.45 * rate, rate, 2048, 4.0);
        std::vector<float> step (2048, 0.0f);
        std::fill (step.begin() + 100, step.end(), 1.0f);
        auto poisoned = testsignals::sine (1000.0, rate, 512, 0.5);
        poisoned[100] = std::numeric_limits<float>::quiet_NaN();
        const auto after = testsignals::sine (1000.0, rate, 2048, 0.5);

        for (int factor = 0; factor <= 3; ++factor)
            for (bool linear : { false, true })
                for (const auto& route : allRoutes)
                {
                    SCOPED_TRACE (testing::Message()
                                  << route.name << " factor " << factor << " linear " << linear << " rate " << rate);
                    auto engine = makeEngine (
                        { .route = route, .amount = 1.0, .factor = factor, .linear = linear, .rate = rate });
                    std::vector<float> buffer (2048);
                    long allocations = 0;
                    auto process = [&] (const std::vector<float>& input)
                    {
                        std::copy (input.begin(), input.end(), buffer.begin());
                        testalloc::ScopedAllocationCounter counter;
                        for (size_t start = 0; start < input.size(); start += 512)
                        {
                            float* p[] = { buffer.data() + start };
                            engine->process (
                                juce::dsp::AudioBlock<float> (p, 1, std::min<size_t> (512, input.size() - start)));
                        }
                        allocations += counter.count();
                        return std::vector<float> (buffer.begin(), buffer.begin() + static_cast<long> (input.size()));
                    };

                    EXPECT_EQ (testsignals::peak (process (std::vector<float> (1024, 0.0f))), 0.0);
                    for (const std::vector<float>* signal :
                         std::initializer_list<const std::vector<float>*> { &noise, &loudTone, &step })
                    {
                        const auto y = process (*signal);
                        EXPECT_TRUE (testsignals::allFinite (y));
                        EXPECT_LT (testsignals::peak (y), 16.0);
                    }
                    EXPECT_TRUE (testsignals::allFinite (process (poisoned)));
                    const auto y = process (after);
                    EXPECT_TRUE (testsignals::allFinite (y));
                    EXPECT_GT (testsignals::peak (y, 1024), 0.2);
                    EXPECT_EQ (allocations, 0);
                }
    }
}

// The meter values: what the engine added, against the latency-aligned input; zero at amount 0
// and in Off.
TEST (BloomEngine, ValuesShowTheAddedColour)
{
    const auto x = testsignals::sine (1000.0, 48000.0, 512, 0.5);
    auto engine = makeEngine ({ .route = colourRoutes[1], .amount = 1.0, .factor = 0 });
    const auto y = run (*engine, x);
    ASSERT_EQ (engine->getValueCount(), 512);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_FLOAT_EQ (engine->getValues()[i], y[i] - x[i]);

    auto satin = makeEngine ({ .route = colourRoutes[2], .amount = 1.0, .factor = 2 });
    run (*satin, x);
    EXPECT_GT (testsignals::peak (std::vector<float> (satin->getValues(), satin->getValues() + 512)), 1.0e-3);

    auto quiet = makeEngine ({ .route = colourRoutes[2], .amount = 0.0001, .factor = 2 });
    run (*quiet, x);
    EXPECT_EQ (testsignals::peak (std::vector<float> (quiet->getValues(), quiet->getValues() + 512)), 0.0);
}

// With Satin each value is the mean of the kernel's values over the oversampled samples of its
// host sample, at every factor.
TEST (BloomEngine, SatinValuesAreTheKernelsValuesAveragedPerHostSample)
{
    const auto x = testsignals::sine (700.0, 48000.0, 300, 0.5);
    for (const int factor : { 0, 1, 2, 3 })
    {
        auto engine = makeEngine ({ .route = colourRoutes[2], .amount = 0.7, .factor = factor });
        run (*engine, x);

        const auto& satin = engine->getSatinState (0);
        const int perSample = 1 << factor;
        ASSERT_EQ (satin.getValueCount(), 300 * perSample);
        ASSERT_EQ (engine->getValueCount(), 300);
        for (int j = 0; j < 300; ++j)
        {
            float sum = 0.0f;
            for (int i = j * perSample; i < (j + 1) * perSample; ++i)
                sum += satin.getValues()[i];
            ASSERT_EQ (engine->getValues()[j], sum / static_cast<float> (perSample))
                << "factor " << factor << " sample " << j;
        }
    }
}

// A stereo block after a mono prepare processes the prepared channel only; a block longer than
// the prepared size is cut into chunks; an empty block is harmless; 1x has no IIR oversampler.
TEST (BloomEngine, OddBlocksAreHandledSafely)
{
    for (int factor : { 0, 1, 3 })
    {
        auto engine = makeEngine (
            { .route = colourRoutes[0], .amount = 1.0, .factor = factor, .maxBlock = 64, .channels = 1 });
        auto left = testsignals::sine (1000.0, 48000.0, 300, 0.5), right = left;
        const auto untouched = right;
        float* p[] = { left.data(), right.data() };
        engine->process (juce::dsp::AudioBlock<float> (p, 2, left.size()));
        EXPECT_EQ (right, untouched);
        EXPECT_TRUE (testsignals::allFinite (left));
        EXPECT_EQ (engine->getValueCount(), 300 - 4 * 64);
        engine->process (juce::dsp::AudioBlock<float> (p, 2, 0));
        engine->reset();
    }
}
