/*
 * Implements COM-style reference counting and interface lookup for the gain-reduction reporter,
 * and reads the overall reduction from the shared meter state. queryInterface answers only the
 * base interface and the gain-reduction interface.
 */
#include "shell/GainReductionReporter.h"

GainReductionReporter::GainReductionReporter (std::shared_ptr<MeterState> state) : meterState (std::move (state)) {}

bool GainReductionReporter::isGainReductionInterface (const Steinberg::TUID interfaceId)
{
    return interfaceId != nullptr
           && Steinberg::FUnknownPrivate::iidEqual (interfaceId, Presonus::IGainReductionInfo_iid);
}

Steinberg::tresult PLUGIN_API GainReductionReporter::queryInterface (const Steinberg::TUID interfaceId, void** result)
{
    if (result == nullptr)
        return Steinberg::kInvalidArgument;

    if (interfaceId != nullptr
        && (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown_iid)
            || isGainReductionInterface (interfaceId)))
    {
        // The reference is added before the pointer is handed out, so the caller's later release
        // balances it.
        addRef();
        *result = this;
        return Steinberg::kResultOk;
    }

    *result = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API GainReductionReporter::addRef()
{
    return ++refCount;
}

Steinberg::uint32 PLUGIN_API GainReductionReporter::release()
{
    // The returned count comes from the decrement itself, so no member is read after the object
    // deletes itself.
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

double PLUGIN_API GainReductionReporter::getGainReductionValueInDb()
{
    if (meterState == nullptr)
        return 0.0;

    // writeMeters stores the reduction as a non-negative figure; it is negated here, so 6 reads
    // -6.
    return -static_cast<double> (meterState->grDb.load());
}
