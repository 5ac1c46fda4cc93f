#include "dsp/bloom/BloomEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/bloom/oversampling/CascadePass.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/bloom/iron/IronConstants.h"
#include "dsp/MaskedConstants.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/RingStretches.h"

namespace
{
constexpr float silentAmount = 0.0001f;
constexpr double fadeSeconds = 0.03;
constexpr int prerollMargin = 64;
} // namespace

BloomEngine::BloomEngine()
{
    currentIron = &iron[0];
}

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

int BloomEngine::requestedModeCode() const noexcept
{
    if (bloomModeIndex <= 0 || bloomModeIndex > 2)
        return offModeCode;
    return engineChoice == 0 ? bloomModeIndex + 4 : bloomModeIndex;
}

void BloomEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    unscrambleConstants (ironConstants::maskedValues.data(), maskSelectors::ironEngine, ironConstants::count, ironConstants.data());

    // A rate of 0 (or nonsense) must not poison the designs: fall back to a usual one.
    sampleRate = spec.sampleRate > 0.0 && std::isfinite (spec.sampleRate) ? spec.sampleRate : 44100.0;
    channelCount = std::clamp (static_cast<int> (spec.numChannels), 1, 2);
    maxBlockSize = std::max<std::uint64_t> (1, spec.maximumBlockSize);
    const auto maxBlock = static_cast<int> (maxBlockSize);

    dryMono.assign (maxBlockSize, 0.0f);
    values.assign (maxBlockSize, 0.0f);
    valueCount = 0;

    for (auto& bank : iirOversamplers)
        for (size_t k = 1; k <= 3; ++k)
        {
            auto oversampler = std::make_unique<IirOversampler> (static_cast<size_t> (channelCount), k,
                                                                 IirOversampler::filterHalfBandPolyphaseIIR, true, true);
            oversampler->initProcessing (maxBlockSize);
            bank[k - 1] = std::move (oversampler);
        }

    for (auto& bank : linearOversamplers)
        for (int k = 1; k <= 3; ++k)
            bank[static_cast<size_t> (k - 1)].prepare (channelCount, k, maxBlock);

    if (fadeBuffer.getNumChannels() != channelCount || fadeBuffer.getNumSamples() != maxBlock)
        fadeBuffer.setSize (channelCount, maxBlock);

    for (auto& s : satin)
    {
        s.prepare (maxBlock);
        s.setRate (sampleRate);
    }

    dcBlockCoefficient = static_cast<double> (1.0f - ironConstants::outputDcBlockerOmegaF / static_cast<float> (sampleRate));

    for (auto& bank : iron)
        bank.prepare();
    for (int bank = 0; bank < 2; ++bank)
        for (int ch = 0; ch < 2; ++ch)
        {
            twoTimesCompensation[static_cast<size_t> (bank)][static_cast<size_t> (ch)].setDelay (ironStageHostDelay (1));
            fourTimesCompensation[static_cast<size_t> (bank)][static_cast<size_t> (ch)].setDelay (ironStageHostDelay (2));
        }

    updateIronShelves();
    setOversamplingFactor (oversamplingIndex);

    amountSmoother.reset (sampleRate, 0.02);
    amountSmoother.setCurrentAndTargetValue (amountTarget);

    reset();
}

void BloomEngine::reset() noexcept
{
    for (auto& bank : iron)
    {
        currentIron = &bank;
        clearIronFilters();
        clearIronBank();
    }

    clearCompensationDelays (-1);
    for (auto& bank : alignmentDelays)
        for (auto& delay : bank)
            delay.reset();
    clearOffDelay (0);
    clearOffDelay (1);
    clearCascades (-1);

    if (currentIir != nullptr)
        currentIir->reset();
    for (auto& bank : iirOversamplers)
        for (auto& oversampler : bank)
            if (oversampler != nullptr)
                oversampler->reset();
    for (auto& bank : linearOversamplers)
        for (auto& oversampler : bank)
            oversampler.reset();
    for (auto& s : satin)
        s.clear();

    modeCode = { -1, -1 };
    activeBank = 0;
    fadeActive = false;
    reinitialisePending = true;
    currentIron = &iron[0];
    currentIir = oversamplingIndex > 0 ? iirOversamplers[0][static_cast<size_t> (oversamplingIndex - 1)].get() : nullptr;
}

void BloomEngine::setOversamplingFactor (int index) noexcept
{
    const int k = clampOversamplingIndex (index);
    oversamplingIndex = k;

    if (fadeActive)
    {
        fadeActive = false;
        modeCode[static_cast<size_t> (activeBank)] = -1;
        activeBank = 1 - activeBank;
        currentIron = &iron[static_cast<size_t> (activeBank)];
    }

    currentIir = k > 0 ? iirOversamplers[static_cast<size_t> (activeBank)][static_cast<size_t> (k - 1)].get() : nullptr;
    oversampledRate = sampleRate * static_cast<double> (1 << k);

    for (auto& s : satin)
        s.setRate (oversampledRate);

    if (k > 0)
        if (auto* other = iirOversamplers[static_cast<size_t> (1 - activeBank)][static_cast<size_t> (k - 1)].get())
            other->reset();

    clearCompensationDelays (-1);

    const auto sections = ellipticLowPassSections (k);
    for (auto* cascades : { &preCascades, &postCascades })
        for (auto& bank : *cascades)
            for (auto& cascade : bank)
                cascade.setSections (sections);

    updateAlignment();
    clearOffDelay (0);
    clearOffDelay (1);

    coefficient20Hz = static_cast<double> (std::exp (-ironConstants::dcTrackerOmegaF / static_cast<float> (oversampledRate)));

    for (auto& bank : iron)
    {
        currentIron = &bank;
        updateIronEmphasis();
    }
    currentIron = &iron[static_cast<size_t> (activeBank)];

    const auto latencies = computeBloomLatencies (k, currentIir != nullptr ? static_cast<double> (currentIir->getLatencyInSamples()) : 0.0);
    latencyMinimum = latencies.minimumPhase;
    latencyLinear = latencies.linearPhase;
    currentLatency = phaseLinear ? latencyLinear : latencyMinimum;

    for (auto& bank : linearOversamplers)
        for (auto& oversampler : bank)
            oversampler.reset();

    if (currentIir != nullptr)
        currentIir->reset();

    currentIron->clearEmphasisAndTanhDc();
    updateIronConstants();
}

void BloomEngine::updateAlignment() noexcept
{
    for (auto& bank : alignmentDelays)
        for (auto& delay : bank)
            delay.disable();
    alignmentActive = false;
    alignmentLatency = 0;

    if (oversamplingIndex == 0)
        return;

    const auto alignment = computeAlignment (oversamplingIndex);
    alignmentLatency = alignment.latency;
    for (auto& bank : alignmentDelays)
        for (auto& delay : bank)
            delay.setDelay (alignment.addedDelay);
    alignmentActive = alignmentDelays[0][0].isEnabled();
}

void BloomEngine::clearOffDelay (int bank) noexcept
{
    for (auto& ring : offRings[static_cast<size_t> (bank)])
        ring.fill (0.0f);
    offWrite[static_cast<size_t> (bank)] = { 0, 0 };
}

void BloomEngine::clearCascades (int bank) noexcept
{
    for (int b = 0; b < 2; ++b)
        if (bank < 0 || bank == b)
            for (int ch = 0; ch < 2; ++ch)
            {
                preCascades[static_cast<size_t> (b)][static_cast<size_t> (ch)].reset();
                postCascades[static_cast<size_t> (b)][static_cast<size_t> (ch)].reset();
            }
}

void BloomEngine::clearCompensationDelays (int bank) noexcept
{
    for (int b = 0; b < 2; ++b)
        if (bank < 0 || bank == b)
            for (int ch = 0; ch < 2; ++ch)
            {
                twoTimesCompensation[static_cast<size_t> (b)][static_cast<size_t> (ch)].reset();
                fourTimesCompensation[static_cast<size_t> (b)][static_cast<size_t> (ch)].reset();
            }
}

void BloomEngine::updateIronEmphasis() noexcept
{
    currentIron->designEmphasis (ironConstants, oversampledRate);
}

void BloomEngine::updateIronShelves() noexcept
{
    for (auto& bank : iron)
        bank.designOutputShelves (ironConstants, sampleRate);
}

void BloomEngine::updateIronConstants() noexcept
{
    ironDerived = makeIronDerivedConstants (ironConstants, oversampledRate, coefficient20Hz);
    for (auto& bank : iron)
    {
        currentIron = &bank;
        clearIronBank();
    }
    currentIron = &iron[static_cast<size_t> (activeBank)];
}

void BloomEngine::clearIronBank() noexcept { currentIron->clearKernel(); }
void BloomEngine::clearIronFilters() noexcept { currentIron->clearFilters(); }

IronPath BloomEngine::selectIronPath() const noexcept
{
    switch (oversamplingIndex)
    {
        case 1: return currentIron->getMode() == IronBank::airMode ? IronPath::residualAir2x : IronPath::residualBody2x;
        case 2: return IronPath::residual4x;
        case 3: return IronPath::antiderivative;
        default: return IronPath::tanhStage;
    }
}

void BloomEngine::runIronKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix) noexcept
{
    currentIron->processKernel (block, drive, mix, selectIronPath(), ironDerived);
}

void BloomEngine::applyCascade (int bank, const juce::dsp::AudioBlock<float>& block, bool pre) noexcept
{
    if (oversamplingIndex < 1)
        return;

    auto& cascades = pre ? preCascades[static_cast<size_t> (bank)] : postCascades[static_cast<size_t> (bank)];
    std::span<FractionalDelay> alignment;
    if (! pre && alignmentActive)
        alignment = alignmentDelays[static_cast<size_t> (bank)];
    applyCascadePass (block, cascades, alignment);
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

    const int c = static_cast<int> (std::min<size_t> ({ fullBlock.getNumChannels(), static_cast<size_t> (channelCount), 2 }));
    const auto block = fullBlock.getSubsetChannelBlock (0, static_cast<size_t> (c));
    const int n = static_cast<int> (block.getNumSamples());

    // Dry reference: the input's mono sum, delayed by the latency of the phase in use. (Dividing
    // by 1 or 2 is the same as multiplying by 1 or 0.5, exactly.)
    writeDryReference (block, c, n);

    const float amount = amountSmoother.skip (n);
    const int code = requestedModeCode();

    if (reinitialisePending)
    {
        modeCode[static_cast<size_t> (activeBank)] = code;
        bankPhaseLinear[static_cast<size_t> (activeBank)] = phaseLinear;
        reinitialisePending = false;
        if (code >= 4)
        {
            currentIron = &iron[static_cast<size_t> (activeBank)];
            currentIron->setMode (code - 4);
            updateIronEmphasis();
            clearIronFilters();
            clearIronBank();
        }
    }

    const auto active = static_cast<size_t> (activeBank);
    if (fadeActive)
    {
        if (code == modeCode[active] && phaseLinear == bankPhaseLinear[active])
        {
            // The request went back to the outgoing bank: run the fade the other way from the same
            // weight.
            activeBank = 1 - activeBank;
            fadePosition = fadeLength - fadePosition;
        }
    }
    else if (code != modeCode[active] || phaseLinear != bankPhaseLinear[active])
    {
        beginCrossfade (code);
    }

    if (! fadeActive)
    {
        processBank (activeBank, block, amount);
    }
    else
    {
        for (int ch = 0; ch < c; ++ch)
            juce::FloatVectorOperations::copy (fadeBuffer.getWritePointer (ch), block.getChannelPointer (static_cast<size_t> (ch)), n);

        processBank (activeBank, block, amount);
        const juce::dsp::AudioBlock<float> incoming (fadeBuffer.getArrayOfWritePointers(), static_cast<size_t> (c), 0, static_cast<size_t> (n));
        processBank (1 - activeBank, incoming, amount);

        for (int i = 0; i < n; ++i)
        {
            const double t = std::clamp (static_cast<double> (fadePosition + i) / static_cast<double> (fadeLength), 0.0, 1.0);
            const auto w = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t));
            for (int ch = 0; ch < c; ++ch)
            {
                float* out = block.getChannelPointer (static_cast<size_t> (ch));
                out[i] = w * incoming.getSample (ch, i) + (1.0f - w) * out[i];
            }
        }

        fadePosition += n;
        if (fadePosition >= fadeLength)
        {
            fadeActive = false;
            modeCode[static_cast<size_t> (activeBank)] = -1;
            activeBank = 1 - activeBank;
            currentIron = &iron[static_cast<size_t> (activeBank)];
        }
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
            dryMono[static_cast<size_t> (i)] = dryRing[(dryRingWrite - static_cast<std::uint32_t> (currentLatency)) & static_cast<std::uint32_t> (ringMask)];
            ++dryRingWrite;
        }
        return;
    }

    forEachRingStretch (dryRingSize, start, latency, n, [&] (int write, int read, int done, int length) {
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

void BloomEngine::beginCrossfade (int code) noexcept
{
    const auto b = static_cast<size_t> (activeBank);
    const int nb = 1 - activeBank;
    const auto nbIndex = static_cast<size_t> (nb);
    const int k = oversamplingIndex;

    modeCode[nbIndex] = code;
    bankPhaseLinear[nbIndex] = phaseLinear;

    if (k > 0)
    {
        if (auto* oversampler = iirOversamplers[nbIndex][static_cast<size_t> (k - 1)].get())
            oversampler->reset();
        linearOversamplers[nbIndex][static_cast<size_t> (k - 1)].reset();
    }

    clearCompensationDelays (nb);
    for (auto& delay : alignmentDelays[nbIndex])
        delay.reset();
    clearOffDelay (nb);
    clearCascades (nb);

    if (code < 4)
    {
        satin[nbIndex].clear();
    }
    else
    {
        currentIron = &iron[nbIndex];
        currentIron->setMode (code - 4);
        updateIronEmphasis();
        clearIronFilters();
        clearIronBank();
    }

    fadePosition = (bankPhaseLinear[nbIndex] || bankPhaseLinear[b]) ? -(2 * std::max (latencyMinimum, latencyLinear) + prerollMargin) : 0;
    fadeLength = std::max (1, static_cast<int> (std::lround (sampleRate * fadeSeconds)));
    fadeActive = true;
}

void BloomEngine::offDelay (int bank, const juce::dsp::AudioBlock<float>& block, int latency) noexcept
{
    const auto b = static_cast<size_t> (bank);
    const int numSamples = static_cast<int> (block.getNumSamples());
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
    {
        float* ring = offRings[b][ch].data();
        float* samples = block.getChannelPointer (ch);
        offWrite[b][ch] = forEachRingStretch (offRingSize, offWrite[b][ch], latency, numSamples, [&] (int write, int read, int done, int length) {
            std::copy_n (samples + done, length, ring + write);
            std::copy_n (ring + read, length, samples + done);
        });
    }
}

void BloomEngine::compensationDelay (int bank, const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (oversamplingIndex != 1 && oversamplingIndex != 2)
        return;

    auto& lines = oversamplingIndex == 1 ? twoTimesCompensation[static_cast<size_t> (bank)] : fourTimesCompensation[static_cast<size_t> (bank)];
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
        lines[ch].processInPlace (block.getChannelPointer (ch), static_cast<int> (block.getNumSamples()));
}

void BloomEngine::processBank (int bank, const juce::dsp::AudioBlock<float>& block, float amount) noexcept
{
    const auto b = static_cast<size_t> (bank);
    const int k = oversamplingIndex;
    const int code = modeCode[b];
    const int latency = bankPhaseLinear[b] ? latencyLinear : latencyMinimum;
    const bool linear = bankPhaseLinear[b] && k > 0;
    const juce::dsp::AudioBlock<const float> input (block);

    if (k > 0 && code == offModeCode && latency <= offRingSize - 1)
    {
        offDelay (bank, block, latency);
        return;
    }

    bankInProcess = bank;
    auto* iir = k > 0 ? iirOversamplers[b][static_cast<size_t> (k - 1)].get() : nullptr;
    auto* linearOversampler = linear ? &linearOversamplers[b][static_cast<size_t> (k - 1)] : nullptr;
    const auto channels = block.getNumChannels();

    if (code < 4)
    {
        auto& state = satin[b];
        const bool runsKernel = code != offModeCode && code > 0;
        if (runsKernel)
            state.updateDesign (code, std::clamp (static_cast<double> (amount), 0.0, 1.0));

        if (linearOversampler != nullptr)
        {
            const auto up = linearOversampler->processSamplesUp (input);
            if (runsKernel)
                state.process (up);
            linearOversampler->processSamplesDown (block);
        }
        else if (iir != nullptr)
        {
            const auto up = iir->processSamplesUp (input).getSubsetChannelBlock (0, channels);
            applyCascade (bank, up, true);
            if (runsKernel)
                state.process (up);
            applyCascade (bank, up, false);
            auto output = block;
            iir->processSamplesDown (output);
        }
        else if (runsKernel)
        {
            state.process (block);
        }
    }
    else
    {
        currentIron = &iron[b];
        currentIir = iir;
        currentLinear = linearOversampler;

        const IronConstants constants (ironConstants);
        const float drive = amount * constants.drivePerAmount() + constants.driveOffset() + 1.0f;
        const float makeup = 1.0f / ((amount * constants.drivePerAmount() + constants.driveOffset()) * constants.makeupFactor() + 1.0f);
        const float mix = amount * constants.mixPerAmount() + constants.mixOffset();

        if (currentLinear != nullptr)
        {
            const auto up = currentLinear->processSamplesUp (input);
            runIronKernel (up, drive, mix);
            currentLinear->processSamplesDown (block);
        }
        else if (currentIir != nullptr)
        {
            const auto up = currentIir->processSamplesUp (input).getSubsetChannelBlock (0, channels);
            applyCascade (bank, up, true);
            runIronKernel (up, drive, mix);
            applyCascade (bank, up, false);
            auto output = block;
            currentIir->processSamplesDown (output);
        }
        else
        {
            runIronKernel (block, drive, mix);
        }

        currentIron->processOutputStage (block, makeup, dcBlockCoefficient);

        // The residual paths carry their own half-band stage and so the whole delay already.
        const auto path = selectIronPath();
        if (path == IronPath::residualAir2x || path == IronPath::residualBody2x || path == IronPath::residual4x)
            return;
    }

    compensationDelay (bank, block);
}

void BloomEngine::writeValues (const juce::dsp::AudioBlock<float>& block, int c, float amount) noexcept
{
    const int n = static_cast<int> (block.getNumSamples());
    std::fill (values.begin(), values.begin() + n, 0.0f);
    valueCount = n;

    if (! (amount > silentAmount))
        return;

    const int shown = fadeActive ? -1 : modeCode[static_cast<size_t> (activeBank)];
    if (shown == SatinState::airMode || shown == SatinState::bodyMode)
    {
        const auto& state = satin[static_cast<size_t> (activeBank)];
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
