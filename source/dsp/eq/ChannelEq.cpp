/*
 * Runs a three-band channel EQ (a low shelf, a mid band and a high shelf), each band a cascade of
 * biquad sections kept per channel in double precision. The driver calls prepare() when the rate
 * changes, setVariation() and setParameters() per block, then process(). setParameters() designs
 * new target coefficients only when a setting or the variation has changed. process() moves each
 * section's current coefficients toward its target with a per-sample one-pole glide, running
 * active sections three at a time, with two channels packed side by side into paired lanes.
 * processEqStage() clears the filters whenever the EQ is switched back on.
 */
#include "dsp/eq/ChannelEq.h"

#include "dsp/lanes/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One step of the coefficients' one-pole glide toward the design: c = move t + keep c for each
// coefficient, move being 1 - keep.
template <typename V>
MIROVEL_ALWAYS_INLINE void glideToward (Biquad<V>& c, const Biquad<V>& target, V move, V keep) noexcept
{
    c.b0 = move * target.b0 + keep * c.b0;
    c.b1 = move * target.b1 + keep * c.b1;
    c.b2 = move * target.b2 + keep * c.b2;
    c.a1 = move * target.a1 + keep * c.a1;
    c.a2 = move * target.a2 + keep * c.a2;
}

// The sections of two channels side by side (channel 0 in lane 0), and one lane taken back out.
Biquad<DoublePair> pairOf (const Biquad<double>& lane0, const Biquad<double>& lane1) noexcept
{
    return { DoublePair (lane0.b0, lane1.b0), DoublePair (lane0.b1, lane1.b1), DoublePair (lane0.b2, lane1.b2),
             DoublePair (lane0.a1, lane1.a1), DoublePair (lane0.a2, lane1.a2) };
}

Biquad<double> laneOf (const Biquad<DoublePair>& c, int lane) noexcept
{
    const auto pick = [lane] (DoublePair v) { return lane == 0 ? v.lane0() : v.lane1(); };
    return { pick (c.b0), pick (c.b1), pick (c.b2), pick (c.a1), pick (c.a2) };
}
} // namespace

std::int32_t eqRateIndexFor (double sampleRate) noexcept
{
    // Written as !(rate > 0) so that NaN fails the test too; NaN, zero, negative and infinite
    // rates all use the 48 kHz tables.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return EqTables::rateIndex48k;

    std::int32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < EqTables::sampleRates.size(); ++i)
    {
        // The distance is measured as the log of the ratio, so the nearest table is found in
        // octaves, not in Hz: a rate twice one entry and half of another is equally far from both.
        // The strict < keeps the earlier index on a tie.
        const double distance = std::abs (std::log (sampleRate / EqTables::sampleRates[i]));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<std::int32_t> (i);
        }
    }
    return best;
}

void ChannelEq::prepare (double newSampleRate, int channelCount) noexcept
{
    sampleRate = newSampleRate;
    rateIndex = eqRateIndexFor (newSampleRate);
    numChannels = std::clamp (channelCount, 0, maxChannels);

    // The 48 kHz tables use only the first three sections of each band; other rates use
    // eqSectionsPerBand. Section a of band b sits at index b * eqSectionsPerBand + a, so
    // activeSections lists the used slots in band order.
    const std::int64_t perBand = rateIndex == EqTables::rateIndex48k ? 3 : eqSectionsPerBand;
    activeCount = 0;
    for (std::int64_t band = 0; band < eqNumBands; ++band)
        for (std::int64_t i = 0; i < perBand; ++i)
            activeSections[static_cast<std::size_t> (activeCount++)] = band * eqSectionsPerBand + i;

    freqScale.fill (1.0f);
    gainScale.fill (1.0f);

    // This is the per-sample pole of the coefficient glide, and its time constant is glideSeconds.
    // For example, if fs * glideSeconds is 480 samples, smoothing = exp(-1/480) ≈ 0.99792, so each
    // sample closes about 0.2 % of the remaining gap. The rate is floored at 1 so the division is
    // never by zero.
    const double smoothing = std::exp (-1.0 / (std::max (sampleRate, 1.0) * glideSeconds));
    for (auto& section : sections)
        for (auto& channel : section)
        {
            channel.smoothing = smoothing;
            // Because initialised is cleared, the next design snaps each section straight to its
            // new coefficients instead of gliding there from coefficients meant for the old rate.
            channel.initialised = false;
        }

    // This forces the next setParameters() to redesign even when the settings match, since the
    // same settings need different coefficients at the new rate.
    settingsValid = false;
    reset();
}

void ChannelEq::setVariation (const ChannelVariation& variation) noexcept
{
    freqScale = variation.freqScale;
    gainScale = variation.gainScale;
}

void ChannelEq::setParameters (const EqSettings& settings) noexcept
{
    // The comparison is exact. Any change to a setting or to the variation set by setVariation()
    // triggers a redesign, but a new variation has no effect until setParameters() runs.
    const bool unchanged = settingsValid && settings.lfFreqHi == lastSettings.lfFreqHi
                           && settings.hfFreqHi == lastSettings.hfFreqHi && settings.lfGain == lastSettings.lfGain
                           && settings.mfFreq == lastSettings.mfFreq && settings.mfGain == lastSettings.mfGain
                           && settings.hfGain == lastSettings.hfGain && freqScale == lastFreqScale
                           && gainScale == lastGainScale;
    if (unchanged)
        return;

    lastSettings = settings;
    lastFreqScale = freqScale;
    lastGainScale = gainScale;
    settingsValid = true;
    ++redesignCount;

    // A nonzero lfFreqHi selects the second shelf table for the rate; the gain then picks the
    // sections within that table.
    designBand (0,
                lookupShelfSections (EqTables::lfShelfTableForRate (rateIndex, settings.lfFreqHi != 0 ? 1 : 0),
                                     settings.lfGain),
                lfSectionTypes, freqScale[0], gainScale[0]);
    designBand (1, designMidBand (settings.mfFreq, settings.mfGain, rateIndex), mfSectionTypes, freqScale[1],
                gainScale[1]);
    designBand (2,
                lookupShelfSections (EqTables::hfShelfTableForRate (rateIndex, settings.hfFreqHi != 0 ? 1 : 0),
                                     settings.hfGain),
                hfSectionTypes, freqScale[3], gainScale[3]);
}

void ChannelEq::designBand (int band, const EqBandSections& bandSections, const EqSectionTypes& types,
                            float freqMultiplier, float gainMultiplier) noexcept
{
    if (band < 0 || band >= eqNumBands)
        return;

    const auto designed = designBandSections (bandSections, types, freqMultiplier, gainMultiplier, sampleRate);
    for (std::size_t i = 0; i < designed.size(); ++i)
    {
        for (auto& channel : sections[static_cast<std::size_t> (band * eqSectionsPerBand) + i])
        {
            channel.target = designed[i];
            // A section's first design after prepare() takes effect at once. Later designs only
            // move the target, which process() then glides toward.
            if (! channel.initialised)
            {
                channel.current = designed[i];
                channel.initialised = true;
            }
        }
    }
}

void ChannelEq::reset() noexcept
{
    for (auto& section : sections)
        for (auto& channel : section)
        {
            // Snaps every section to its target and zeroes its state, so any glide still running
            // is cut short.
            channel.current = channel.target;
            channel.s1 = 0.0;
            channel.s2 = 0.0;
        }
}

bool ChannelEq::stateIsFinite() const noexcept
{
    for (const auto& section : sections)
        for (const auto& channel : section)
            if (! std::isfinite (channel.s1) || ! std::isfinite (channel.s2))
                return false;
    return true;
}

// Works out one glide step for each active section and channel. The glide counts as settled only
// when that step would leave every coefficient bit-for-bit unchanged, that is when the one-pole
// has reached its floating-point fixed point. Until then process() keeps taking the gliding path.
bool ChannelEq::glideSettled (std::size_t channels, std::size_t count) const noexcept
{
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t c = 0; c < channels; ++c)
        {
            const auto& s = sections[static_cast<std::size_t> (activeSections[a])][c];
            auto next = s.current;
            glideToward (next, s.target, 1.0 - s.smoothing, s.smoothing);
            if (next.b0 != s.current.b0 || next.b1 != s.current.b1 || next.b2 != s.current.b2 || next.a1 != s.current.a1
                || next.a2 != s.current.a2)
                return false;
        }
    return true;
}

// The active sections for one channel (MonoLane) or two side by side (BothLanes), a few sections
// at a time over the whole block: each section's output is rounded to float anyway, so the block
// itself carries it to the next group exactly, and a group's coefficients and states fit in the
// registers (all nine or fifteen at once would not, and their states would go through memory on
// every sample).
template <std::size_t Count, bool Glide, typename L>
void ChannelEq::runSections (float* const* samples, std::size_t numSamples) noexcept
{
    constexpr std::size_t groupSize = 3;
    // Each group runs as a unit, so the active count must split into whole groups of three.
    static_assert (Count % groupSize == 0);
    for (std::size_t first = 0; first < Count; first += groupSize)
        runSectionGroup<groupSize, Glide, L> (first, samples, numSamples);
}

// Active sections first .. first + Count - 1, sample by sample, each section's output rounded to
// float as it goes on; with `Glide` every coefficient first takes one step of its one-pole toward
// the target. Coefficients and states are gathered into locals for the block and written back at
// its end.
template <std::size_t Count, bool Glide, typename L>
void ChannelEq::runSectionGroup (std::size_t first, float* const* samples, std::size_t numSamples) noexcept
{
    using V = typename L::V;
    // Inside this group, index a refers to active section first + a.
    const auto sectionAt = [&](std::size_t a) -> auto&
    {
        return sections[static_cast<std::size_t> (activeSections[first + a])];
    };
    const auto gather = [&] (std::size_t a, auto&& value) -> V
    {
        auto& left = sectionAt (a)[0];
        if constexpr (L::count == 2)
            return V (value (left), value (sectionAt (a)[1]));
        else
            return value (left);
    };

    const auto gatherCoefficients = [&] (std::size_t a, Biquad<double> EqSectionState::*member) -> Biquad<V>
    {
        if constexpr (L::count == 2)
            return pairOf (sectionAt (a)[0].*member, sectionAt (a)[1].*member);
        else
            return sectionAt (a)[0].*member;
    };

    // These block-long locals hold the group's coefficients, glide factors and states. In the
    // paired layout each value holds channel 0 in lane 0 and channel 1 in lane 1.
    Biquad<V> current[Count], target[Count];
    V keep[Count], move[Count], s1[Count], s2[Count];
    for (std::size_t a = 0; a < Count; ++a)
    {
        current[a] = gatherCoefficients (a, &EqSectionState::current);
        target[a] = gatherCoefficients (a, &EqSectionState::target);
        keep[a] = gather (a, [] (const EqSectionState& s) { return s.smoothing; });
        move[a] = gather (a, [] (const EqSectionState& s) { return 1.0 - s.smoothing; });
        s1[a] = gather (a, [] (const EqSectionState& s) { return s.s1; });
        s2[a] = gather (a, [] (const EqSectionState& s) { return s.s2; });
    }

    for (std::size_t n = 0; n < numSamples; ++n)
    {
        V x = L::loadInput (samples, n);
        for (std::size_t a = 0; a < Count; ++a)
        {
            // The glide steps before the section filters the sample, so even the first sample of
            // the block uses coefficients already one step along.
            if constexpr (Glide)
                glideToward (current[a], target[a], move[a], keep[a]);

            // Each section's output is rounded to float here. This matches what the block stores
            // between groups, so running the sections in groups gives the same result as running
            // them all in one pass.
            x = lanes::roundToFloat (current[a].step (x, s1[a], s2[a]));
        }
        L::storeOutput (samples, n, x);
    }

    const auto scatter = [&] (std::size_t a, V value, double EqSectionState::*member)
    {
        auto& section = sectionAt (a);
        if constexpr (L::count == 2)
        {
            section[0].*member = value.lane0();
            section[1].*member = value.lane1();
        }
        else
        {
            section[0].*member = value;
        }
    };
    for (std::size_t a = 0; a < Count; ++a)
    {
        scatter (a, s1[a], &EqSectionState::s1);
        scatter (a, s2[a], &EqSectionState::s2);
        // The coefficients are written back only when they glided; without the glide they are
        // unchanged.
        if constexpr (Glide)
        {
            auto& section = sectionAt (a);
            if constexpr (L::count == 2)
            {
                section[0].current = laneOf (current[a], 0);
                section[1].current = laneOf (current[a], 1);
            }
            else
            {
                section[0].current = current[a];
            }
        }
    }
}

// Any other number of active sections (the layouts give 9 or 15), one channel after the other.
void ChannelEq::runSectionsAnyCount (const juce::dsp::AudioBlock<float>& block, std::size_t channels,
                                     std::size_t count) noexcept
{
    const auto numSamples = block.getNumSamples();
    for (std::size_t c = 0; c < channels; ++c)
    {
        float* samples = block.getChannelPointer (c);
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            float x = samples[n];
            for (std::size_t a = 0; a < count; ++a)
            {
                auto& s = sections[static_cast<std::size_t> (activeSections[a])][c];
                glideToward (s.current, s.target, 1.0 - s.smoothing, s.smoothing);
                x = static_cast<float> (s.current.step (x, s.s1, s.s2));
            }
            samples[n] = x;
        }
    }
}

void ChannelEq::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // If a filter state has become non-finite, for example after NaN input, every section is reset
    // before the block runs, so the bad state does not carry on into later blocks.
    if (! stateIsFinite())
        reset();

    const auto channels = std::min (static_cast<std::size_t> (numChannels), block.getNumChannels());
    // The clamp keeps count from running past the activeSections table, whatever activeCount
    // holds.
    const auto count = static_cast<std::size_t> (std::clamp<std::int64_t> (activeCount, 0, eqNumSections));
    if (channels == 0)
        return;

    // With one channel, both pointers name channel 0.
    float* samples[2] = { block.getChannelPointer (0), block.getChannelPointer (channels - 1) };
    const auto numSamples = block.getNumSamples();
    // Whether to glide is decided once for the whole block, from the state at its start.
    const bool glide = ! glideSettled (channels, count);

    const auto run = [&] (auto lanes)
    {
        using L = decltype (lanes);
        switch (count)
        {
            case 9:
                glide ? runSections<9, true, L> (samples, numSamples) : runSections<9, false, L> (samples, numSamples);
                return true;
            case 15:
                glide ? runSections<15, true, L> (samples, numSamples)
                      : runSections<15, false, L> (samples, numSamples);
                return true;
            default: return false;
        }
    };

    // Two channels go through the paired-lane path; any other channel count takes the single-lane
    // instantiation.
    const bool done = channels == 2 ? run (BothLanes {}) : run (MonoLane {});
    // Active counts other than 9 or 15 run here, a channel at a time and a sample at a time,
    // always gliding.
    if (! done)
        runSectionsAnyCount (block, channels, count);
}

void processEqStage (ChannelEq& eq, bool& eqWasOn, bool eqOn, const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Switching the EQ on clears the filter states and snaps any pending glide. Without this,
    // state left from the last time it ran would sound at the start of the first new block.
    if (eqOn && ! eqWasOn)
        eq.reset();
    eqWasOn = eqOn;
    if (! eqOn)
        return;
    eq.process (block);
}
