#pragma once

#include "dsp/bloom/oversampling/BiquadCascade.h"

#include <span>

// Fixed elliptic low-pass cascades that the minimum-phase oversampling path runs before and after
// the colour kernel at the oversampled rate. In host terms each has 0.01 dB passband ripple up to
// 0.44 fs and at least 90 dB attenuation from fs / 2.
//   factor index 2 (4x): 7 sections;  3 (8x): 7 sections;  anything else (2x, and 1x where no
//   cascade runs): 6 sections.
std::span<const Biquad<double>> ellipticLowPassSections (int factorIndex) noexcept;
