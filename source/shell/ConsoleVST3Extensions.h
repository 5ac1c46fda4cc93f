#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "dsp/MeterState.h"

// The processor's VST3-specific answers: a host that asks the edit controller for the PreSonus
// gain-reduction interface gets a new GainReductionReporter reading the shared meter state.
class ConsoleVST3Extensions : public juce::VST3ClientExtensions
{
public:
    explicit ConsoleVST3Extensions (std::shared_ptr<MeterState> state);
    ~ConsoleVST3Extensions() override;

    int32_t queryIEditController (const Steinberg::TUID interfaceId, void** result) override;

private:
    std::shared_ptr<MeterState> meterState;
};
