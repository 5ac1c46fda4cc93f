#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The channel strip's high-pass and low-pass filters: two second-order (12 dB per octave,
// Q 0.7071) state-variable TPT filters, each with an on/off flag. The high-pass runs first.
//
// The driver calls prepare() from prepareToPlay, then every block setCutoffs() with the raw
// parameter values and process() on the block. The JUCE filters hold the type, cutoff and
// resonance; the block runs their exact per-sample step (same coefficients, same float
// operations, the same snapping of tiny states to zero after each block) with the states here,
// both filters and both channels in one pass. Both cutoffs are set every block whether the
// filter is on or not; switching a filter off keeps its state, so it resumes from it.
struct FilterPair
{
    static constexpr float resonance = 0.7071f;
    static constexpr float hpfOffAtOrBelowHz = 20.5f;
    static constexpr float lpfOffAtOrAboveHz = 19500.0f;
    static constexpr float hpfMinHz = 10.0f, hpfMaxHz = 1000.0f;
    static constexpr float lpfMinHz = 1000.0f, lpfMaxHz = 22000.0f;
    static constexpr float nyquistLimit = 0.49f; // highest cutoff as a fraction of the rate

    juce::dsp::StateVariableTPTFilter<float> hpf;
    juce::dsp::StateVariableTPTFilter<float> lpf;
    bool hpfOn = false;
    bool lpfOn = false;

    FilterPair();

    // Sets types and resonance, brings the coefficients up to date for the rate and clears the
    // states. A rate of 0 or less leaves both filters out of the signal path until the next prepare.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // On/off from the raw parameter values (high-pass on above 20.5 Hz, low-pass on below
    // 19500 Hz) and the cutoffs: high-pass clamped to 10..1000 Hz, low-pass to 1000..22000 Hz,
    // both then limited to 0.49 x the rate, so that no cutoff reaches Nyquist at any rate.
    void setCutoffs (float hpfFreq, float lpfFreq) noexcept;

    // Runs the filters that are on over the block in place (at most the prepared channel count).
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    // The coefficients juce::dsp::StateVariableTPTFilter derives from its cutoff and resonance.
    struct Coefficients
    {
        float g = 0.0f, h = 1.0f, r2 = 0.0f;
    };

    // One filter's integrator states, one per prepared channel.
    struct States
    {
        std::vector<float> s1, s2;
        void reset() noexcept;
        void snapToZero() noexcept;
    };

    void applyCutoffs (float hpfFreq, float lpfFreq) noexcept;
    Coefficients coefficientsOf (const juce::dsp::StateVariableTPTFilter<float>& filter) const noexcept;
    template <bool HighPass, bool LowPass>
    void runChannels (const juce::dsp::AudioBlock<float>& block, size_t numChannels, bool& highPassFinite,
                      bool& lowPassFinite) noexcept;

    double sampleRate = 0.0;
    size_t preparedChannels = 0;
    Coefficients hpfCoefficients, lpfCoefficients;
    States hpfStates, lpfStates;

    // Set when a filter's output went non-finite (its state with it); the filter is cleared before
    // it runs again, instead of producing NaN until the next prepare.
    bool hpfNeedsReset = false;
    bool lpfNeedsReset = false;
};
