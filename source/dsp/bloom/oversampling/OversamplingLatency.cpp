/*
 * Turns a factor index into host-rate latencies: scales the Iron stage's fixed delay to host
 * samples, rounds the elliptic cascades' delay up to whole host samples, and adds these to the
 * reported IIR latency or the linear-phase round trip.
 */
#include "dsp/bloom/oversampling/OversamplingLatency.h"

#include "dsp/bloom/oversampling/BiquadCascade.h"
#include "dsp/bloom/oversampling/EllipticLowPassTables.h"
#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"

#include <algorithm>
#include <cmath>

int clampOversamplingIndex (int index) noexcept
{
    return std::clamp (index, 0, 3);
}

int ironStageHostDelay (int factorIndex) noexcept
{
    switch (clampOversamplingIndex (factorIndex))
    {
        // 22 kernel-rate samples at 2x give 11 host samples; at 4x, 8 / 4 gives 2.
        case 1: return ironstage::twoTimesStageDelay / 2;
        case 2: return ironstage::fourTimesStageDelay / 4;
        default: return 0;
    }
}

OversamplingAlignment computeAlignment (int factorIndex) noexcept
{
    const int k = clampOversamplingIndex (factorIndex);
    if (k == 0)
        return {};

    const double factor = 1 << k;
    OversamplingAlignment alignment;
    alignment.cascadeGroupDelay = sectionsGroupDelay (ellipticLowPassSections (k));
    alignment.cascadeHostDelay = 2.0 * alignment.cascadeGroupDelay / factor;
    // The small tolerance stops an e that is whole up to rounding error from ceiling one sample
    // too high; e = 2.4 at D = 4 gives latency 3 and addedDelay 2.4.
    alignment.latency = static_cast<int> (std::ceil (alignment.cascadeHostDelay - 1.0e-9));
    alignment.addedDelay = (alignment.latency - alignment.cascadeHostDelay) * factor;
    return alignment;
}

BloomLatencies computeBloomLatencies (int factorIndex, double iirOversamplerLatency) noexcept
{
    const int k = clampOversamplingIndex (factorIndex);
    if (k == 0)
        return {};

    // A non-finite or negative reported latency counts as zero.
    const double iir = std::isfinite (iirOversamplerLatency) ? std::max (0.0, iirOversamplerLatency) : 0.0;
    const int extra = ironStageHostDelay (k);

    BloomLatencies latencies;
    latencies.minimumPhase = static_cast<int> (std::lround (iir)) + computeAlignment (k).latency + extra;
    latencies.linearPhase = LinearPhaseOversampler::latencyForStages (k) + extra;
    return latencies;
}
