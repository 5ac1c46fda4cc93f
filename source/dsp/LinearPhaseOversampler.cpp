/*
 * Oversamples up to maxChannels channels by 2^stages through linear-phase half-band stages from
 * linearphase::stageTaps, and back down. processSamplesUp converts a block to double, runs each
 * stage's polyphase filter in turn through two ping-pong work buffers, and writes to the owned
 * output buffer. processSamplesDown reads that same buffer, so any processing between the two
 * calls must be done in place on the returned block. Each stage keeps per-channel history across
 * blocks, and a rounding delay makes the round trip a whole number of base-rate samples.
 */
#include "dsp/LinearPhaseOversampler.h"

#include "dsp/LinearPhaseFirTables.h"

#include <algorithm>

namespace
{
std::size_t toSize (int n) noexcept
{
    return static_cast<std::size_t> (n);
}

// history points at the current sample and tap.back counts positions behind it, so the buffer must
// hold the largest back before that point.
double sumOfTaps (const double* history, const auto& taps) noexcept
{
    double sum = 0.0;
    for (const auto& tap : taps)
        sum += tap.coefficient * history[-tap.back];
    return sum;
}

// Delay of the round trip through `numStages` stages, in samples of the highest rate.
int roundTripDelay (int numStages) noexcept
{
    const int factor = 1 << numStages;
    int sum = 0;

    for (int s = 0; s < numStages; ++s)
        sum += (factor >> (s + 1)) * (static_cast<int> (linearphase::stageTaps (s).size()) - 1);

    return sum;
}
} // namespace

// Prepares a minimal setup, so an object that was never prepared still has valid buffers.
LinearPhaseOversampler::LinearPhaseOversampler()
{
    prepare (2, 1, 1);
}

// Pads the round trip up to the next multiple of the factor: 74 at factor 4 gives (4 - 2) % 4 = 2,
// and a round trip already on a multiple gives 0.
int LinearPhaseOversampler::roundingDelayForStages (int numStages) noexcept
{
    const int n = std::clamp (numStages, 1, maxStages);
    const int factor = 1 << n;
    return (factor - roundTripDelay (n) % factor) % factor;
}

// The base-rate latency, which in that example is (74 + 2)/4 = 19 samples.
int LinearPhaseOversampler::latencyForStages (int numStages) noexcept
{
    const int n = std::clamp (numStages, 1, maxStages);
    return (roundTripDelay (n) + roundingDelayForStages (n)) / (1 << n);
}

void LinearPhaseOversampler::prepare (int numChannels, int numStages, int maxBlockSize)
{
    channels = std::clamp (numChannels, 1, maxChannels);
    stages = std::clamp (numStages, 1, maxStages);
    factor = 1 << stages;
    maxBlock = std::max (1, maxBlockSize);

    // Every stage is prepared, so stages beyond the count get empty histories.
    for (int s = 0; s < maxStages; ++s)
        prepareStage (s);

    // Each active channel gets two work buffers sized for the highest-rate block; inactive
    // channels get empty ones.
    for (int ch = 0; ch < maxChannels; ++ch)
        for (auto& buffer : work[toSize (ch)])
            buffer.assign (ch < channels ? toSize (maxBlock * factor) : 0, 0.0);

    output.setSize (channels, maxBlock * factor);
    roundingDelay = roundingDelayForStages (stages);
    latency = latencyForStages (stages);
    reset();
}

void LinearPhaseOversampler::prepareStage (int s)
{
    auto& stage = stageData[toSize (s)];
    const auto taps = linearphase::stageTaps (s);
    stage.coefficients = taps.data();
    stage.numTaps = static_cast<int> (taps.size());

    stage.evenPhase.clear();
    stage.oddPhase.clear();
    stage.allTaps.clear();

    // Zero coefficients are skipped. Tap i goes to the even or odd phase with back i/2, counted in
    // input samples; allTaps keeps the full index for downsampling.
    for (int i = 0; i < stage.numTaps; ++i)
    {
        const double c = taps[toSize (i)];
        if (c == 0.0)
            continue;

        (i % 2 == 0 ? stage.evenPhase : stage.oddPhase).push_back ({ i / 2, c });
        stage.allTaps.push_back ({ i, c });
    }

    const bool used = s < stages;
    const int inputLength = maxBlock << s;   // samples entering the stage's up pass per block
    const int half = (stage.numTaps - 1) / 2;

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        const bool active = used && ch < channels;
        // The up history holds (N - 1)/2 carried samples, the largest polyphase back, plus one
        // input block. The down history holds N - 1 carried samples plus the doubled block.
        stage.upHistory[toSize (ch)].assign (active ? toSize (inputLength + half) : 0, 0.0);
        stage.downHistory[toSize (ch)].assign (active ? toSize (2 * inputLength + stage.numTaps - 1) : 0, 0.0);
    }
}

void LinearPhaseOversampler::reset() noexcept
{
    for (auto& stage : stageData)
    {
        for (auto& history : stage.upHistory)
            std::fill (history.begin(), history.end(), 0.0);
        for (auto& history : stage.downHistory)
            std::fill (history.begin(), history.end(), 0.0);
    }

    for (auto& ring : roundingRing)
        ring.fill (0.0);
    roundingIndex.fill (0);
}

juce::dsp::AudioBlock<float> LinearPhaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int numChannels = std::min (static_cast<int> (input.getNumChannels()), channels);
    // Samples beyond maxBlock are not processed, and the returned view covers numSamples·factor
    // samples.
    const int numSamples = static_cast<int> (std::min<std::size_t> (input.getNumSamples(), toSize (maxBlock)));
    juce::dsp::AudioBlock<float> upsampled (output);
    upsampled = upsampled.getSubsetChannelBlock (0, toSize (numChannels)).getSubBlock (0, toSize (numSamples * factor));

    if (numSamples == 0)
        return upsampled;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& buffers = work[toSize (ch)];
        double* current = buffers[0].data();
        double* next = buffers[1].data();

        const float* in = input.getChannelPointer (toSize (ch));
        std::copy (in, in + numSamples, current);

        int length = numSamples;
        for (int s = 0; s < stages; ++s)
        {
            // length doubles at each stage, ending at numSamples·factor, which fits the work
            // buffers.
            upsampleStage (stageData[toSize (s)], ch, current, next, length);
            std::swap (current, next);
            length *= 2;
        }

        writeUpsampledChannel (ch, current, length);
    }

    return upsampled;
}

// Zero-stuffed convolution in polyphase form: output 2j sees the even taps, output 2j + 1 the odd
// taps, both over the input samples j, j - 1, ...; the factor 2 restores the passband gain.
void LinearPhaseOversampler::upsampleStage (Stage& stage, int channel, const double* input, double* out, int length) noexcept
{
    auto& history = stage.upHistory[toSize (channel)];
    const int half = (stage.numTaps - 1) / 2;
    double* const current = history.data() + half;

    // The block goes after the carried samples, so every back read from current + j stays inside
    // the history.
    std::copy (input, input + length, current);

    for (int j = 0; j < length; ++j)
    {
        out[2 * j] = 2.0 * sumOfTaps (current + j, stage.evenPhase);
        out[2 * j + 1] = 2.0 * sumOfTaps (current + j, stage.oddPhase);
    }

    // Keep the newest h samples (the end of the part filled by this block) for the next block.
    std::copy (history.data() + length, history.data() + length + half, history.data());
}

void LinearPhaseOversampler::writeUpsampledChannel (int channel, const double* samples, int length) noexcept
{
    float* out = output.getWritePointer (channel);

    // With no rounding delay, samples are copied straight through.
    if (roundingDelay == 0)
    {
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<float> (samples[i]);
        return;
    }

    auto& ring = roundingRing[toSize (channel)];
    int& index = roundingIndex[toSize (channel)];

    // Each slot is read before it is overwritten, so every sample comes out exactly roundingDelay
    // samples later.
    for (int i = 0; i < length; ++i)
    {
        auto& slot = ring[toSize (index)];
        out[i] = static_cast<float> (slot);
        slot = samples[i];
        index = (index + 1) % roundingDelay;
    }
}

void LinearPhaseOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    const int numChannels = std::min (static_cast<int> (outputBlock.getNumChannels()), channels);
    const int numSamples = static_cast<int> (std::min<std::size_t> (outputBlock.getNumSamples(), toSize (maxBlock)));

    if (numSamples == 0)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& buffers = work[toSize (ch)];
        double* current = buffers[0].data();
        double* next = buffers[1].data();

        int length = numSamples * factor;
        // Reads the owned buffer rather than outputBlock, so the processed upsampled data must
        // already be in output.
        const float* upsampled = output.getReadPointer (ch);
        std::copy (upsampled, upsampled + length, current);

        // Stages run in reverse order, halving length from numSamples·factor back to numSamples.
        for (int s = stages - 1; s >= 0; --s)
        {
            downsampleStage (stageData[toSize (s)], ch, current, next, length);
            std::swap (current, next);
            length /= 2;
        }

        float* out = outputBlock.getChannelPointer (toSize (ch));
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<float> (current[i]);
    }
}

// Filter and keep every second sample: output j is the convolution at input sample 2j.
void LinearPhaseOversampler::downsampleStage (Stage& stage, int channel, const double* input, double* out, int length) noexcept
{
    auto& history = stage.downHistory[toSize (channel)];
    const int kept = stage.numTaps - 1;
    double* const current = history.data() + kept;

    std::copy (input, input + length, current);

    for (int j = 0; j < length / 2; ++j)
        out[j] = sumOfTaps (current + 2 * j, stage.allTaps);

    // Carries the newest N - 1 samples forward as the next block's history.
    std::copy (history.data() + length, history.data() + length + kept, history.data());
}
