#include "dsp/FilterPair.h"

#include <algorithm>
#include <cmath>

namespace
{
// One step of juce::dsp::StateVariableTPTFilter::processSample, in the same float operations.
struct SvfStep
{
    float g, h, r2;

    // Returns the high-pass output; the low-pass output goes to `lowPass`.
    float operator() (float x, float& s1, float& s2, float& lowPass) const noexcept
    {
        const float yHP = h * (x - s1 * (g + r2) - s2);
        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;
        lowPass = yLP;
        return yHP;
    }
};
} // namespace

void FilterPair::States::reset() noexcept
{
    std::fill (s1.begin(), s1.end(), 0.0f);
    std::fill (s2.begin(), s2.end(), 0.0f);
}

// As juce::dsp::StateVariableTPTFilter does at the end of each block (JUCE_SNAP_TO_ZERO).
void FilterPair::States::snapToZero() noexcept
{
    for (auto* v : { &s1, &s2 })
        for (auto& x : *v)
            if (! (x < -1.0e-8f || x > 1.0e-8f))
                x = 0.0f;
}

FilterPair::FilterPair()
{
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

void FilterPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 && std::isfinite (spec.sampleRate) ? spec.sampleRate : 0.0;
    preparedChannels = std::max<size_t> (1, spec.numChannels);

    // The filters are always prepared with a usable rate and at least one channel; with no rate
    // they are never run.
    auto filterSpec = spec;
    filterSpec.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    filterSpec.numChannels = static_cast<juce::uint32> (preparedChannels);

    for (auto* filter : { &hpf, &lpf })
    {
        filter->prepare (filterSpec);
        filter->setResonance (resonance);
        filter->reset();
    }
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    for (auto* states : { &hpfStates, &lpfStates })
    {
        states->s1.assign (preparedChannels, 0.0f);
        states->s2.assign (preparedChannels, 0.0f);
    }

    if (sampleRate > 0.0)
        applyCutoffs (hpf.getCutoffFrequency(), lpf.getCutoffFrequency());
    else
        hpfOn = lpfOn = false;

    hpfNeedsReset = lpfNeedsReset = false;
}

void FilterPair::setCutoffs (float hpfFreq, float lpfFreq) noexcept
{
    if (! (sampleRate > 0.0))
    {
        hpfOn = lpfOn = false;
        return;
    }

    hpfOn = hpfFreq > hpfOffAtOrBelowHz;
    lpfOn = lpfFreq < lpfOffAtOrAboveHz;

    // A non-finite value is treated as the end of the range where the filter is off.
    if (! std::isfinite (hpfFreq))
        hpfFreq = hpfMinHz;
    if (! std::isfinite (lpfFreq))
        lpfFreq = lpfMaxHz;

    applyCutoffs (hpfFreq, lpfFreq);
}

void FilterPair::applyCutoffs (float hpfFreq, float lpfFreq) noexcept
{
    const float highestCutoff = nyquistLimit * static_cast<float> (sampleRate);
    hpf.setCutoffFrequency (std::min (std::clamp (hpfFreq, hpfMinHz, hpfMaxHz), highestCutoff));
    lpf.setCutoffFrequency (std::min (std::clamp (lpfFreq, lpfMinHz, lpfMaxHz), highestCutoff));
    hpfCoefficients = coefficientsOf (hpf);
    lpfCoefficients = coefficientsOf (lpf);
}

// StateVariableTPTFilter::update(), term for term, at the rate the filters were prepared with.
FilterPair::Coefficients
FilterPair::coefficientsOf (const juce::dsp::StateVariableTPTFilter<float>& filter) const noexcept
{
    Coefficients c;
    c.g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * filter.getCutoffFrequency() / sampleRate));
    c.r2 = static_cast<float> (1.0 / filter.getResonance());
    c.h = static_cast<float> (1.0 / (1.0 + c.r2 * c.g + c.g * c.g));
    return c;
}

void FilterPair::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! (sampleRate > 0.0) || block.getNumSamples() == 0 || block.getNumChannels() == 0 || ! (hpfOn || lpfOn))
        return;

    const auto numChannels = std::min (block.getNumChannels(), preparedChannels);

    // A filter whose output went non-finite in an earlier block starts again from silence.
    if (hpfOn && hpfNeedsReset)
        hpfStates.reset();
    if (lpfOn && lpfNeedsReset)
        lpfStates.reset();

    bool highPassFinite = true, lowPassFinite = true;
    if (hpfOn && lpfOn)
        runChannels<true, true> (block, numChannels, highPassFinite, lowPassFinite);
    else if (hpfOn)
        runChannels<true, false> (block, numChannels, highPassFinite, lowPassFinite);
    else
        runChannels<false, true> (block, numChannels, highPassFinite, lowPassFinite);

    // A non-finite state shows in the last output sample of its channel.
    if (hpfOn)
    {
        hpfStates.snapToZero();
        hpfNeedsReset = ! highPassFinite;
    }
    if (lpfOn)
    {
        lpfStates.snapToZero();
        lpfNeedsReset = ! lowPassFinite;
    }
}

// Two channels at a time, both filters in one pass when both are on: each channel and filter is
// its own recursion, so the four run side by side instead of one after the other.
template <bool HighPass, bool LowPass>
void FilterPair::runChannels (const juce::dsp::AudioBlock<float>& block, size_t numChannels, bool& highPassFinite,
                              bool& lowPassFinite) noexcept
{
    const SvfStep high { hpfCoefficients.g, hpfCoefficients.h, hpfCoefficients.r2 };
    const SvfStep low { lpfCoefficients.g, lpfCoefficients.h, lpfCoefficients.r2 };
    const auto numSamples = block.getNumSamples();

    for (size_t first = 0; first < numChannels; first += 2)
    {
        const bool pair = first + 1 < numChannels;
        float* a = block.getChannelPointer (first);
        float* b = block.getChannelPointer (pair ? first + 1 : first);
        float ha1 = hpfStates.s1[first], ha2 = hpfStates.s2[first], la1 = lpfStates.s1[first],
              la2 = lpfStates.s2[first];
        const size_t second = pair ? first + 1 : first;
        float hb1 = hpfStates.s1[second], hb2 = hpfStates.s2[second], lb1 = lpfStates.s1[second],
              lb2 = lpfStates.s2[second];
        float lastHighA = 0.0f, lastHighB = 0.0f, unused = 0.0f;

        for (size_t i = 0; i < numSamples; ++i)
        {
            float x = a[i];
            if constexpr (HighPass)
                lastHighA = x = high (x, ha1, ha2, unused);
            if constexpr (LowPass)
                low (x, la1, la2, x);
            a[i] = x;

            if (pair)
            {
                float y = b[i];
                if constexpr (HighPass)
                    lastHighB = y = high (y, hb1, hb2, unused);
                if constexpr (LowPass)
                    low (y, lb1, lb2, y);
                b[i] = y;
            }
        }

        hpfStates.s1[first] = ha1;
        hpfStates.s2[first] = ha2;
        lpfStates.s1[first] = la1;
        lpfStates.s2[first] = la2;
        if (pair)
        {
            hpfStates.s1[second] = hb1;
            hpfStates.s2[second] = hb2;
            lpfStates.s1[second] = lb1;
            lpfStates.s2[second] = lb2;
        }

        const size_t last = numSamples - 1;
        highPassFinite = highPassFinite && std::isfinite (lastHighA) && (! pair || std::isfinite (lastHighB));
        lowPassFinite = lowPassFinite && std::isfinite (a[last]) && (! pair || std::isfinite (b[last]));
    }
}
