#include "dsp/compressor/ChannelCompressor.h"

#include <algorithm>
#include <cmath>

#include "dsp/lanes/FloatPair.h"

namespace
{
constexpr float silenceDb = -120.0f;
constexpr float fullReductionDb = 100.0f;

// Detector input beyond +120 dBFS is limited, so squares and filter states stay finite.
constexpr float largestDetectorInput = 1.0e6f;

// One-pole coefficient for a time constant in ms at `rate`; 0 (no smoothing) when either is not
// positive, so a missing rate never yields a coefficient above 1.
float onePoleCoef (float timeMs, float rate) noexcept
{
    const float samples = timeMs * 0.001f * rate;
    return samples > 0.0f ? std::exp (-1.0f / samples) : 0.0f;
}

bool allFinite (std::initializer_list<double> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}
} // namespace

void ChannelCompressor::prepare (double newSampleRate) noexcept
{
    std::array<float, compressorConstants::plainValues.size()> constants {};
    unscrambleConstants (compressorConstants::maskedValues.data(), maskSelectors::compressor,
                         static_cast<int> (constants.size()), constants.data());

    kneeWidthDb = constants[compressorConstants::kneeWidthIndex];
    halfKneeDb = 0.5f * kneeWidthDb;
    attackMs = constants[compressorConstants::attackIndex];

    sampleRate = newSampleRate;
    const auto rate = static_cast<float> (sampleRate);
    rmsCoef = onePoleCoef (constants[compressorConstants::rmsTimeIndex], rate);
    avgGrCoef = onePoleCoef (250.0f, rate);

    for (int c = 0; c < 2; ++c)
        clearChannelState (c);
    grMeter = grMeterLeft = grMeterRight = 0.0f;
}

void ChannelCompressor::setVariation (float newThresholdOffsetDb, float newTimeScale) noexcept
{
    thresholdOffsetDb = std::isfinite (newThresholdOffsetDb) ? newThresholdOffsetDb : 0.0f;
    timeScale = std::isfinite (newTimeScale) ? std::clamp (newTimeScale, 0.9f, 1.1f) : 1.0f;
    updateTimeConstants();
}

void ChannelCompressor::setParameters (const CompressorSettings& settings) noexcept
{
    const auto rate = static_cast<float> (sampleRate);

    detectPeak = settings.peakDetector;
    feedback = settings.feedback;
    autoRelease = settings.releaseMs >= autoReleaseFromMs;
    thresholdDb = settings.thresholdDb;
    slope = 0.5f;
    makeupGain = settings.makeupDb <= -100.0f ? 0.0f : std::pow (10.0f, settings.makeupDb * 0.05f);
    link = settings.link;
    attackCoef = onePoleCoef (attackMs, rate);
    releaseMs = settings.releaseMs;
    updateTimeConstants();

    // Detector high-pass: a trapezoidal (TPT) state-variable filter, Q = 1/sqrt(2)
    // (A. Simper, "Linear trapezoidal integrated SVF", Cytomic, 2013).
    scHpfFreq = std::min (settings.sideChainHpfHz, 0.49f * rate);
    scHpfOn = scHpfFreq > sideChainHpfOffAtOrBelowHz && sampleRate > 0.0;
    const double g = sampleRate > 0.0 ? std::tan (
                         juce::MathConstants<double>::pi
                         * std::min (std::max (1.0, static_cast<double> (scHpfFreq)), 0.45 * sampleRate) / sampleRate)
                                      : 0.0;
    scK = juce::MathConstants<double>::sqrt2;
    scA1 = 1.0 / (1.0 + g * (g + scK));
    scA2 = g * scA1;
    scA3 = g * scA2;
    if (! allFinite ({ scA1, scA2, scA3 }))
    {
        scHpfOn = false;
        scA1 = 1.0;
        scA2 = scA3 = 0.0;
    }
}

void ChannelCompressor::updateTimeConstants() noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    const float t = timeScale;
    const float b = std::max (t * releaseMs, 1.0f);
    releaseFastCoef = onePoleCoef (b, rate);
    releaseSlowCoef = onePoleCoef (4.0f * b, rate);
    autoFastCoef = onePoleCoef (std::max (80.0f * t, 1.0f), rate);
    autoSlowCoef = onePoleCoef (std::max (800.0f * t, 1.0f), rate);
}

namespace
{
// Everything the sample loop reads from the settings, taken once per block and spread over the
// lanes, so the loop neither reloads members (the audio stores could alias them) nor rebuilds
// vectors.
struct LaneCoefficients
{
    DoublePair scA1, scA2, scA3, scK;
    bool scHpfOn, detectPeak, link;
    FloatPair rmsCoef, rmsGain, avgGrCoef, avgGrGain, attackGain;
    FloatPair fastCoef, fastGain, slowCoef, slowGain;
    FloatPair threshold, halfKnee, minusHalfKnee, slope, twiceKnee, makeup;

    LaneCoefficients (const ChannelCompressor& c, bool automatic) noexcept
        : scA1 (c.scA1),
          scA2 (c.scA2),
          scA3 (c.scA3),
          scK (c.scK),
          scHpfOn (c.scHpfOn),
          detectPeak (c.detectPeak),
          link (c.link),
          rmsCoef (c.rmsCoef),
          rmsGain (1.0f - c.rmsCoef),
          avgGrCoef (c.avgGrCoef),
          avgGrGain (1.0f - c.avgGrCoef),
          attackGain (1.0f - c.attackCoef),
          fastCoef (automatic ? c.autoFastCoef : c.releaseFastCoef),
          fastGain (1.0f - fastCoef.lane0()),
          slowCoef (automatic ? c.autoSlowCoef : c.releaseSlowCoef),
          slowGain (1.0f - slowCoef.lane0()),
          threshold (c.thresholdDb + c.thresholdOffsetDb),
          halfKnee (c.halfKneeDb),
          minusHalfKnee (-c.halfKneeDb),
          slope (c.slope),
          twiceKnee (2.0f * c.kneeWidthDb),
          makeup (c.makeupGain)
    {
    }
};

// The running state of both channels, one per lane, held in locals for a block and written back
// at its end. A mono block runs its channel in both lanes, so the lanes agree and only lane 0 is
// written back.
struct LaneState
{
    FloatPair envelope, fastEnv, slowEnv, meanSquare, feedbackKey, avgGr, lastGr;
    DoublePair s1, s2;

    LaneState (const ChannelCompressor& c, size_t lane1) noexcept
        : envelope (c.envelope[0], c.envelope[lane1]),
          fastEnv (c.fastEnv[0], c.fastEnv[lane1]),
          slowEnv (c.slowEnv[0], c.slowEnv[lane1]),
          meanSquare (c.meanSquare[0], c.meanSquare[lane1]),
          feedbackKey (c.feedbackKey[0], c.feedbackKey[lane1]),
          avgGr (c.avgGr[0], c.avgGr[lane1]),
          lastGr (c.lastGr[0], c.lastGr[lane1]),
          s1 (c.scS1[0], c.scS1[lane1]),
          s2 (c.scS2[0], c.scS2[lane1])
    {
    }

    void storeTo (ChannelCompressor& c, int numChannels) const noexcept
    {
        storeLanes (envelope, c.envelope, numChannels);
        storeLanes (fastEnv, c.fastEnv, numChannels);
        storeLanes (slowEnv, c.slowEnv, numChannels);
        storeLanes (meanSquare, c.meanSquare, numChannels);
        storeLanes (feedbackKey, c.feedbackKey, numChannels);
        storeLanes (avgGr, c.avgGr, numChannels);
        storeLanes (lastGr, c.lastGr, numChannels);
        c.scS1[0] = s1.lane0();
        c.scS2[0] = s2.lane0();
        if (numChannels > 1)
        {
            c.scS1[1] = s1.lane1();
            c.scS2[1] = s2.lane1();
        }
    }

    static void storeLanes (FloatPair value, std::array<float, 2>& member, int numChannels) noexcept
    {
        member[0] = value.lane0();
        if (numChannels > 1)
            member[1] = value.lane1();
    }
};

// The detector: input guard, side-chain filter, RMS or peak level, per lane.
MIROVEL_ALWAYS_INLINE FloatPair detectorLevel (const LaneCoefficients& k, LaneState& ch, FloatPair input) noexcept
{
    using namespace floatlanes;
    // Non-finite input counts as silence; the rest is limited so squares and states stay finite.
    // (The limit maps a NaN to a bound, and the mask then clears it.)
    const FloatPair limited = min (max (input, FloatPair (-largestDetectorInput)), FloatPair (largestDetectorInput));
    FloatPair x = keepWhere (isFinite (input), limited);

    // The filter always runs, so switching the high-pass on starts from a settled state.
    const DoublePair v0 = x.widened();
    const DoublePair d = v0 - ch.s2;
    const DoublePair bp = k.scA1 * ch.s1 + k.scA2 * d;
    const DoublePair lp = ch.s2 + k.scA2 * ch.s1 + k.scA3 * d;
    ch.s1 = DoublePair (2.0) * bp - ch.s1;
    ch.s2 = DoublePair (2.0) * lp - ch.s2;
    if (k.scHpfOn)
        x = FloatPair::narrowed (v0 - k.scK * bp - lp);

    ch.meanSquare = k.rmsCoef * ch.meanSquare + k.rmsGain * x * x;
    return k.detectPeak ? abs (x) : sqrt (ch.meanSquare);
}

// The averaged reduction follows the reduction applied at the previous sample.
MIROVEL_ALWAYS_INLINE void followAverageReduction (const LaneCoefficients& k, LaneState& ch) noexcept
{
    ch.avgGr = k.avgGrCoef * ch.avgGr + k.avgGrGain * ch.lastGr;
}

// `Automatic` is the automatic release, fixed for the block: under the manual release the
// envelope does not wait for the averaged reduction.
template <bool Automatic>
MIROVEL_ALWAYS_INLINE void followEnvelope (const LaneCoefficients& k, LaneState& ch, FloatPair level) noexcept
{
    using namespace floatlanes;

    // Attack from the envelope itself: during a release fastEnv lies below the envelope, and
    // starting from it would let a louder sample lower the envelope. env + (1 - a)(level - env)
    // never falls below env in floating point.
    const FloatPairMask attack = lessThan (ch.envelope, level);
    const FloatPair attacked = ch.envelope + k.attackGain * (level - ch.envelope);

    const FloatPair releasedFast = k.fastCoef * ch.fastEnv + k.fastGain * level;
    const FloatPair releasedSlow = k.slowCoef * ch.slowEnv + k.slowGain * level;

    // Under the automatic release the fast share falls from 0.85 (at 0.5 dB of averaged
    // reduction or less) to 0.20 (at 6 dB or more), so heavy compression recovers slowly.
    FloatPair released;
    if constexpr (Automatic)
    {
        const FloatPair blend = min (max ((ch.avgGr - FloatPair (0.5f)) / FloatPair (5.5f), FloatPair (0.0f)),
                                     FloatPair (1.0f));
        const FloatPair fastShare = FloatPair (0.85f) - FloatPair (0.65f) * blend;
        released = fastShare * releasedFast + (FloatPair (1.0f) - fastShare) * releasedSlow;
    }
    else
    {
        released = FloatPair (0.6f) * releasedFast + FloatPair (1.0f - 0.6f) * releasedSlow;
    }

    // After an attack step both one-poles agree, so the envelope is the attacked value.
    ch.fastEnv = select (attack, attacked, releasedFast);
    ch.slowEnv = select (attack, attacked, releasedSlow);
    ch.envelope = select (attack, attacked, released);
}

// 20 log10(envelope), floored at -120 dB (so also for an envelope of 0).
MIROVEL_ALWAYS_INLINE FloatPair envelopeDb (FloatPair envelope) noexcept
{
    using namespace floatlanes;
    const FloatPair silence (silenceDb);
    const FloatPair silenceLevel (1.0e-6f); // -120 dB
    const FloatPair db = max (decibelsOf (max (envelope, silenceLevel)), silence);
    return select (lessThan (silenceLevel, envelope), db, silence);
}

// The static curve: 0 up to the knee, the quadratic knee, then `slope` dB per dB. Written so that
// a NaN level or threshold gives no reduction rather than a NaN gain. `Serial` (a sample loop whose
// next step waits for this result) skips work no lane needs, at the price of a branch.
template <bool Serial>
MIROVEL_ALWAYS_INLINE FloatPair curveReduction (const LaneCoefficients& k, FloatPair overDb) noexcept
{
    using namespace floatlanes;
    const FloatPair line = k.slope * overDb;
    const FloatPairMask onLine = lessOrEqual (k.halfKnee, overDb);
    const FloatPairMask reducing = lessThan (k.minusHalfKnee, overDb);
    if constexpr (Serial)
        if (! butNot (reducing, onLine).any()) // no lane within the knee: its division is not waited for
            return keepWhere (reducing, line);

    const FloatPair intoKnee = overDb + k.halfKnee;
    const FloatPair knee = k.slope * intoKnee * intoKnee / k.twiceKnee;
    return keepWhere (reducing, select (onLine, line, knee));
}

// 10^(-r/20), clamped to 0..1: exactly 1 for no reduction, 0 from fullReductionDb on.
template <bool Serial>
MIROVEL_ALWAYS_INLINE FloatPair reductionToGain (FloatPair reductionDb) noexcept
{
    using namespace floatlanes;
    const FloatPairMask reducing = notEqual (reductionDb, FloatPair (0.0f));
    if constexpr (Serial)
        if (! reducing.any())
            return FloatPair (1.0f);

    const FloatPair power = gainOfDecibels (-reductionDb);
    const FloatPair gain = select (lessOrEqual (FloatPair (fullReductionDb), reductionDb), FloatPair (0.0f), power);
    return min (max (select (reducing, gain, FloatPair (1.0f)), FloatPair (0.0f)), FloatPair (1.0f));
}

// The reduction each lane applies for its envelope: linked, both take the larger one (gain
// reductions are never negative).
template <bool Serial>
MIROVEL_ALWAYS_INLINE FloatPair appliedReduction (const LaneCoefficients& k, FloatPair envelope) noexcept
{
    const FloatPair reduction = curveReduction<Serial> (k, envelopeDb (envelope) - k.threshold);
    return k.link ? floatlanes::max (reduction, reduction.swapped()) : reduction;
}

struct Channels
{
    const float* detector[2];
    float* audio[2];
};

// Sample by sample: the automatic release and the feedback topology need the previous sample's
// reduction before the next envelope step. Returns each lane's largest applied reduction.
template <bool Automatic, bool Feedback>
FloatPair runSerial (const LaneCoefficients& k, LaneState& state, const Channels& io, int numSamples) noexcept
{
    // A copy the audio stores cannot alias (vector types may alias floats), so it stays in registers.
    LaneState ch = state;
    FloatPair channelPeak;

    for (int i = 0; i < numSamples; ++i)
    {
        const FloatPair x = Feedback ? ch.feedbackKey : FloatPair::load (io.detector[0] + i, io.detector[1] + i);
        const FloatPair level = detectorLevel (k, ch, x);
        followAverageReduction (k, ch);
        followEnvelope<Automatic> (k, ch, level);

        const FloatPair applied = appliedReduction<true> (k, ch.envelope);
        const FloatPair gain = reductionToGain<true> (applied);
        channelPeak = floatlanes::max (channelPeak, applied);
        ch.lastGr = applied;

        const FloatPair sample = FloatPair::load (io.audio[0] + i, io.audio[1] + i);
        if constexpr (Feedback)
        {
            const FloatPair reduced = gain * sample;
            (reduced * k.makeup).store (io.audio[0] + i, io.audio[1] + i);
            ch.feedbackKey = reduced;
        }
        else
        {
            (gain * k.makeup * sample).store (io.audio[0] + i, io.audio[1] + i);
        }
    }
    state = ch;
    return channelPeak;
}

// Feed-forward under the manual release the envelope never depends on the reduction, so a run of
// samples goes in three passes: the detector and envelope recursion alone, then the logarithm,
// curve and gain of every sample (independent of each other: several samples per vector, and the
// processor overlaps them), then the averaged reduction's one-pole. Same arithmetic as sample by
// sample.
FloatPair runInPasses (const LaneCoefficients& k, LaneState& state, const Channels& io, int numSamples) noexcept
{
    constexpr int runLength = 64;
    constexpr int step = FloatPair::samplesPerVector;
    alignas (16) std::array<float, 2 * (runLength + step)> values; // per sample, left and right
    LaneState ch = state;
    FloatPair channelPeak;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int length = std::min (runLength, numSamples - start);
        const float* detector0 = io.detector[0] + start;
        const float* detector1 = io.detector[1] + start;
        float* audio0 = io.audio[0] + start;
        float* audio1 = io.audio[1] + start;

        for (int i = 0; i < length; ++i)
        {
            followEnvelope<false> (k, ch, detectorLevel (k, ch, FloatPair::load (detector0 + i, detector1 + i)));
            ch.envelope.storeLanes (values.data() + 2 * i);
        }
        // A last vector short of samples repeats the last one, which changes no peak.
        for (int i = length; i % step != 0; ++i)
            ch.envelope.storeLanes (values.data() + 2 * i);

        for (int i = 0; i < length; i += step)
        {
            float* value = values.data() + 2 * i;
            const FloatPair applied = appliedReduction<false> (k, FloatPair::loadInterleaved (value));
            const FloatPair gain = reductionToGain<false> (applied) * k.makeup;
            channelPeak = floatlanes::max (channelPeak, applied);
            applied.storeInterleaved (value);
            if (i + step <= length)
                (gain * FloatPair::loadSamples (audio0 + i, audio1 + i)).storeSamples (audio0 + i, audio1 + i);
            else
                (gain * FloatPair::load (audio0 + i, audio1 + i)).store (audio0 + i, audio1 + i);
        }

        for (int i = 0; i < length; ++i)
        {
            followAverageReduction (k, ch);
            ch.lastGr = FloatPair (values[static_cast<size_t> (2 * i)], values[static_cast<size_t> (2 * i + 1)]);
        }
    }
    state = ch;
    return channelPeak.foldedMax();
}
} // namespace

float ChannelCompressor::gainReductionDb (float overDb) const noexcept
{
    return curveReduction<false> (LaneCoefficients (*this, false), FloatPair (overDb)).lane0();
}

void ChannelCompressor::process (const juce::dsp::AudioBlock<float>& block,
                                 const juce::dsp::AudioBlock<float>* key) noexcept
{
    clearNonFiniteState();

    const int numChannels = static_cast<int> (std::min<size_t> (block.getNumChannels(), 2));
    const int numSamples = static_cast<int> (block.getNumSamples());
    FloatPair channelPeak;

    if (numChannels > 0)
    {
        const bool useKey = key != nullptr && ! feedback && key->getNumChannels() > 0
                            && key->getNumSamples() >= block.getNumSamples();
        const size_t lane1 = numChannels > 1 ? 1 : 0;
        Channels io { { nullptr, nullptr }, { block.getChannelPointer (0), block.getChannelPointer (lane1) } };
        io.detector[0] = io.audio[0];
        io.detector[1] = io.audio[1];
        if (useKey)
        {
            const size_t lastKeyChannel = key->getNumChannels() - 1;
            io.detector[0] = key->getChannelPointer (0);
            io.detector[1] = key->getChannelPointer (std::min (lane1, lastKeyChannel));
        }

        const LaneCoefficients k (*this, autoRelease);
        LaneState lanes (*this, lane1);
        if (autoRelease)
            channelPeak = feedback ? runSerial<true, true> (k, lanes, io, numSamples)
                                   : runSerial<true, false> (k, lanes, io, numSamples);
        else
            channelPeak = feedback ? runSerial<false, true> (k, lanes, io, numSamples)
                                   : runInPasses (k, lanes, io, numSamples);
        lanes.storeTo (*this, numChannels);
    }

    // A mono block's lane 1 repeats lane 0, so the block's peak is the larger lane either way.
    const auto reading = [] (float peakDb) { return std::clamp (peakDb, 0.0f, maxReadingDb); };
    const float left = reading (channelPeak.lane0());
    const float right = numChannels > 1 ? reading (channelPeak.lane1()) : left;
    const float blockPeak = std::max (channelPeak.lane0(), channelPeak.lane1());
    grMeter = 0.7f * grMeter + 0.3f * reading (blockPeak);
    grMeterLeft = 0.7f * grMeterLeft + 0.3f * left;
    grMeterRight = 0.7f * grMeterRight + 0.3f * right;
}

void ChannelCompressor::clearChannelState (int channel) noexcept
{
    const auto c = static_cast<size_t> (channel);
    envelope[c] = fastEnv[c] = slowEnv[c] = meanSquare[c] = 0.0f;
    feedbackKey[c] = avgGr[c] = lastGr[c] = 0.0f;
    scS1[c] = scS2[c] = 0.0;
}

// A state that went non-finite (a NaN or infinity that reached it some other way than through
// the guarded detector input) would otherwise hold the compressor at silence or NaN for good.
void ChannelCompressor::clearNonFiniteState() noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto c = static_cast<size_t> (channel);
        if (! allFinite ({ envelope[c], fastEnv[c], slowEnv[c], meanSquare[c], feedbackKey[c], avgGr[c], lastGr[c],
                           scS1[c], scS2[c] }))
            clearChannelState (channel);
    }

    for (auto* reading : { &grMeter, &grMeterLeft, &grMeterRight })
        if (! std::isfinite (*reading))
            *reading = 0.0f;
}
