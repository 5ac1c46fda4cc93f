#pragma once

#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/lanes/FractionalDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <span>

// One pass of the minimum-phase elliptic cascades over an oversampled block, in double precision:
// channel ch of the first min(block channels, cascades, 2) channels runs through cascades[ch] and
// then, when `alignment` is not empty (the post pass with the alignment active), through
// alignment[ch]. States that a non-finite sample reached are cleared at the end of the block.
void applyCascadePass (const juce::dsp::AudioBlock<float>& block, std::span<BiquadCascade> cascades,
                       std::span<FractionalDelay> alignment) noexcept;
