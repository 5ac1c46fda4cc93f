/*
 * Runs one bank's Bloom route on a block, in place. The route is either a short ring delay for
 * Off, or the Satin or Iron kernel run inside the oversampler picked by the factor and the phase.
 * prepare must come first, since it creates the minimum-phase oversamplers for 2x, 4x and 8x.
 * setOversampling, armRoute, adoptRoute and reset then zero the states that a change needs. On the
 * minimum-phase path the upsampled block goes through the pre cascade, the kernel and the post
 * cascade (with the optional alignment) before being downsampled. Routes without the Iron residual
 * stage then take a host-rate compensation delay.
 */
#include "dsp/bloom/BloomBank.h"

#include <algorithm>
#include <cstddef>

#include "dsp/bloom/oversampling/CascadePass.h"
#include "dsp/bloom/oversampling/OversamplingLatency.h"
#include "dsp/lanes/RingStretches.h"

namespace
{
// Sides of the kernel for applyCascade.
constexpr bool beforeKernel = true;
// Named values for applyCascade's `pre` argument.
constexpr bool afterKernel = false;

// The Iron paths whose kernel runs its own half-band stage, and so carries the delay that the
// other routes of the factor add with a compensation delay.
constexpr bool hasOwnStageDelay (IronPath path) noexcept
{
    // These are the paths selectIronPath picks at factor indices 1 and 2.
    return path == IronPath::residualAir2x || path == IronPath::residualBody2x || path == IronPath::residual4x;
}

int ironModeOf (BloomRoute route) noexcept
{
    // Air routes map to the air mode; every other route maps to the body mode.
    return isAirRoute (route) ? IronBank::airMode : IronBank::bodyMode;
}

int satinModeOf (BloomRoute route) noexcept
{
    return isAirRoute (route) ? SatinState::airMode : SatinState::bodyMode;
}
} // namespace

void BloomBank::prepare (int channels, int maxBlockSize, double hostRate)
{
    // Stage k gives a factor of 2^k, stored at k - 1. The last two arguments ask JUCE for maximum
    // quality and an integer latency.
    for (size_t k = 1; k <= 3; ++k)
    {
        auto oversampler = std::make_unique<IirOversampler> (static_cast<size_t> (channels), k,
                                                             IirOversampler::filterHalfBandPolyphaseIIR, true, true);
        oversampler->initProcessing (static_cast<size_t> (maxBlockSize));
        iirOversamplers[k - 1] = std::move (oversampler);
    }

    for (int k = 1; k <= 3; ++k)
        linearOversampler (k).prepare (channels, k, maxBlockSize);

    satin.prepare (maxBlockSize);
    satin.setRate (hostRate);

    iron.prepare();
    // Argument 1 is the 2x factor index and 2 is the 4x index, matching compensationDelay.
    for (auto& line : twoTimesCompensation)
        line.setDelay (ironStageHostDelay (1));
    for (auto& line : fourTimesCompensation)
        line.setDelay (ironStageHostDelay (2));
}

void BloomBank::reset() noexcept
{
    iron.clearFilters();
    iron.clearKernel();

    clearCompensationDelays();
    clearAlignmentDelays();
    clearOffDelay();
    clearCascades();

    for (auto& oversampler : iirOversamplers)
        if (oversampler != nullptr)
            oversampler->reset();
    resetLinearOversamplers();
    satin.clear();

    // With no route set, the next block needs adoptRoute or armRoute before anything runs.
    modeCode = BloomRoute::none;
}

void BloomBank::setOversampling (int factorIndex, double oversampledRate,
                                 std::span<const Biquad<double>> cascadeSections, const IronTable& constants) noexcept
{
    // Only the new factor's minimum-phase oversampler is reset, but all the linear-phase ones are.
    satin.setRate (oversampledRate);
    if (auto* oversampler = iirOversampler (factorIndex))
        oversampler->reset();
    resetLinearOversamplers();

    clearCompensationDelays();
    // Loading the sections also zeroes all four cascades.
    setCascadeSections (cascadeSections);
    clearOffDelay();

    iron.designEmphasis (constants, oversampledRate);
    iron.clearKernel();
}

void BloomBank::setAlignmentDelay (double oversampledSamples) noexcept
{
    for (auto& delay : alignmentDelays)
        delay.setDelay (oversampledSamples);
}

void BloomBank::disableAlignment() noexcept
{
    for (auto& delay : alignmentDelays)
        delay.disable();
}

void BloomBank::designIronShelves (const IronTable& constants, double hostRate) noexcept
{
    iron.designOutputShelves (constants, hostRate);
}

double BloomBank::iirLatency (int factorIndex) const noexcept
{
    const auto* oversampler = iirOversampler (factorIndex);
    // This returns 0 at 1x and also before prepare, when no oversampler exists.
    return oversampler != nullptr ? static_cast<double> (oversampler->getLatencyInSamples()) : 0.0;
}

void BloomBank::adoptRoute (BloomRoute route, bool linear, const Context& context) noexcept
{
    // Nothing around the kernel is cleared here, and the Satin state is kept.
    modeCode = route;
    phaseLinear = linear;
    if (runsIron (route))
        armIron (route, context);
}

void BloomBank::armRoute (BloomRoute route, bool linear, const Context& context) noexcept
{
    // The Satin state is cleared only for routes without Iron; Iron routes restart their kernel in
    // armIron instead.
    clearRouting (context.factorIndex);
    adoptRoute (route, linear, context);
    if (! runsIron (route))
        satin.clear();
}

void BloomBank::armIron (BloomRoute route, const Context& context) noexcept
{
    // The mode is set before the emphasis is designed for it, and the filters and kernel are
    // cleared after.
    iron.setMode (ironModeOf (route));
    updateIronEmphasis (context);
    iron.clearFilters();
    iron.clearKernel();
}

void BloomBank::updateIronEmphasis (const Context& context) noexcept
{
    iron.designEmphasis (context.ironConstants, context.oversampledRate);
}

void BloomBank::clearRouting (int factorIndex) noexcept
{
    // At 1x there is no oversampler, and linearOversampler(0) would index slot -1.
    if (factorIndex > 0)
    {
        if (auto* oversampler = iirOversampler (factorIndex))
            oversampler->reset();
        linearOversampler (factorIndex).reset();
    }

    clearCompensationDelays();
    clearAlignmentDelays();
    clearOffDelay();
    clearCascades();
}

BloomBank::IirOversampler* BloomBank::iirOversampler (int factorIndex) const noexcept
{
    return factorIndex > 0 ? iirOversamplers[static_cast<size_t> (factorIndex - 1)].get() : nullptr;
}

LinearPhaseOversampler& BloomBank::linearOversampler (int factorIndex) noexcept
{
    // Precondition: factorIndex must be 1..3.
    return linearOversamplers[static_cast<size_t> (factorIndex - 1)];
}

void BloomBank::clearOffDelay() noexcept
{
    for (auto& ring : offRings)
        ring.fill (0.0f);
    // With the rings zeroed and the write positions reset, the first `latency` samples out are
    // silence.
    offWrite = { 0, 0 };
}

void BloomBank::clearCascades() noexcept
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        preCascades[ch].reset();
        postCascades[ch].reset();
    }
}

void BloomBank::clearCompensationDelays() noexcept
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        twoTimesCompensation[ch].reset();
        fourTimesCompensation[ch].reset();
    }
}

void BloomBank::clearAlignmentDelays() noexcept
{
    for (auto& delay : alignmentDelays)
        delay.reset();
}

void BloomBank::resetLinearOversamplers() noexcept
{
    for (auto& oversampler : linearOversamplers)
        oversampler.reset();
}

void BloomBank::setCascadeSections (std::span<const Biquad<double>> sections) noexcept
{
    for (auto& cascade : preCascades)
        cascade.setSections (sections);
    for (auto& cascade : postCascades)
        cascade.setSections (sections);
}

void BloomBank::offDelay (const juce::dsp::AudioBlock<float>& block, int latency) noexcept
{
    const int numSamples = static_cast<int> (block.getNumSamples());
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
    {
        float* ring = offRings[ch].data();
        float* samples = block.getChannelPointer (ch);
        // The ring is processed in contiguous stretches. In each one the input is written before
        // the delayed stretch is read, and the call returns the next write position.
        offWrite[ch] = forEachRingStretch (offRingSize, offWrite[ch], latency, numSamples,
                                           [&] (int write, int read, int done, int length)
                                           {
            std::copy_n (samples + done, length, ring + write);
            std::copy_n (ring + read, length, samples + done);
        });
    }
}

void BloomBank::compensationDelay (const juce::dsp::AudioBlock<float>& block, int factorIndex) noexcept
{
    // Only 2x and 4x have compensation lines; at 1x and 8x the block is left as it is.
    if (factorIndex != 1 && factorIndex != 2)
        return;

    auto& lines = factorIndex == 1 ? twoTimesCompensation : fourTimesCompensation;
    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
        lines[ch].processInPlace (block.getChannelPointer (ch), static_cast<int> (block.getNumSamples()));
}

void BloomBank::process (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept
{
    const int k = context.factorIndex;
    // This uses the latency of the bank's own phase, which can differ from the other bank's during
    // a cross-fade.
    const int latency = phaseLinear ? context.latencyLinear : context.latencyMinimum;

    // For example, a latency of 255 fits the 256-slot ring. A latency of 256 falls through to
    // runSatinRoute, which runs the oversamplers with no kernel and so reaches the same latency.
    if (k > 0 && modeCode == BloomRoute::off && latency <= offRingSize - 1)
    {
        offDelay (block, latency);
        return;
    }

    if (runsIron (modeCode))
    {
        runIronRoute (block, amount, context);

        // The residual paths carry their own half-band stage and so the whole delay already.
        if (hasOwnStageDelay (selectIronPath (k)))
            return;
    }
    else
    {
        runSatinRoute (block, amount, context);
    }

    compensationDelay (block, k);
}

template <typename Kernel>
void BloomBank::runOversampled (const juce::dsp::AudioBlock<float>& block, const Context& context,
                                Kernel&& kernel) noexcept
{
    const int k = context.factorIndex;
    const juce::dsp::AudioBlock<const float> input (block);

    // The linear-phase path uses neither the cascades nor the alignment delay.
    if (phaseLinear && k > 0)
    {
        auto& oversampler = linearOversampler (k);
        kernel (oversampler.processSamplesUp (input));
        oversampler.processSamplesDown (block);
    }
    else if (auto* oversampler = iirOversampler (k))
    {
        // The oversampler was built for the prepared channel count, which can exceed the block's,
        // so only the block's channels are processed.
        const auto up = oversampler->processSamplesUp (input).getSubsetChannelBlock (0, block.getNumChannels());
        applyCascade (up, beforeKernel, context);
        kernel (up);
        applyCascade (up, afterKernel, context);
        // processSamplesDown takes a non-const block, so a copy of the view writes into the same
        // samples.
        auto output = block;
        oversampler->processSamplesDown (output);
    }
    else
    {
        // At 1x the kernel runs at the host rate, with no cascades and no alignment.
        kernel (block);
    }
}

void BloomBank::runSatinRoute (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept
{
    // For Off the kernel is skipped, but the oversamplers still run so the latency matches the
    // kernel routes.
    const bool runsKernel = runsSatin (modeCode);
    if (runsKernel)
        satin.updateDesign (satinModeOf (modeCode), std::clamp (static_cast<double> (amount), 0.0, 1.0));

    runOversampled (block, context,
                    [&] (const juce::dsp::AudioBlock<float>& atRate)
                    {
        if (runsKernel)
            satin.process (atRate);
    });
}

void BloomBank::runIronRoute (const juce::dsp::AudioBlock<float>& block, float amount, const Context& context) noexcept
{
    const IronConstants constants (context.ironConstants);
    // Drive and makeup share a = amount × drivePerAmount + driveOffset. For example, a = 1 with a
    // makeupFactor of 0.5 gives a drive of 2 and a makeup of 1 / 1.5 ≈ 0.667.
    const float drive = amount * constants.drivePerAmount() + constants.driveOffset() + 1.0f;
    const float makeup = 1.0f
                         / ((amount * constants.drivePerAmount() + constants.driveOffset()) * constants.makeupFactor()
                            + 1.0f);
    const float mix = amount * constants.mixPerAmount() + constants.mixOffset();

    runOversampled (block, context,
                    [&] (const juce::dsp::AudioBlock<float>& atRate) { runIronKernel (atRate, drive, mix, context); });

    // The output stage runs at the host rate after downsampling, with the makeup gain and the
    // DC-blocker coefficient.
    iron.processOutputStage (block, makeup, context.dcBlockCoefficient);
}

IronPath BloomBank::selectIronPath (int factorIndex) const noexcept
{
    // At 1x and at any index outside 1..3 the tanh stage is used.
    switch (factorIndex)
    {
        case 1: return iron.getMode() == IronBank::airMode ? IronPath::residualAir2x : IronPath::residualBody2x;
        case 2: return IronPath::residual4x;
        case 3: return IronPath::antiderivative;
        default: return IronPath::tanhStage;
    }
}

void BloomBank::runIronKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix,
                               const Context& context) noexcept
{
    iron.processKernel (block, drive, mix, selectIronPath (context.factorIndex), context.ironDerived);
}

void BloomBank::applyCascade (const juce::dsp::AudioBlock<float>& block, bool pre, const Context& context) noexcept
{
    auto& cascades = pre ? preCascades : postCascades;
    // An empty span means no alignment delay; only the post pass with alignment active gets the
    // delays.
    std::span<FractionalDelay> alignment;
    if (! pre && context.alignmentActive)
        alignment = alignmentDelays;
    applyCascadePass (block, cascades, alignment);
}
