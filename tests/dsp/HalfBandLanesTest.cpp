/*
 * One HalfBandLanes or LaneDelay object and one per-channel reference pair run through the whole
 * passes table in order, so each pass starts from the history the earlier ones left. The Noise
 * stream is shared across passes and the check reads it in a fixed order, so every run repeats
 * exactly. Each pass advances a reference only for the channels it covers. Later stereo passes
 * therefore also check that channel 1 stood still during the mono ones. The reset test fills the
 * history with ones, resets it, then needs silence to give exactly zero.
 */
#include <gtest/gtest.h>

#include "dsp/bloom/oversampling/HalfBandFir.h"
#include "dsp/lanes/HalfBandLanes.h"
#include "dsp/lanes/IntegerDelayLine.h"
#include "dsp/lanes/LaneHistory.h"

#include <array>
#include <cstdint>
#include <vector>

// The chunked lane filters and delays must give, bit for bit, what the sample-by-sample
// HalfBandFir and IntegerDelayLine give for each channel, whatever the pass lengths, and a mono
// pass must leave channel 1's history alone.
namespace
{
// Full-precision values in [-1, 1): any change in the order of a sum shows in the last bits.
struct Noise
{
    // Fixed seed, so every run draws the same values and a failure repeats.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    double next()
    {
        // Linear congruential step; the unsigned arithmetic wraps modulo 2^64, which the step
        // relies on.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeping the top 53 bits gives an integer a double holds exactly, so only the scaling
        // rounds.
        return static_cast<double> (state >> 11) / 4503599627370496.0 - 1.0;
    }
};

// The lane index is ignored here, so the same checks read a mono value and one lane of a
// DoublePair alike.
double laneOf (double v, int)
{
    return v;
}
double laneOf (DoublePair v, int lane)
{
    return lane == 0 ? v.lane0() : v.lane1();
}

template <typename L>
typename L::V nextValue (Noise& noise)
{
    if constexpr (L::count == 2)
    {
        // Left is drawn into its own variable first because the evaluation order of two calls in
        // one constructor argument list is unspecified.
        const double left = noise.next();
        return DoublePair (left, noise.next());
    }
    else
    {
        return noise.next();
    }
}

struct Pass
{
    int length;
    bool stereo;
    bool sampleBySample; // the per-sample calls instead of the chunk calls
};

// Passes of several lengths, mono and stereo mixed, both ways of calling.
constexpr Pass passes[] { { 1, true, false },  { 7, false, false }, { 64, true, false },
                          { 13, true, true },  { 64, false, true }, { 5, true, false },
                          { 3, false, false }, { 64, true, false }, { 29, true, true } };

template <typename L, typename Lanes>
void checkHalfBandPass (Lanes& lanes, std::array<HalfBandFir, 2>& reference, Noise& noise, const Pass& pass)
{
    using V = typename L::V;
    const auto n = static_cast<std::size_t> (pass.length);
    // Upsampling turns n inputs into 2n outputs, and downsampling turns 2n inputs into n outputs.
    std::vector<V> upIn (n), upOut (2 * n), downIn (2 * n), downOut (n);
    for (auto& v : upIn)
        v = nextValue<L> (noise);
    for (auto& v : downIn)
        v = nextValue<L> (noise);

    if (pass.sampleBySample)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto at = static_cast<std::ptrdiff_t> (i);
            // Per-sample calls take the index within the pass; the down side gets inputs 2i and
            // 2i+1 before output i is read.
            lanes.template putUpInput<L> (at, upIn[i]);
            lanes.template upOutput<L> (at, upOut.data() + 2 * i);
            lanes.template putDownInput<L> (2 * at, downIn[2 * i]);
            lanes.template putDownInput<L> (2 * at + 1, downIn[2 * i + 1]);
            downOut[i] = lanes.template downOutput<L> (at);
        }
        // The per-sample path ends the pass with its length n, and the next pass, chunked or not,
        // must carry on from that history.
        lanes.template endUpPass<L> (n);
        lanes.template endDownPass<L> (n);
    }
    else
    {
        lanes.template upChunk<L> (upIn.data(), upOut.data(), n);
        lanes.template downChunk<L> (downIn.data(), downOut.data(), n);
    }

    // Only L::count channels are checked, so a mono pass advances reference[0] alone and leaves
    // reference[1] where channel 1 of the lanes should also be.
    for (int c = 0; c < L::count; ++c)
        for (std::size_t i = 0; i < n; ++i)
        {
            auto& fir = reference[static_cast<std::size_t> (c)];
            // The reference keeps its own state per channel: processUp yields the two output
            // samples for one input, and processDown takes the input pair.
            const auto expectedUp = fir.processUp (laneOf (upIn[i], c));
            const double expectedDown = fir.processDown (laneOf (downIn[2 * i], c), laneOf (downIn[2 * i + 1], c));
            ASSERT_EQ (laneOf (upOut[2 * i], c), expectedUp[0]) << "channel " << c << " sample " << i;
            ASSERT_EQ (laneOf (upOut[2 * i + 1], c), expectedUp[1]) << "channel " << c << " sample " << i;
            ASSERT_EQ (laneOf (downOut[i], c), expectedDown) << "channel " << c << " sample " << i;
        }
}

template <int OddTaps, int HalfLength>
void checkHalfBandLanes (int taps, double beta)
{
    std::array<HalfBandFir, 2> reference;
    designKaiserFir (reference[0], taps, beta);
    designKaiserFir (reference[1], taps, beta);
    // 64 is the longest pass in the table, so every pass fits in one call.
    HalfBandLanes<OddTaps, HalfLength, 64> lanes;
    // Both references come from the same design, so the taps of reference[0] serve both channels.
    lanes.setTaps (reference[0]);

    Noise noise;
    for (const auto& pass : passes)
    {
        SCOPED_TRACE (::testing::Message()
                      << taps << " taps, pass of " << pass.length << (pass.stereo ? " stereo" : " mono"));
        if (pass.stereo)
            checkHalfBandPass<BothLanes> (lanes, reference, noise, pass);
        else
            checkHalfBandPass<MonoLane> (lanes, reference, noise, pass);
    }
}

template <typename L, typename Delay>
void checkDelayPass (Delay& delay, std::array<IntegerDelayLine, 2>& reference, Noise& noise, const Pass& pass)
{
    using V = typename L::V;
    const auto n = static_cast<std::size_t> (pass.length);
    std::vector<V> in (n), out (n);
    for (auto& v : in)
        v = nextValue<L> (noise);

    if (pass.sampleBySample)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = delay.template step<L> (static_cast<std::ptrdiff_t> (i), in[i]);
        delay.template endPass<L> (n);
    }
    else
    {
        delay.template process<L> (in.data(), out.data(), n);
    }

    for (int c = 0; c < L::count; ++c)
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ (laneOf (out[i], c), reference[static_cast<std::size_t> (c)].processSample (laneOf (in[i], c)))
                << "channel " << c << " sample " << i;
}

template <int Delay>
void checkLaneDelay()
{
    std::array<IntegerDelayLine, 2> reference;
    reference[0].setDelay (Delay);
    reference[1].setDelay (Delay);
    LaneDelay<Delay, 64> delay;
    Noise noise;
    for (const auto& pass : passes)
    {
        SCOPED_TRACE (::testing::Message()
                      << "delay " << Delay << ", pass of " << pass.length << (pass.stereo ? " stereo" : " mono"));
        if (pass.stereo)
            checkDelayPass<BothLanes> (delay, reference, noise, pass);
        else
            checkDelayPass<MonoLane> (delay, reference, noise, pass);
    }
}
} // namespace

TEST (HalfBandLanes, ChunkAndSamplePassesMatchTheSampleBySampleFilterBitForBit)
{
    // The template arguments follow the tap count as (taps+1)/2 and (taps-1)/2; for example, 31
    // taps give 16 and 15.
    checkHalfBandLanes<16, 15> (31, 10.0);
    checkHalfBandLanes<14, 13> (27, 9.75);
    checkHalfBandLanes<8, 7> (15, 8.25);
}

TEST (HalfBandLanes, ResetClearsBothHistories)
{
    HalfBandFir design;
    designKaiserFir (design, 15, 8.25);
    HalfBandLanes<8, 7, 64> lanes;
    lanes.setTaps (design);

    std::vector<double> ones (64, 1.0), up (128), down (64);
    // A constant input of ones leaves nonzero history in both the up and the down filter before
    // the reset.
    lanes.upChunk<MonoLane> (ones.data(), up.data(), 64);
    lanes.downChunk<MonoLane> (up.data(), down.data(), 64);
    lanes.reset();

    // The 128 zeros serve as the 64 up inputs and as all 128 down inputs.
    const std::vector<double> silence (128, 0.0);
    lanes.upChunk<MonoLane> (silence.data(), up.data(), 64);
    lanes.downChunk<MonoLane> (silence.data(), down.data(), 64);
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ (down[i], 0.0) << i;
    // All 128 upsampled outputs are checked, not just the 64 that fed the down filter.
    for (double v : up)
        ASSERT_EQ (v, 0.0);
}

TEST (LaneDelay, PassesDelayEachChannelAsTheSampleDelayLine)
{
    // Each delay is a separate instantiation, because LaneDelay takes its delay as a template
    // argument.
    checkLaneDelay<2>();
    checkLaneDelay<14>();
    checkLaneDelay<22>();
}
