#include "dsp/bloom/oversampling/CascadePass.h"

#include "dsp/lanes/DoublePair.h"

#include <algorithm>
#include <type_traits>

namespace
{
// Bit 2 i of a unit mask: section i has b0 = 1 exactly; bit 2 i + 1: b2 = 1 exactly. A product by
// such a coefficient is the sample itself (the samples between sections are results of additions,
// never denormal under flush-to-zero), so those multiplications are left out.
unsigned unitMaskOf (std::span<const Biquad<double>> sections) noexcept
{
    unsigned mask = 0;
    for (std::size_t i = 0; i < sections.size() && i < 16; ++i)
    {
        if (i > 0 && sections[i].b0 == 1.0)
            mask |= 1u << (2 * i);
        if (i > 0 && sections[i].b2 == 1.0)
            mask |= 1u << (2 * i + 1);
    }
    return mask;
}

// The unit mask of the 2x elliptic table, which the typical route runs: a cascade with that mask
// takes a version compiled for it; any other takes the general one.
constexpr unsigned twoTimesUnitMask = 0b01'11'01'11'11'00;

// One cascade of `Sections` sections per channel, with the states in registers for the block; with
// `Stereo` both channels run side by side in the two lanes of a DoublePair (the same operations, in
// the same order, as BiquadCascade::processSample on each channel). `UnitMask` (see unitMaskOf)
// drops the products by coefficients of exactly 1.
template <int Sections, bool Stereo, unsigned UnitMask = 0>
void runCascades (float* const* samples, std::size_t numSamples, BiquadCascade* const* cascades,
                  FractionalDelay* const* delays) noexcept
{
    using V = std::conditional_t<Stereo, DoublePair, double>;
    const auto sections = cascades[0]->getSections();
    const auto stateOf = [&] (int section, double BiquadCascade::State::*member) -> V
    {
        if constexpr (Stereo)
            return V (cascades[0]->getState (section).*member, cascades[1]->getState (section).*member);
        else
            return cascades[0]->getState (section).*member;
    };

    constexpr auto count = static_cast<std::size_t> (Sections);
    Biquad<V> coefficients[count];
    V s1[count], s2[count];
    for (int i = 0; i < Sections; ++i)
    {
        coefficients[i] = Biquad<V> (sections[static_cast<std::size_t> (i)]);
        s1[i] = stateOf (i, &BiquadCascade::State::s1);
        s2[i] = stateOf (i, &BiquadCascade::State::s2);
    }

    // Both alignment delays a bare all-pass with one coefficient (the 2x case): it runs in the
    // lanes too, y = a x + x1 - a y1 as FractionalDelay::processSample.
    const bool pairedAllPass = Stereo && delays != nullptr && delays[0]->getIntegerDelay() == 0
                               && delays[1]->getIntegerDelay() == 0 && delays[0]->hasFractionalPart()
                               && delays[1]->hasFractionalPart()
                               && delays[0]->getCoefficient() == delays[1]->getCoefficient();
    const V allPass (delays != nullptr ? delays[0]->getCoefficient() : 0.0);
    V allPassX1, allPassY1;
    if constexpr (Stereo)
        if (pairedAllPass)
        {
            allPassX1 = V (delays[0]->allPassInput(), delays[1]->allPassInput());
            allPassY1 = V (delays[0]->allPassOutput(), delays[1]->allPassOutput());
        }

    for (std::size_t n = 0; n < numSamples; ++n)
    {
        V x;
        if constexpr (Stereo)
            x = DoublePair::fromFloats (samples[0][n], samples[1][n]);
        else
            x = samples[0][n];

        for (int i = 0; i < Sections; ++i)
        {
            const bool unitB0 = ((UnitMask >> (2 * i)) & 1u) != 0;
            const bool unitB2 = ((UnitMask >> (2 * i + 1)) & 1u) != 0;
            x = coefficients[i].step (x, s1[i], s2[i], unitB0, unitB2);
        }

        if constexpr (Stereo)
        {
            if (pairedAllPass)
            {
                const V y = allPass * x + allPassX1 - allPass * allPassY1;
                allPassX1 = x;
                allPassY1 = y;
                y.storeFloats (samples[0] + n, samples[1] + n);
            }
            else if (delays != nullptr)
            {
                samples[0][n] = static_cast<float> (delays[0]->processSample (x.lane0()));
                samples[1][n] = static_cast<float> (delays[1]->processSample (x.lane1()));
            }
            else
            {
                x.storeFloats (samples[0] + n, samples[1] + n);
            }
        }
        else
        {
            samples[0][n] = static_cast<float> (delays != nullptr ? delays[0]->processSample (x) : x);
        }
    }

    if constexpr (Stereo)
        if (pairedAllPass)
        {
            delays[0]->allPassInput() = allPassX1.lane0();
            delays[1]->allPassInput() = allPassX1.lane1();
            delays[0]->allPassOutput() = allPassY1.lane0();
            delays[1]->allPassOutput() = allPassY1.lane1();
        }

    for (int i = 0; i < Sections; ++i)
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch)
        {
            auto& state = cascades[ch]->getState (i);
            if constexpr (Stereo)
            {
                state.s1 = ch == 0 ? s1[i].lane0() : s1[i].lane1();
                state.s2 = ch == 0 ? s2[i].lane0() : s2[i].lane1();
            }
            else
            {
                state.s1 = s1[i];
                state.s2 = s2[i];
            }
        }
}

// Any other section count, one channel at a time.
void runCascadeGeneric (float* samples, std::size_t numSamples, BiquadCascade& cascade, FractionalDelay* delay) noexcept
{
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        double y = cascade.processSample (samples[i]);
        if (delay != nullptr)
            y = delay->processSample (y);
        samples[i] = static_cast<float> (y);
    }
}

template <bool Stereo>
bool runFixed (int sections, float* const* samples, std::size_t numSamples, BiquadCascade* const* cascades,
               FractionalDelay* const* delays) noexcept
{
    switch (sections)
    {
        case 6:
            if (unitMaskOf (cascades[0]->getSections()) == twoTimesUnitMask)
                runCascades<6, Stereo, twoTimesUnitMask> (samples, numSamples, cascades, delays);
            else
                runCascades<6, Stereo> (samples, numSamples, cascades, delays);
            return true;
        case 7: runCascades<7, Stereo> (samples, numSamples, cascades, delays); return true;
        default: return false;
    }
}
} // namespace

void applyCascadePass (const juce::dsp::AudioBlock<float>& block, std::span<BiquadCascade> cascades,
                       std::span<FractionalDelay> alignment) noexcept
{
    const auto numChannels = std::min ({ block.getNumChannels(), cascades.size(), std::size_t { 2 } });
    const auto numSamples = block.getNumSamples();
    if (numChannels == 0)
        return;

    float* samples[2] = { block.getChannelPointer (0), block.getChannelPointer (numChannels - 1) };
    BiquadCascade* cascadePointers[2] = { &cascades[0], &cascades[numChannels - 1] };
    FractionalDelay* delayPointers[2] = { alignment.size() > 0 ? &alignment[0] : nullptr,
                                          alignment.size() >= numChannels ? &alignment[numChannels - 1] : nullptr };
    const bool delayed = alignment.size() >= numChannels;
    const int sections = cascades[0].getNumSections();

    const bool sameTables = numChannels == 2 && cascades[1].getSections().data() == cascades[0].getSections().data()
                            && cascades[1].getNumSections() == sections;
    bool done = false;
    if (sameTables)
        done = runFixed<true> (sections, samples, numSamples, cascadePointers, delayed ? delayPointers : nullptr);

    if (! done)
        for (std::size_t ch = 0; ch < numChannels; ++ch)
        {
            FractionalDelay* delay = ch < alignment.size() ? &alignment[ch] : nullptr;
            if (! runFixed<false> (cascades[ch].getNumSections(), samples + ch, numSamples, cascadePointers + ch,
                                   delay != nullptr ? &delay : nullptr))
                runCascadeGeneric (samples[ch], numSamples, cascades[ch], delay);
        }

    for (std::size_t ch = 0; ch < numChannels; ++ch)
    {
        cascades[ch].resetIfNotFinite();
        if (ch < alignment.size())
            alignment[ch].resetIfNotFinite();
    }
}
