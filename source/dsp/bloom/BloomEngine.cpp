#include "dsp/bloom/BloomEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/MaskedConstants.h"
#include "dsp/bloom/iron/IronConstants.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/RingStretches.h"

namespace
{
constexpr float silentAmount = 0.0001f;
constexpr double fadeSeconds = 0.03;
constexpr int prerollMargin = 64;
} // namespace

BloomEngine::BloomEngine() = default;

BloomEngine::~BloomEngine() = default;

void BloomEngine::setAmount (float amount) noexcept
{
    amountTarget = std::clamp (std::isfinite (amount) ? amount : 0.0f, 0.0f, 1.0f);
    amountSmoother.setTargetValue (amountTarget);
}

void BloomEngine::setPhaseLinear (bool linear) noexcept
{
    phaseLinear = linear;
    currentLatency = phaseLinear ? latencyLinear : latencyMinimum;
}

void BloomEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    unscrambleConstants (ironConstants::maskedValues.data(), maskSelectors::ironEngine, ironConstants::count,
                         ironConstants.data());

    // A rate of 0 (or nonsense) must not poison the designs: fall back to a usual one.
    sampleRate = spec.sampleRate > 0.0 && std::isfinite (spec.sampleRate) ? spec.sampleRate : 44100.0;
    channelCount = std::clamp (static_cast<int> (spec.numChannels), 1, 2);
    maxBlockSize = std::max<std::uint64_t> (1, spec.maximumBlockSize);
    const auto maxBlock = static_cast<int> (maxBlockSize);

    dryMono.assign (maxBlockSize, 0.0f);
    values.assign (maxBlockSize, 0.0f);
    valueCount = 0;

    for (auto& bank : banks)
        bank.prepare (channelCount, maxBlock, sampleRate);

    if (fadeBuffer.getNumChannels() != channelCount || fadeBuffer.getNumSamples() != maxBlock)
        fadeBuffer.setSize (channelCount, maxBlock);

    dcBlockCoefficient = static_cast<double> (1.0f
                                              - ironConstants::outputDcBlockerOmegaF / static_cast<float> (sampleRate));

    updateIronShelves();
    setOversamplingFactor (oversamplingIndex);

    amountSmoother.reset (sampleRate, 0.02);
    amountSmoother.setCurrentAndTargetValue (amountTarget);

    reset();
}

void BloomEngine::reset() noexcept
{
    for (auto& bank : banks)
        bank.reset();

    activeBank = 0;
    fadeActive = false;
    reinitialisePending = true;
}

void BloomEngine::setOversamplingFactor (int index) noexcept
{
    const int k = clampOversamplingIndex (index);
    oversamplingIndex = k;

    // The incoming bank takes over at once; the new factor's states start from zero.
    if (fadeActive)
        endCrossfade();

    oversampledRate = sampleRate * static_cast<double> (1 << k);
    const auto sections = ellipticLowPassSections (k);
    for (auto& bank : banks)
        bank.setOversampling (k, oversampledRate, sections, ironConstants);
    active().clearIronEmphasis();
    updateAlignment();

    const auto latencies = computeBloomLatencies (k, active().iirLatency (k));
    latencyMinimum = latencies.minimumPhase;
    latencyLinear = latencies.linearPhase;
    currentLatency = phaseLinear ? latencyLinear : latencyMinimum;

    coefficient20Hz = static_cast<double> (
        std::exp (-ironConstants::dcTrackerOmegaF / static_cast<float> (oversampledRate)));
    updateIronConstants();
}

void BloomEngine::updateAlignment() noexcept
{
    alignmentActive = false;

    if (oversamplingIndex == 0)
    {
        for (auto& bank : banks)
            bank.disableAlignment();
        return;
    }

    const auto alignment = computeAlignment (oversamplingIndex);
    for (auto& bank : banks)
        bank.setAlignmentDelay (alignment.addedDelay);
    alignmentActive = banks[0].isAligning();
}

void BloomEngine::updateIronShelves() noexcept
{
    for (auto& bank : banks)
        bank.designIronShelves (ironConstants, sampleRate);
}

void BloomEngine::updateIronConstants() noexcept
{
    ironDerived = makeIronDerivedConstants (ironConstants, oversampledRate, coefficient20Hz);
}

BloomBank::Context BloomEngine::bankContext() const noexcept
{
    return { ironConstants,     ironDerived,    oversampledRate, dcBlockCoefficient,
             oversamplingIndex, latencyMinimum, latencyLinear,   alignmentActive };
}

void BloomEngine::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! isPrepared())
        return;

    // The driver cuts host blocks to the prepared size; a longer block is cut here as well, so
    // nothing ever runs past the buffers sized in prepare.
    const size_t total = block.getNumSamples();
    const size_t chunk = static_cast<size_t> (maxBlockSize);
    if (total == 0)
    {
        processChunk (block);
        return;
    }
    for (size_t start = 0; start < total; start += chunk)
        processChunk (block.getSubBlock (start, std::min (chunk, total - start)));
}

void BloomEngine::processChunk (const juce::dsp::AudioBlock<float>& fullBlock) noexcept
{
    if (recoveryPending)
    {
        reset();
        dryRing.fill (0.0f);
        recoveryPending = false;
    }

    const int c = static_cast<int> (
        std::min<size_t> ({ fullBlock.getNumChannels(), static_cast<size_t> (channelCount), 2 }));
    const auto block = fullBlock.getSubsetChannelBlock (0, static_cast<size_t> (c));
    const int n = static_cast<int> (block.getNumSamples());

    // Dry reference: the input's mono sum, delayed by the latency of the phase in use. (Dividing
    // by 1 or 2 is the same as multiplying by 1 or 0.5, exactly.)
    writeDryReference (block, c, n);

    const float amount = amountSmoother.skip (n);
    const BloomRoute route = requestedRoute (bloomModeIndex, engineChoice);
    const auto context = bankContext();

    if (reinitialisePending)
    {
        active().adoptRoute (route, phaseLinear, context);
        reinitialisePending = false;
    }

    if (fadeActive)
    {
        if (active().runs (route, phaseLinear))
        {
            // The request went back to the outgoing bank: run the fade the other way from the same
            // weight.
            activeBank = 1 - activeBank;
            fadePosition = fadeLength - fadePosition;
        }
    }
    else if (! active().runs (route, phaseLinear))
    {
        beginCrossfade (route, context);
    }

    if (! fadeActive)
    {
        active().process (block, amount, context);
    }
    else
    {
        for (int ch = 0; ch < c; ++ch)
            juce::FloatVectorOperations::copy (fadeBuffer.getWritePointer (ch),
                                               block.getChannelPointer (static_cast<size_t> (ch)), n);

        active().process (block, amount, context);
        const juce::dsp::AudioBlock<float> incoming (fadeBuffer.getArrayOfWritePointers(), static_cast<size_t> (c), 0,
                                                     static_cast<size_t> (n));
        other().process (incoming, amount, context);

        for (int i = 0; i < n; ++i)
        {
            const double t = std::clamp (static_cast<double> (fadePosition + i) / static_cast<double> (fadeLength), 0.0,
                                         1.0);
            const auto w = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t));
            for (int ch = 0; ch < c; ++ch)
            {
                float* out = block.getChannelPointer (static_cast<size_t> (ch));
                out[i] = w * incoming.getSample (ch, i) + (1.0f - w) * out[i];
            }
        }

        fadePosition += n;
        if (fadePosition >= fadeLength)
            endCrossfade();
    }

    writeValues (block, c, bloomModeIndex == 0 ? 0.0f : amount);

    if (! sanitiseOutput (block))
        recoveryPending = true;
}

// The input's mono sum into the dry ring and, delayed by the latency in use, into dryMono, a
// stretch of the ring at a time.
void BloomEngine::writeDryReference (const juce::dsp::AudioBlock<float>& block, int c, int n) noexcept
{
    const float share = c == 2 ? 0.5f : 1.0f;
    const float* left = c > 0 ? block.getChannelPointer (0) : nullptr;
    const float* right = c > 1 ? block.getChannelPointer (1) : nullptr;
    const int latency = std::clamp (currentLatency, 0, dryRingSize - 1);
    const int start = static_cast<int> (dryRingWrite & (dryRingSize - 1));
    const int ringMask = dryRingSize - 1;

    // More than the ring's length of block overwrites slots still to be read in per-sample order;
    // such blocks (and a latency outside the ring) go one sample at a time.
    if (latency != currentLatency || n + latency > dryRingSize)
    {
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < c; ++ch)
                sum += block.getSample (ch, i);
            dryRing[dryRingWrite & static_cast<std::uint32_t> (ringMask)] = sum * share;
            dryMono[static_cast<size_t> (i)] = dryRing[(dryRingWrite - static_cast<std::uint32_t> (currentLatency))
                                                       & static_cast<std::uint32_t> (ringMask)];
            ++dryRingWrite;
        }
        return;
    }

    forEachRingStretch (dryRingSize, start, latency, n,
                        [&] (int write, int read, int done, int length)
                        {
        // 0 + x, so that -0 gives +0 as the sum over the channels always did.
        float* ring = dryRing.data() + write;
        if (right != nullptr)
            for (int i = 0; i < length; ++i)
                ring[i] = (0.0f + left[done + i] + right[done + i]) * share;
        else if (left != nullptr)
            for (int i = 0; i < length; ++i)
                ring[i] = (0.0f + left[done + i]) * share;
        else
            std::fill_n (ring, length, 0.0f);
        std::copy_n (dryRing.data() + read, length, dryMono.data() + done);
    });
    dryRingWrite += static_cast<std::uint32_t> (n);
}

// Arms the other bank with `route` in the requested phase and starts the fade to it.
void BloomEngine::beginCrossfade (BloomRoute route, const BloomBank::Context& context) noexcept
{
    auto& incoming = other();
    incoming.armRoute (route, phaseLinear, context);

    fadePosition = (incoming.isPhaseLinear() || active().isPhaseLinear())
                       ? -(2 * std::max (latencyMinimum, latencyLinear) + prerollMargin)
                       : 0;
    fadeLength = std::max (1, static_cast<int> (std::lround (sampleRate * fadeSeconds)));
    fadeActive = true;
}

// The incoming bank becomes the one heard; the outgoing one goes idle.
void BloomEngine::endCrossfade() noexcept
{
    fadeActive = false;
    active().becomeIdle();
    activeBank = 1 - activeBank;
}

void BloomEngine::writeValues (const juce::dsp::AudioBlock<float>& block, int c, float amount) noexcept
{
    const int n = static_cast<int> (block.getNumSamples());
    std::fill (values.begin(), values.begin() + n, 0.0f);
    valueCount = n;

    if (! (amount > silentAmount))
        return;

    // While fading the values show what the mix added; otherwise Satin shows its kernel's own.
    const auto& heard = active();
    if (! fadeActive && runsSatin (heard.getRoute()))
    {
        const auto& state = heard.getSatinState();
        const int factor = 1 << oversamplingIndex;
        const int m = state.getValueCount();
        const float* processed = state.getValues();
        // Whole groups first: a division by the factor, a power of two, is the product by its
        // reciprocal exactly.
        const int wholeGroups = std::min (n, m / factor);
        const float inverseFactor = 1.0f / static_cast<float> (factor);
        if (factor == 2)
            for (int j = 0; j < wholeGroups; ++j)
                values[static_cast<size_t> (j)] = (0.0f + processed[2 * j] + processed[2 * j + 1]) * inverseFactor;
        else
            for (int j = 0; j < wholeGroups; ++j)
            {
                float sum = 0.0f;
                for (int i = j * factor; i < (j + 1) * factor; ++i)
                    sum += processed[i];
                values[static_cast<size_t> (j)] = sum * inverseFactor;
            }

        for (int j = wholeGroups; j < n; ++j)
        {
            const int from = j * factor;
            const int to = std::min ((j + 1) * factor, m);
            if (to <= from)
                continue;
            float sum = 0.0f;
            for (int i = from; i < to; ++i)
                sum += processed[i];
            values[static_cast<size_t> (j)] = sum / static_cast<float> (to - from);
        }
        return;
    }

    const float share = c == 2 ? 0.5f : 1.0f; // the same as dividing by c, exactly
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < c; ++ch)
            sum += block.getSample (ch, i);
        values[static_cast<size_t> (i)] = sum * share - dryMono[static_cast<size_t> (i)];
    }
}

namespace
{
// True when every value is finite: a pass the compiler vectorises (exponent bits all set means
// infinite or NaN), before any value is touched.
bool allFinite (const float* values, size_t count) noexcept
{
    std::uint32_t nonFinite = 0;
    for (size_t i = 0; i < count; ++i)
        nonFinite |= (std::bit_cast<std::uint32_t> (values[i]) & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    return nonFinite == 0;
}
} // namespace

bool BloomEngine::sanitiseOutput (const juce::dsp::AudioBlock<float>& block) noexcept
{
    bool anyNonFinite = ! allFinite (values.data(), static_cast<size_t> (valueCount));
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        anyNonFinite = anyNonFinite || ! allFinite (block.getChannelPointer (ch), block.getNumSamples());
    if (! anyNonFinite)
        return true;

    bool clean = true;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                clean = false;
            }
    }
    for (int i = 0; i < valueCount; ++i)
        if (! std::isfinite (values[static_cast<size_t> (i)]))
        {
            values[static_cast<size_t> (i)] = 0.0f;
            clean = false;
        }
    return clean;
}
