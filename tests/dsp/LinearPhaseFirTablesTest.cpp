#include <gtest/gtest.h>

#include "FilterResponse.h"
#include "dsp/bloom/oversampling/LinearPhaseFirTables.h"

#include <algorithm>
#include <array>

using filterresponse::compensatedSum;
using filterresponse::everySecond;
using filterresponse::levelRange;
using filterresponse::symmetricFirAmplitude;

namespace
{
// Symmetric, summing to 1 with each polyphase half summing to 0.5, to within `tolerance` of the
// exactly rounded sums.
void expectLinearPhaseStructure (std::span<const double> taps, double tolerance)
{
    for (std::size_t n = 0; n < taps.size(); ++n)
        ASSERT_EQ (taps[n], taps[taps.size() - 1 - n]) << "tap " << n;

    EXPECT_NEAR (compensatedSum (taps), 1.0, tolerance);
    EXPECT_NEAR (compensatedSum (everySecond (taps, 0)), 0.5, tolerance);
    EXPECT_NEAR (compensatedSum (everySecond (taps, 1)), 0.5, tolerance);
}
} // namespace

TEST (LinearPhaseFirTables, EveryStageIsSymmetricWithUnitSumAndHalfSumsOfOneHalf)
{
    // The designed stage 0 is exact; the published half-band taps of stage 1 sum to one unit in
    // the last place above 1 (their even half to 0.5 + 2^-53), and are kept as published.
    expectLinearPhaseStructure (linearphase::stageTaps (0), 0.0);
    expectLinearPhaseStructure (linearphase::stageTaps (1), 3.0e-16);
    expectLinearPhaseStructure (linearphase::stageTaps (2), 3.0e-16);

    EXPECT_EQ (linearphase::stageTaps (0).size(), 259u);
    EXPECT_EQ (linearphase::stageTaps (1).size(), 39u);
    EXPECT_EQ (linearphase::stageTaps (2).size(), 23u);
}

TEST (LinearPhaseFirTables, StageZeroKeepsItsTenFixedTapsAndHasNoZeroTap)
{
    const auto taps = linearphase::stage0Taps;
    EXPECT_EQ (taps[0], 1.4104297585023736e-06);
    EXPECT_EQ (taps[1], 8.566556450594047e-06);
    EXPECT_EQ (taps[2], 2.443886572737658e-05);
    EXPECT_EQ (taps[3], 4.052782958644388e-05);

    const std::array<double, 6> byDistance { 0.47266517797192537,  0.3170017888550765,    0.027077643587786953,
                                             -0.10236759103920755, -0.026600580108809127, 0.057537826149394775 };
    for (std::size_t d = 0; d < byDistance.size(); ++d)
        EXPECT_EQ (taps[129 + d], byDistance[d]) << "distance " << d;

    EXPECT_TRUE (std::none_of (taps.begin(), taps.end(), [] (double t) { return t == 0.0; }));
}

TEST (LinearPhaseFirTables, StageZeroIsFlatTo022AndAtLeast120DbDownFrom025)
{
    const auto response = [] (double f) { return symmetricFirAmplitude (linearphase::stage0Taps, f); };

    const auto passband = levelRange (response, 0.0, 0.22, 4001);
    EXPECT_GT (passband.minDb, -0.01);
    EXPECT_LT (passband.maxDb, 0.01);

    EXPECT_GE (filterresponse::toDb (response (0.23)), -0.3);
    EXPECT_LT (filterresponse::toDb (response (0.23)), 0.01);

    // The equiripple design reaches about 130 dB with the fixed taps held.
    EXPECT_LT (levelRange (response, 0.25, 0.5, 20001).maxDb, -120.0);
}

TEST (LinearPhaseFirTables, HalfBandStagesAreHalfAtQuarterRateAndMeetTheirStopbands)
{
    struct Case
    {
        int stage;
        double passEdge; // host 0.44 fs at the stage's output rate
        double maxRippleDb;
        double stopbandDb; // what the published taps achieve from 0.4
    };

    // Stage 1's taps reach about -162 dB from 0.4; stage 2's about -82 dB.
    for (const auto& c : { Case { 1, 0.11, 1.0e-6, -160.0 }, Case { 2, 0.055, 1.0e-6, -80.0 } })
    {
        SCOPED_TRACE (c.stage);
        const auto taps = linearphase::stageTaps (c.stage);
        const auto response = [&] (double f) { return symmetricFirAmplitude (taps, f); };

        EXPECT_NEAR (response (0.25), 0.5, 1.0e-15);

        const auto passband = levelRange (response, 0.0, c.passEdge, 2001);
        EXPECT_GT (passband.minDb, -c.maxRippleDb);
        EXPECT_LT (passband.maxDb, c.maxRippleDb);

        EXPECT_LT (levelRange (response, 0.4, 0.5, 4001).maxDb, c.stopbandDb);

        for (std::size_t n = 0; n < taps.size(); ++n)
        {
            const auto distance = static_cast<int> (n) - static_cast<int> (taps.size() / 2);
            if (distance != 0 && distance % 2 == 0)
            {
                EXPECT_EQ (taps[n], 0.0) << "tap " << n;
            }
        }
    }
}
