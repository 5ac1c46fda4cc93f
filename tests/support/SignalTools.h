#pragma once

// Small signal generators and measurements shared by the tests: sines, impulses, single-bin DFT,
// levels in dB and harmonic distortion. Everything is plain double-precision maths so the
// measurement never depends on the code under test.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace testsignals
{
inline constexpr double pi = std::numbers::pi;

inline double toDb (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1.0e-30));
}
inline double fromDb (double db)
{
    return std::pow (10.0, db / 20.0);
}

inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, double amplitude = 1.0,
                                double phase = 0.0)
{
    std::vector<float> out (static_cast<size_t> (numSamples));
    for (int n = 0; n < numSamples; ++n)
        out[static_cast<size_t> (n)] = static_cast<float> (amplitude
                                                           * std::sin (2.0 * pi * frequency * n / sampleRate + phase));
    return out;
}

inline std::vector<float> impulse (int numSamples, int position = 0, float height = 1.0f)
{
    std::vector<float> out (static_cast<size_t> (numSamples), 0.0f);
    if (position >= 0 && position < numSamples)
        out[static_cast<size_t> (position)] = height;
    return out;
}

// Complex DFT value of `x` at `frequency`, normalised so a sine of amplitude A reads |A|
// (over a whole number of periods, or with enough periods that leakage is small).
template <typename Sample>
std::complex<double> dftBin (const Sample* x, int numSamples, double frequency, double sampleRate)
{
    std::complex<double> sum { 0.0, 0.0 };
    const double w = 2.0 * pi * frequency / sampleRate;
    for (int n = 0; n < numSamples; ++n)
        sum += static_cast<double> (x[n]) * std::polar (1.0, -w * n);
    return sum * (2.0 / numSamples);
}

template <typename Sample>
double amplitudeAt (const std::vector<Sample>& x, double frequency, double sampleRate, int start = 0)
{
    return std::abs (dftBin (x.data() + start, static_cast<int> (x.size()) - start, frequency, sampleRate));
}

// Frequency response (as a complex gain) of an impulse response at `frequency`, unnormalised.
template <typename Sample>
std::complex<double> responseAt (const std::vector<Sample>& impulseResponse, double frequency, double sampleRate)
{
    std::complex<double> sum { 0.0, 0.0 };
    const double w = 2.0 * pi * frequency / sampleRate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return sum;
}

template <typename Sample>
double responseDb (const std::vector<Sample>& impulseResponse, double frequency, double sampleRate)
{
    return toDb (std::abs (responseAt (impulseResponse, frequency, sampleRate)));
}

template <typename Sample>
double peak (const std::vector<Sample>& x, int start = 0)
{
    double p = 0.0;
    for (size_t n = static_cast<size_t> (start); n < x.size(); ++n)
        p = std::max (p, std::abs (static_cast<double> (x[n])));
    return p;
}

template <typename Sample>
double rms (const std::vector<Sample>& x, int start = 0)
{
    double sum = 0.0;
    for (size_t n = static_cast<size_t> (start); n < x.size(); ++n)
        sum += static_cast<double> (x[n]) * static_cast<double> (x[n]);
    const auto count = x.size() - static_cast<size_t> (start);
    return count > 0 ? std::sqrt (sum / static_cast<double> (count)) : 0.0;
}

// Index of the sample with the largest magnitude.
template <typename Sample>
int peakIndex (const std::vector<Sample>& x)
{
    int best = 0;
    for (size_t n = 0; n < x.size(); ++n)
        if (std::abs (x[n]) > std::abs (x[static_cast<size_t> (best)]))
            best = static_cast<int> (n);
    return best;
}

// Largest absolute difference between consecutive samples (a click shows as a large step).
template <typename Sample>
double largestStep (const std::vector<Sample>& x)
{
    double step = 0.0;
    for (size_t n = 1; n < x.size(); ++n)
        step = std::max (step, std::abs (static_cast<double> (x[n]) - static_cast<double> (x[n - 1])));
    return step;
}

template <typename Sample>
bool allFinite (const std::vector<Sample>& x)
{
    return std::all_of (x.begin(), x.end(), [] (Sample s) { return std::isfinite (s); });
}

// Total harmonic distortion of a steady sine at `fundamental` (harmonics 2..maxHarmonic below
// Nyquist), in dB relative to the fundamental. Measure over whole periods after settling.
template <typename Sample>
double thdDb (const std::vector<Sample>& x, double fundamental, double sampleRate, int start = 0, int maxHarmonic = 10)
{
    const double f1 = amplitudeAt (x, fundamental, sampleRate, start);
    double harmonics = 0.0;
    for (int h = 2; h <= maxHarmonic && h * fundamental < 0.5 * sampleRate; ++h)
    {
        const double a = amplitudeAt (x, h * fundamental, sampleRate, start);
        harmonics += a * a;
    }
    return toDb (std::sqrt (harmonics) / std::max (f1, 1.0e-30));
}
} // namespace testsignals
