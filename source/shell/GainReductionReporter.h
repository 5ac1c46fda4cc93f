#pragma once

#include "shell/JuceCompat.h"

#include <atomic>
#include <memory>

#include "dsp/MeterState.h"

// Answers a VST3 host's gain-reduction queries (the PreSonus extension interface) from the shared
// meter state. Reference counted in the COM manner: created with one reference, deleted by the
// release that drops the last. Holding the meter state keeps the values readable after the
// processor is gone.
//
// Interface IDs are compared with the SDK's own constants and helper: on Linux they are not in
// COM byte order, and the SDK's FUID class (defined only in the VST3 wrapper) is never touched,
// so this file links into every format.
class GainReductionReporter final : public Presonus::IGainReductionInfo
{
public:
    explicit GainReductionReporter (std::shared_ptr<MeterState> state);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** result) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // The overall gain reduction in dB as a negative number (6 dB of reduction reads -6).
    double PLUGIN_API getGainReductionValueInDb() override;

    static bool isGainReductionInterface (const Steinberg::TUID interfaceId);

private:
    virtual ~GainReductionReporter() = default;

    std::atomic<Steinberg::uint32> refCount { 1 };
    std::shared_ptr<MeterState> meterState;
};
