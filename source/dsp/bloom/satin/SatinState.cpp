/*
 * Runs one Satin enhancer bank over blocks of one or two channels, and keeps its design and
 * running state between calls. prepare fills the 57 coefficients in k and sizes the value buffer;
 * setRate derives the follower, peak and leak coefficients and clears the states. updateDesign and
 * design turn a mode and an amount into filter sections and branch weights, and rebuild the
 * filters that depend only on the mode when the mode changes. process chooses a lane type and an
 * Air or Body instance of run. That loop copies the states into locals, runs the per-sample graph,
 * records what the harmonic branches added into values, and writes the states back. process always
 * uses whatever design is current, so updateDesign should come first.
 */
#include "dsp/bloom/satin/SatinState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/MaskedConstants.h"
#include "dsp/bloom/satin/SatinCoefficients.h"
#include "dsp/lanes/KernelMath.h"

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
// The dynamic gain is recomputed once every 8 samples per lane; samples in between reuse the held
// value.
constexpr int dynamicGainInterval = 8;

// The difference branch's leak corner as an angular frequency, 2 pi 5 Hz (rad/s).
constexpr double differentiatorLeakOmega = 31.41592653589793;
static_assert (differentiatorLeakOmega == twoPi * 5.0);

// For example, 6 dB gives about 1.995 and -20 dB gives 0.1.
double dbToGain (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}

// Keeps a corner between 1 Hz and 0.49 of the rate, below Nyquist, so tan stays finite and
// positive; at 96 kHz, 60 kHz becomes 47040 Hz.
double clampFrequency (double frequency, double rate) noexcept
{
    return std::clamp (frequency, 1.0, 0.49 * rate);
}

// Bilinear-transform high- and low-pass sections (RBJ "Audio EQ Cookbook" forms, written with
// K = tan(pi f / r)).
Biquad<double> makeHighPass (double frequency, double q, double rate) noexcept
{
    const double K = std::tan (std::numbers::pi * clampFrequency (frequency, rate) / rate);
    // n divides through by a0, so the section's a0 is 1. At f = rate/4, K is 1.
    const double n = 1.0 / (1.0 + K / q + K * K);
    Biquad<double> s;
    s.b0 = n;
    s.b1 = -2.0 * n;
    s.b2 = n;
    s.a1 = 2.0 * n * (K * K - 1.0);
    s.a2 = n * (1.0 - K / q + K * K);
    return s;
}

// Using Kp = 1/K and multiplying through by K^2 gives the same coefficients as the usual K form.
// The frequency must already lie inside (0, rate/2), because a zero frequency makes Kp infinite.
Biquad<double> makeLowPassAt (double clampedFrequency, double q, double rate) noexcept
{
    const double Kp = 1.0 / std::tan (std::numbers::pi * clampedFrequency / rate);
    const double n = 1.0 / (1.0 + Kp / q + Kp * Kp);
    Biquad<double> s;
    s.b0 = n;
    s.b1 = 2.0 * n;
    s.b2 = n;
    s.a1 = 2.0 * n * (1.0 - Kp * Kp);
    s.a2 = n * (1.0 - Kp / q + Kp * Kp);
    return s;
}

Biquad<double> makeLowPass (double frequency, double q, double rate) noexcept
{
    return makeLowPassAt (clampFrequency (frequency, rate), q, rate);
}

Biquad<double> makeHighShelf (double frequency, double q, double gain, double rate) noexcept
{
    // JUCE's shelf takes a linear gain and returns unnormalised coefficients, which
    // fromUnnormalised divides by a0.
    return Biquad<double>::fromUnnormalised (
        juce::dsp::IIR::ArrayCoefficients<double>::makeHighShelf (rate, clampFrequency (frequency, rate), q, gain));
}

bool finite (std::initializer_list<const LanePair*> values) noexcept
{
    // True only when every listed pair is finite; an empty list gives true.
    return std::all_of (values.begin(), values.end(), [] (const LanePair* v) { return v->isFinite(); });
}

// std::max (a, b), NaN included: maxpd returns its second operand unless the first is greater.
template <typename V>
V largerOf (V a, V b) noexcept
{
    // A NaN peak in run therefore stays NaN, and the isFinite check at the next process call
    // clears it.
    return lanes::max (b, a);
}
} // namespace

SatinState::SatinState()
{
    // Derives the rate-dependent coefficients for the default 96 kHz and clears the states; k
    // stays all zero until prepare.
    setRate (rate);
}

void SatinState::prepare (int maxBlockSize)
{
    std::array<float, coefficientCount> plain {};
    unscrambleConstants (satinCoefficients::maskedValues.data(), maskSelectors::satinEngine, coefficientCount,
                         plain.data());
    // The float table is widened into the double array k.
    std::copy (plain.begin(), plain.end(), k.begin());

    // Room for 8 samples per host sample, with at least one entry: 512 gives 4096, and zero or a
    // negative size gives 1.
    values.assign (static_cast<size_t> (std::max (1, 8 * std::max (0, maxBlockSize))), 0.0f);
    valueCount = 0;
    // A mode of -1 forces the next updateDesign to rebuild every section from the new k.
    designedMode = -1;
}

void SatinState::setRate (double newRate) noexcept
{
    // A rate that is not positive falls back to 96000.
    rate = newRate > 0.0 ? newRate : 96000.0;
    // Every section depends on the rate, so the design is marked stale.
    designedMode = -1;
    envelopeCoefficient = 1.0 - std::exp (-1.0 / (0.1 * rate)); // 100 ms mean-square follower
    peakDecay = std::exp (-1.0 / (0.5 * rate));                 // 500 ms peak decay
    // At 96 kHz this is exp(-31.416/96000), about 0.99967 per sample.
    differentiatorLeak = std::exp (-differentiatorLeakOmega / rate);
    clear();
}

void SatinState::clear() noexcept
{
    // The default member values set dynamicGain to 1 and both countdowns to 0, so the first sample
    // after a clear computes a fresh gain.
    running = {};
}

bool SatinState::RunningState::isFinite() const noexcept
{
    // Covers every LanePair in RunningState; the integer countdowns are not checked.
    return finite ({ &highPass.s1, &highPass.s2, &shelf.s1, &shelf.s2, &lowPass1.s1, &lowPass1.s2, &lowPass2.s1,
                     &lowPass2.s2, &productLowPass.s1, &productLowPass.s2, &butterworthLowPass.s1,
                     &butterworthLowPass.s2, &envelope, &follower1State, &follower2State, &peak, &previousProduct,
                     &differentiator, &dynamicGain });
}

void SatinState::updateDesign (int modeCode, double amount) noexcept
{
    // The amount is compared after clamping, so 1.3 following 1.0 causes no redesign.
    const double a = std::clamp (amount, 0.0, 1.0);
    if (modeCode != designedMode || std::abs (a - designedAmount) >= 1.0e-7)
        design (modeCode, a);
}

void SatinState::design (int modeCode, double a) noexcept
{
    using enum satinCoefficients::Index;
    // The old mode is kept to decide whether the filters fixed by the mode need rebuilding. Any
    // mode code other than air or body records the mode and amount and changes nothing else.
    const int previousMode = designedMode;
    designedMode = modeCode;
    designedAmount = a;
    const bool modeChanged = previousMode != modeCode;

    if (modeCode == airMode)
    {
        outputScale = dbToGain (coefficient (airOutputScaleDb) + a * coefficient (airOutputScaleDbPerAmount));
        airDynamicWeight = a * coefficient (airDynamicBranchWeightPerAmount) + coefficient (airDynamicBranchWeight);
        // The high-pass Q grows with the cube of the amount: at a = 0.5 it adds 0.125 times the
        // cubed coefficient. Q and shelf gain depend on the amount, so both sections are rebuilt
        // on every design.
        designed.highPass = makeHighPass (
            coefficient (airHighPassFrequency),
            a * a * a * coefficient (airHighPassQPerAmountCubed) + coefficient (airHighPassQ), rate);
        designed.shelf = makeHighShelf (coefficient (airShelfFrequency), coefficient (airShelfQ),
                                        dbToGain (coefficient (airShelfGainDb)
                                                  + a * coefficient (airShelfGainDbPerAmount)
                                                  + a * a * coefficient (airShelfGainDbPerAmountSquared)),
                                        rate);
        // lowPass1 and the branch filters depend only on the mode and the rate. setRate resets
        // designedMode, so they are also rebuilt after a rate change.
        if (modeChanged)
        {
            designed.lowPass1 = makeLowPass (coefficient (airDynamicLowPassFrequency), coefficient (airDynamicLowPassQ),
                                             rate);
            designBranchFilters (satinCoefficients::airBranchFilters);
        }
        differenceWeight = dbToGain (coefficient (airDifferenceWeightDb)
                                     + a * coefficient (airDifferenceWeightDbPerAmount)
                                     + a * a * coefficient (airDifferenceWeightDbPerAmountSquared)
                                     + a * a * a * coefficient (airDifferenceWeightDbPerAmountCubed));
        cubicWeight = dbToGain (coefficient (airCubicWeightDb) + a * coefficient (airCubicWeightDbPerAmount)
                                + a * a * coefficient (airCubicWeightDbPerAmountSquared));
    }
    else if (modeCode == bodyMode)
    {
        outputScale = dbToGain (coefficient (bodyOutputScaleDb));
        // This blend has no constant term, so at amount 0 bodyWeight is 0 and Body's main path is
        // the high-passed signal alone.
        bodyWeight = a * coefficient (bodyWeightPerAmount) + a * a * coefficient (bodyWeightPerAmountSquared)
                     + a * a * a * coefficient (bodyWeightPerAmountCubed);
        bodyDynamicWeight = a * coefficient (bodyDynamicBranchWeightPerAmount) + coefficient (bodyDynamicBranchWeight)
                            + a * a * coefficient (bodyDynamicBranchWeightPerAmountSquared);
        // All three Body filters are fixed by the mode, so only the weights are recomputed when
        // the amount alone moves.
        if (modeChanged)
        {
            designed.highPass = makeHighPass (coefficient (bodyHighPassFrequency), coefficient (bodyHighPassQ), rate);
            designed.lowPass1 = makeLowPass (coefficient (bodyLowPassFrequency), coefficient (bodyLowPassQ), rate);
            designed.lowPass2 = makeLowPass (coefficient (bodyDynamicLowPassFrequency),
                                             coefficient (bodyDynamicLowPassQ), rate);
            designBranchFilters (satinCoefficients::bodyBranchFilters);
        }
        differenceWeight = dbToGain (coefficient (bodyDifferenceWeightDb)
                                     + a * coefficient (bodyDifferenceWeightDbPerAmount)
                                     + a * a * coefficient (bodyDifferenceWeightDbPerAmountSquared)
                                     + a * a * a * coefficient (bodyDifferenceWeightDbPerAmountCubed));
        cubicWeight = dbToGain (coefficient (bodyCubicWeightDb) + a * coefficient (bodyCubicWeightDbPerAmount)
                                + a * a * coefficient (bodyCubicWeightDbPerAmountSquared));
    }
}

// first is the index where a mode's block of branch coefficients starts in k; the BranchFilter
// values are offsets into it.
void SatinState::designBranchFilters (int first) noexcept
{
    using enum satinCoefficients::BranchFilter;
    // One-pole coefficient 1 - exp(-2 pi f / rate): f = rate / (2 pi) gives 1 - 1/e, about 0.632.
    follower1 = 1.0 - std::exp (-twoPi * coefficient (first + firstFollowerFrequency) / rate);
    follower2 = 1.0 - std::exp (-twoPi * coefficient (first + secondFollowerFrequency) / rate);
    designed.productLowPass = makeLowPassAt (std::min (coefficient (first + productLowPassFrequency), 0.49 * rate),
                                             coefficient (first + productLowPassQ), rate);
    designed.butterworthLowPass = makeLowPassAt (std::min (coefficient (first + cubicLowPassFrequency), 0.49 * rate),
                                                 std::numbers::sqrt2 / 2.0, rate);
    cubicExponent = coefficient (first + cubicNormalisationExponent);
    // The floor is squared because run adds it to the squared peak.
    cubicFloor = coefficient (first + cubicNormalisationFloor) * coefficient (first + cubicNormalisationFloor);
}

void SatinState::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = static_cast<int> (block.getNumSamples());
    // m caps value writes at the buffer size. With 4096 entries and n = 5000, all 5000 samples are
    // processed, but only the first 4096 are recorded.
    const int m = std::min (static_cast<int> (values.size()), n);
    valueCount = std::max (0, m);
    // The values are cleared and counted before the early return, so a block with no channels
    // reports zeros.
    std::fill (values.begin(), values.begin() + valueCount, 0.0f);

    const int c = static_cast<int> (std::min<size_t> (block.getNumChannels(), 2));
    if (c == 0 || n == 0)
        return;

    // A state poisoned by a non-finite sample would keep the output NaN (or silent) for good: start
    // again from silence at the next block.
    if (! running.isFinite())
        clear();

    // For a mono block both entries point to channel 0.
    float* samples[2] = { block.getChannelPointer (0), block.getChannelPointer (static_cast<size_t> (c - 1)) };
    // 0.5 for stereo and 1 for mono, so a recorded value is the mean over the channels.
    const float channelShare = 1.0f / static_cast<float> (c);
    // Any mode other than airMode, including an undesigned -1, runs the Body path.
    const bool air = designedMode == airMode;
    if (c == 2)
        air ? run<BothLanes, true> (samples, n, m, channelShare) : run<BothLanes, false> (samples, n, m, channelShare);
    else
        air ? run<MonoLane, true> (samples, n, m, channelShare) : run<MonoLane, false> (samples, n, m, channelShare);
}

template <typename L, bool Air>
void SatinState::run (float* const* samples, int n, int m, float channelShare) noexcept
{
    using V = typename L::V;
    auto& r = running;

    // Working in logs, (0.5 ln env - ln k0) k1 equals k1 ln(rms/k0), and its exp is (rms/k0)^k1.
    // When rms equals k0 the level is 0 and the gain is 1/(1+1) = 0.5.
    const V logHalfGainLevel (std::log (coefficient (satinCoefficients::rmsAtHalfGain)));
    const V slopeExponent (coefficient (satinCoefficients::dynamicGainExponent));
    const V dynamicWeight (Air ? airDynamicWeight : bodyDynamicWeight);
    const V envelopeCoef (envelopeCoefficient), decay (peakDecay), leak (differentiatorLeak);
    const V followerCoef1 (follower1), followerCoef2 (follower2), floor (cubicFloor), exponent (cubicExponent);
    const V differenceGain (differenceWeight), cubicGain (cubicWeight), scale (outputScale), blend (bodyWeight);
    const V share (static_cast<double> (channelShare));
    // The usual exponent 1/2 makes the cubic normalisation z^-1/2: one square root and a division,
    // exact to a rounding or two, instead of exp and log.
    const bool inverseSquareRoot = cubicExponent == 0.5;

    const Biquad<V> highPass (designed.highPass), shelf (designed.shelf), lowPass1 (designed.lowPass1),
        lowPass2 (designed.lowPass2), productLowPass (designed.productLowPass),
        butterworth (designed.butterworthLowPass);
    // Sections and states are held in locals for the whole block and stored back after the loop.
    V hp1 = r.highPass.s1.get<L>(), hp2 = r.highPass.s2.get<L>();
    V sh1 = r.shelf.s1.get<L>(), sh2 = r.shelf.s2.get<L>();
    V lp11 = r.lowPass1.s1.get<L>(), lp12 = r.lowPass1.s2.get<L>();
    V lp21 = r.lowPass2.s1.get<L>(), lp22 = r.lowPass2.s2.get<L>();
    V pl1 = r.productLowPass.s1.get<L>(), pl2 = r.productLowPass.s2.get<L>();
    V bw1 = r.butterworthLowPass.s1.get<L>(), bw2 = r.butterworthLowPass.s2.get<L>();
    V envelope = r.envelope.get<L>(), follower1State = r.follower1State.get<L>(),
      follower2State = r.follower2State.get<L>();
    V peak = r.peak.get<L>(), previousProduct = r.previousProduct.get<L>(), differentiator = r.differentiator.get<L>();
    V dynamicGain = r.dynamicGain.get<L>();
    int countdown0 = r.countdown[0], countdown1 = r.countdown[1];

    for (int i = 0; i < n; ++i)
    {
        const V x = L::loadInput (samples, static_cast<std::size_t> (i));

        envelope = envelope + (x * x - envelope) * envelopeCoef;

        // 1 / (1 + (rms / k0)^k1), with rms = sqrt(envelope), every 8 samples per channel.
        --countdown0;
        if constexpr (L::count == 2)
            --countdown1;
        // Only a mono run stores countdown[0], so the two counters can be out of step in a later
        // stereo block. Each lane then takes the new gain only when its own counter has expired.
        if (countdown0 < 1 || (L::count == 2 && countdown1 < 1))
        {
            // The 1e-30 keeps the log finite when the envelope is silent.
            const V level = (V (0.5) * kernelmath::log (envelope + V (1.0e-30)) - logHalfGainLevel) * slopeExponent;
            const V gain = V (1.0) / (V (1.0) + kernelmath::exp (level));
            if constexpr (L::count == 2)
            {
                dynamicGain = V (countdown0 < 1 ? gain.lane0() : dynamicGain.lane0(),
                                 countdown1 < 1 ? gain.lane1() : dynamicGain.lane1());
                countdown1 = countdown1 < 1 ? dynamicGainInterval : countdown1;
            }
            else
            {
                dynamicGain = gain;
            }
            countdown0 = countdown0 < 1 ? dynamicGainInterval : countdown0;
        }

        const V u = highPass.step (x, hp1, hp2);
        V F, Y;
        if constexpr (Air)
        {
            F = shelf.step (u, sh1, sh2);
            Y = dynamicGain * dynamicWeight * lowPass1.step (F, lp11, lp12);
        }
        else
        {
            // Body blends the high-passed signal with its own low-pass, and its dynamic branch
            // low-passes u. Air's dynamic branch instead low-passes the shelved signal.
            F = u + blend * lowPass1.step (u, lp11, lp12);
            Y = dynamicGain * dynamicWeight * lowPass2.step (u, lp21, lp22);
        }

        // The followers and both branch filters take the raw input x, not the high-passed path.
        follower1State = follower1State + (x - follower1State) * followerCoef1;
        follower2State = follower2State + (x - follower2State) * followerCoef2;
        const V S = productLowPass.step (x, pl1, pl2);
        const V M = butterworth.step (x, bw1, bw2);

        // Difference branch: the product of two low-passed copies, differentiated with a 5 Hz leak.
        const V p = follower1State * S;
        // A leaky difference: a constant product adds nothing new, and what is held decays by leak
        // each sample.
        differentiator = leak * differentiator + (p - previousProduct);
        previousProduct = p;

        // Cubic branch: J^2 M / (P^2 + floor)^exponent, P a decaying peak of the two copies.
        const V J = follower2State;
        // The peak decays by peakDecay each sample and jumps up to the larger of |J| and |M|.
        peak = largerOf (peak * decay, largerOf (lanes::abs (J), lanes::abs (M)));
        const V z = peak * peak + floor;
        // With exponent 0.5 and a small floor this is about 1/peak. For J = M = peak = 0.5, C is
        // about 0.125 / 0.5 = 0.25, so the term grows like the square of the level, not the cube.
        const V normalisation = inverseSquareRoot ? V (1.0) / lanes::sqrt (z)
                                                  : kernelmath::exp (-exponent * kernelmath::log (z));
        const V C = normalisation * J * J * M;

        if (i < m)
        {
            // The branch sum is rounded to float, scaled by the channel share, rounded again, and
            // the lanes are then added in float.
            const V added = lanes::roundToFloat (lanes::roundToFloat (C * cubicGain + differentiator * differenceGain)
                                                 * share);
            float value = 0.0f;
            if constexpr (L::count == 2)
            {
                value += static_cast<float> (added.lane0());
                value += static_cast<float> (added.lane1());
            }
            else
            {
                value += static_cast<float> (added);
            }
            values[static_cast<size_t> (i)] = value;
        }

        // outputScale applies only to the main and dynamic paths; the harmonic branches are added
        // unscaled.
        L::storeOutput (samples, static_cast<std::size_t> (i),
                        differentiator * differenceGain + (Y + F) * scale + C * cubicGain);
    }

    r.highPass.s1.set<L> (hp1);
    r.highPass.s2.set<L> (hp2);
    r.shelf.s1.set<L> (sh1);
    r.shelf.s2.set<L> (sh2);
    r.lowPass1.s1.set<L> (lp11);
    r.lowPass1.s2.set<L> (lp12);
    r.lowPass2.s1.set<L> (lp21);
    r.lowPass2.s2.set<L> (lp22);
    r.productLowPass.s1.set<L> (pl1);
    r.productLowPass.s2.set<L> (pl2);
    r.butterworthLowPass.s1.set<L> (bw1);
    r.butterworthLowPass.s2.set<L> (bw2);
    r.envelope.set<L> (envelope);
    r.follower1State.set<L> (follower1State);
    r.follower2State.set<L> (follower2State);
    r.peak.set<L> (peak);
    r.previousProduct.set<L> (previousProduct);
    r.differentiator.set<L> (differentiator);
    r.dynamicGain.set<L> (dynamicGain);
    r.countdown[0] = countdown0;
    // Lane 1's counter is written back only by a stereo run.
    if constexpr (L::count == 2)
        r.countdown[1] = countdown1;
}
