#pragma once

// Latency bookkeeping of the Bloom engine's oversampling, in one place.
//
// Minimum phase: JUCE's polyphase IIR oversampler (integer latency), the elliptic cascades before
// and after the kernel, whose DC group delay (twice) is rounded up to whole host samples by the
// alignment delay, and the Iron kernel's own half-band stage at 2x and 4x.
// Linear phase: the LinearPhaseOversampler round trip and the same Iron stage.
// Every other route of a factor adds the Iron stage's delay with a host-rate delay line, so the
// latency of a factor and phase does not depend on the engine or its mode.

// Fixed figures of the Iron kernel's extra half-band stages.
namespace ironstage
{
// 2x: Body (path 5) upsamples the residual through a 31-tap half-band and delays it by 14 samples
// at twice the kernel rate; Air (path 8) replaces those 14 with a nested 27-tap half-band pair
// (13 + 13 samples at four times the rate, that is 13 at twice) plus 2 samples at four times.
inline constexpr int outerTaps = 31;
inline constexpr double outerBeta = 10.0;
inline constexpr int innerTaps = 27;
inline constexpr double innerBeta = 9.75;
inline constexpr int bodyResidualDelay = 14;
inline constexpr int innerResidualDelay = 2;

// 4x (path 9): a 15-tap half-band pair around a 2-sample residual delay.
inline constexpr int fourTimesTaps = 15;
inline constexpr double fourTimesBeta = 8.25;
inline constexpr int fourTimesResidualDelay = 2;

// Delay of each route in samples of twice the kernel rate, and of the kernel's matching dry and
// linear-branch delay lines in samples of the kernel rate.
constexpr int halfLength (int taps)
{
    return (taps - 1) / 2;
}
inline constexpr int bodyRouteDelay = halfLength (outerTaps) + bodyResidualDelay + halfLength (outerTaps);
inline constexpr int airRouteDelay = halfLength (outerTaps) + (2 * halfLength (innerTaps) + innerResidualDelay) / 2
                                     + halfLength (outerTaps);
inline constexpr int fourTimesRouteDelay = halfLength (fourTimesTaps) + fourTimesResidualDelay
                                           + halfLength (fourTimesTaps);
static_assert (bodyRouteDelay == airRouteDelay, "Air and Body must have the same latency at 2x");
static_assert (bodyRouteDelay % 2 == 0 && fourTimesRouteDelay % 2 == 0);

inline constexpr int twoTimesStageDelay = bodyRouteDelay / 2;       // 22 at the kernel rate (2x)
inline constexpr int fourTimesStageDelay = fourTimesRouteDelay / 2; // 8 at the kernel rate (4x)
static_assert (twoTimesStageDelay % 2 == 0 && fourTimesStageDelay % 4 == 0,
               "the Iron stages must delay by whole host samples");
} // namespace ironstage

// Oversampling index (0..3 for 1x, 2x, 4x, 8x) from any int: out-of-range values are clamped.
int clampOversamplingIndex (int index) noexcept;

// Delay of the Iron kernel's extra stage in host samples: 11 at 2x, 2 at 4x, 0 otherwise. Routes
// without that stage delay their output by the same amount at the host rate.
int ironStageHostDelay (int factorIndex) noexcept;

// The alignment of the minimum-phase cascades for a factor. The pre and post cascades together
// delay by e = 2 g / D host samples at DC (g their DC group delay in oversampled samples,
// D = 2^k); the alignment adds f = (ceil(e) - e) D oversampled samples after the post cascade so
// that the total is a whole number of host samples.
struct OversamplingAlignment
{
    double cascadeGroupDelay = 0.0; // g, oversampled samples, one cascade
    double cascadeHostDelay = 0.0;  // e, host samples, both cascades
    int latency = 0;                // ceil(e - 1e-9), host samples
    double addedDelay = 0.0;        // f, oversampled samples, for FractionalDelay::setDelay
};

// From the elliptic table of the factor (ellipticLowPassSections); all zero at 1x.
OversamplingAlignment computeAlignment (int factorIndex) noexcept;

struct BloomLatencies
{
    int minimumPhase = 0;
    int linearPhase = 0;
};

// The engine's latency in host samples for both phases at `factorIndex` (clamped to 0..3).
// `iirOversamplerLatency` is what juce::dsp::Oversampling<float>::getLatencyInSamples() reports
// for that factor's minimum-phase oversampler (ignored at 1x); its nearest integer is used.
//   minimum = round(iir) + alignment + Iron stage;  linear = LinearPhaseOversampler + Iron stage.
BloomLatencies computeBloomLatencies (int factorIndex, double iirOversamplerLatency) noexcept;
