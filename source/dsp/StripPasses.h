#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/MeterState.h"
#include "dsp/StereoWidth.h"

#include <cmath>

// The strip's per-sample bookkeeping before and after the chain, each in one pass over the
// block's one or two channels instead of one pass per task: the scrub of non-finite samples, the
// meters' peak and RMS, the trims, the width stage and the output ring. The arithmetic and its
// order per sample are those of the separate passes, so the results are the same bits; the RMS
// sums stay sequential in double precision (as juce::AudioBuffer::getRMSLevel sums), and the two
// channels' sums run side by side.
namespace StripPasses
{
// The scrub of one sample: a non-finite sample becomes 0.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// What the output ring takes of a stereo sample.
inline float monoSum (float left, float right) noexcept
{
    return (left + right) * 0.5f;
}

// Peak (largest absolute sample) and RMS of each of up to two channels of one block.
struct ChannelLevels
{
    float peak[2] {};
    float rms[2] {};
};

// On channels[0..numChannels) (1 or 2): non-finite samples become 0, the result is copied to
// dry[channel] and measured, then multiplied by the trim's next value times `polarity` (the
// smoother advances once per sample). A peak of 0 is left for the caller to measure again (the
// sign of a zero peak follows JUCE's min/max search).
ChannelLevels conditionInput (float* const* channels, float* const* dry, int numChannels, int numSamples,
                              juce::SmoothedValue<float>& trim, float polarity) noexcept;

// On channels[0..numChannels) (1 or 2): the width stage on a pair, the output trim (every channel
// times the trim's next value), non-finite samples to 0, then the peak and RMS of the result and
// its mono sum ((L + R) x 0.5, or the one channel) into `ring` from `ringWrite` on (the caller
// advances the ring's index).
ChannelLevels finishOutput (float* const* channels, int numChannels, int numSamples, StereoWidth& width,
                            juce::SmoothedValue<float>& trim, MeterState::Ring& ring, int ringWrite) noexcept;
} // namespace StripPasses
