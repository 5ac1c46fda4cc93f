#pragma once

#include <cmath>

// Decibels to linear gain, single precision: 10^(0.05 dB), and silence at -100 dB and below.
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}
