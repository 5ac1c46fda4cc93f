#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 34 parameters of the processor's tree, in host order, as ParameterList.h lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The host gain-reduction meter "Comp GR" (0..40 dB), added by the processor beside the tree.
std::unique_ptr<juce::AudioParameterFloat> createGainReductionMeterParameter();
