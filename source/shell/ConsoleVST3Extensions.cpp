/*
 * Hands a VST3 host a new GainReductionReporter, sharing the processor's meter state, when it asks
 * for the gain-reduction interface. Every other ID gets a null result and kNoInterface.
 */
#include "shell/ConsoleVST3Extensions.h"

#include "shell/GainReductionReporter.h"

ConsoleVST3Extensions::ConsoleVST3Extensions (std::shared_ptr<MeterState> state) : meterState (std::move (state)) {}

ConsoleVST3Extensions::~ConsoleVST3Extensions() = default;

int32_t ConsoleVST3Extensions::queryIEditController (const Steinberg::TUID interfaceId, void** result)
{
    if (result == nullptr)
        return Steinberg::kInvalidArgument;

    if (GainReductionReporter::isGainReductionInterface (interfaceId))
    {
        *result = static_cast<Presonus::IGainReductionInfo*> (new GainReductionReporter (meterState));
        return Steinberg::kResultOk;
    }

    *result = nullptr;
    return Steinberg::kNoInterface;
}
