#include "dsp/ChannelCompressor.h"

#include <algorithm>
#include <cmath>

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

// 10^(-r/20); no reduction is exactly 1 (10^-0), without the call.
float reductionToGain (float reductionDb) noexcept
{
    if (reductionDb == 0.0f)
        return 1.0f;
    return reductionDb >= fullReductionDb ? 0.0f : std::pow (10.0f, -reductionDb / 20.0f);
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
    const double g = sampleRate > 0.0
                         ? std::tan (juce::MathConstants<double>::pi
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

float ChannelCompressor::gainReductionDb (float overDb) const noexcept
{
    // Written so that a NaN level or threshold gives no reduction rather than a NaN gain.
    if (! (overDb > -halfKneeDb))
        return 0.0f;
    if (overDb >= halfKneeDb)
        return slope * overDb;
    const float intoKnee = overDb + halfKneeDb;
    return slope * intoKnee * intoKnee / (2.0f * kneeWidthDb);
}

// The running state of one channel, held in locals for a block: written back at its end, so that
// the sample loop keeps it in registers instead of going through memory (the block's samples
// could alias the members) on every step.
struct ChannelCompressor::ChannelRun
{
    float envelope, fastEnv, slowEnv, meanSquare, feedbackKey, avgGr, lastGr;
    double s1, s2;

    ChannelRun (const ChannelCompressor& c, size_t ch) noexcept
        : envelope (c.envelope[ch]), fastEnv (c.fastEnv[ch]), slowEnv (c.slowEnv[ch]), meanSquare (c.meanSquare[ch]),
          feedbackKey (c.feedbackKey[ch]), avgGr (c.avgGr[ch]), lastGr (c.lastGr[ch]), s1 (c.scS1[ch]), s2 (c.scS2[ch])
    {
    }

    void storeTo (ChannelCompressor& c, size_t ch) const noexcept
    {
        c.envelope[ch] = envelope;
        c.fastEnv[ch] = fastEnv;
        c.slowEnv[ch] = slowEnv;
        c.meanSquare[ch] = meanSquare;
        c.feedbackKey[ch] = feedbackKey;
        c.avgGr[ch] = avgGr;
        c.lastGr[ch] = lastGr;
        c.scS1[ch] = s1;
        c.scS2[ch] = s2;
    }
};

float ChannelCompressor::detectorLevel (ChannelRun& ch, float input) const noexcept
{
    float x = std::isfinite (input) ? std::clamp (input, -largestDetectorInput, largestDetectorInput) : 0.0f;

    // The filter always runs, so switching the high-pass on starts from a settled state.
    const double v0 = x;
    const double d = v0 - ch.s2;
    const double bp = scA1 * ch.s1 + scA2 * d;
    const double lp = ch.s2 + scA2 * ch.s1 + scA3 * d;
    ch.s1 = 2.0 * bp - ch.s1;
    ch.s2 = 2.0 * lp - ch.s2;
    if (scHpfOn)
        x = static_cast<float> (v0 - scK * bp - lp);

    ch.meanSquare = rmsCoef * ch.meanSquare + (1.0f - rmsCoef) * x * x;
    return detectPeak ? std::abs (x) : std::sqrt (ch.meanSquare);
}

// `Automatic` is autoRelease, fixed for the block: under the manual release the averaged
// reduction still follows, but the envelope does not wait for it.
template <bool Automatic>
float ChannelCompressor::followEnvelope (ChannelRun& ch, float level) const noexcept
{
    ch.avgGr = avgGrCoef * ch.avgGr + (1.0f - avgGrCoef) * ch.lastGr;

    if (level > ch.envelope)
    {
        // Attack from the envelope itself: during a release fastEnv lies below the envelope, and
        // starting from it would let a louder sample lower the envelope. env + (1 - a)(level - env)
        // never falls below env in floating point.
        const float attacked = ch.envelope + (1.0f - attackCoef) * (level - ch.envelope);
        ch.fastEnv = ch.slowEnv = attacked;
        ch.envelope = attacked;
    }
    else
    {
        const float fastCoef = Automatic ? autoFastCoef : releaseFastCoef;
        const float slowCoef = Automatic ? autoSlowCoef : releaseSlowCoef;
        ch.fastEnv = fastCoef * ch.fastEnv + (1.0f - fastCoef) * level;
        ch.slowEnv = slowCoef * ch.slowEnv + (1.0f - slowCoef) * level;

        // Under the automatic release the fast share falls from 0.85 (at 0.5 dB of averaged
        // reduction or less) to 0.20 (at 6 dB or more), so heavy compression recovers slowly.
        float fastShare = 0.6f;
        if constexpr (Automatic)
        {
            const float blend = std::clamp ((ch.avgGr - 0.5f) / 5.5f, 0.0f, 1.0f);
            fastShare = 0.85f - 0.65f * blend;
        }
        ch.envelope = fastShare * ch.fastEnv + (1.0f - fastShare) * ch.slowEnv;
    }

    return ch.envelope > 0.0f ? std::max (20.0f * std::log10 (ch.envelope), silenceDb) : silenceDb;
}

void ChannelCompressor::process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>* key) noexcept
{
    clearNonFiniteState();
    if (autoRelease)
        run<true> (block, key);
    else
        run<false> (block, key);
}

template <bool Automatic>
void ChannelCompressor::run (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>* key) noexcept
{
    const int numChannels = static_cast<int> (std::min<size_t> (block.getNumChannels(), 2));
    const int numSamples = static_cast<int> (block.getNumSamples());
    const bool useKey = key != nullptr && ! feedback && key->getNumChannels() > 0
                        && key->getNumSamples() >= block.getNumSamples();
    const int lastKeyChannel = useKey ? static_cast<int> (key->getNumChannels()) - 1 : 0;
    const float threshold = thresholdDb + thresholdOffsetDb;

    float blockPeak = 0.0f;
    std::array<float, 2> channelPeak {};
    std::array<ChannelRun, 2> channels { ChannelRun (*this, 0), ChannelRun (*this, 1) };

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, 2> reduction {};
        float largest = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& ch = channels[static_cast<size_t> (c)];
            float x;
            if (feedback)
                x = ch.feedbackKey;
            else if (useKey)
                x = key->getSample (std::min (c, lastKeyChannel), i);
            else
                x = block.getSample (c, i);

            const float levelDb = followEnvelope<Automatic> (ch, detectorLevel (ch, x));
            reduction[static_cast<size_t> (c)] = gainReductionDb (levelDb - threshold);
            largest = std::max (largest, reduction[static_cast<size_t> (c)]);
        }

        blockPeak = std::max (blockPeak, largest);
        const float linkedGain = link ? reductionToGain (largest) : 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto ci = static_cast<size_t> (c);
            auto& ch = channels[ci];
            const float applied = link ? largest : reduction[ci];
            const float gain = std::clamp (link ? linkedGain : reductionToGain (applied), 0.0f, 1.0f);
            channelPeak[ci] = std::max (channelPeak[ci], applied);
            ch.lastGr = applied;

            const float sample = block.getSample (c, i);
            if (feedback)
            {
                const float reduced = gain * sample;
                block.setSample (c, i, reduced * makeupGain);
                ch.feedbackKey = reduced;
            }
            else
            {
                block.setSample (c, i, gain * makeupGain * sample);
            }
        }
    }

    for (int c = 0; c < numChannels; ++c)
        channels[static_cast<size_t> (c)].storeTo (*this, static_cast<size_t> (c));

    const auto reading = [] (float peakDb) { return std::clamp (peakDb, 0.0f, maxReadingDb); };
    const float left = reading (channelPeak[0]);
    const float right = numChannels > 1 ? reading (channelPeak[1]) : left;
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
