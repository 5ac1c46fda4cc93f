#include "dsp/bloom/oversampling/LinearPhaseOversampler.h"

#include "dsp/bloom/oversampling/LinearPhaseFirTables.h"
#include "dsp/lanes/DoublePair.h"

#include <algorithm>

namespace
{
std::size_t toSize (int n) noexcept
{
    return static_cast<std::size_t> (n);
}

// Outputs y[j] = sum over the taps k, in list order, of c_k x[step j - back_k], for j < count, of
// one or two lanes; x and y are lane-interleaved (x points at lane 0 of sample 0), y[j] is
// written, times `gain`, at out + 2 outputStride j. `Width` outputs share each pass over the taps,
// so their sums (each still in tap order) run side by side and each coefficient is loaded once.
template <typename L, int Width>
MIROVEL_ALWAYS_INLINE void filterGroup (const double* at, int step, const int* offsets, const double* coefficientPairs,
                                        int numTaps, double* out, int outputStride, typename L::V scale) noexcept
{
    using V = typename L::V;
    V sums[static_cast<std::size_t> (Width)];
    for (auto& sum : sums)
        sum = V (0.0);
    for (int k = 0; k < numTaps; ++k)
    {
        const V c = L::load (coefficientPairs + 2 * k);
        const double* p = at - offsets[k];
        for (int w = 0; w < Width; ++w)
            sums[w] = sums[w] + c * L::load (p + 2 * step * w);
    }
    for (int w = 0; w < Width; ++w)
        L::store (out + 2 * outputStride * w, scale * sums[w]);
}

template <typename L>
void filterOutputs (const double* x, int step, const int* offsets, const double* coefficientPairs, int numTaps,
                    double* out, int outputStride, double gain, int count) noexcept
{
    using V = typename L::V;
    const V scale (gain);
    int j = 0;
    for (; j + 8 <= count; j += 8)
        filterGroup<L, 8> (x + 2 * step * j, step, offsets, coefficientPairs, numTaps, out + 2 * outputStride * j,
                           outputStride, scale);
    for (; j + 4 <= count; j += 4)
        filterGroup<L, 4> (x + 2 * step * j, step, offsets, coefficientPairs, numTaps, out + 2 * outputStride * j,
                           outputStride, scale);
    for (; j < count; ++j)
        filterGroup<L, 1> (x + 2 * step * j, step, offsets, coefficientPairs, numTaps, out + 2 * outputStride * j,
                           outputStride, scale);
}

// The up pass of a stage whose two phases reach the same input samples tap for tap (the first
// taps of both lists have equal offsets, as in the dense stage 0): outputs 2j and 2j + 1 of four
// input positions j at once, each input value loaded once for both phases. The sums are the same
// as filterOutputs gives for each phase.
template <typename L>
void interpolateSharedTaps (const double* x, const LinearPhaseTaps& even, const LinearPhaseTaps& odd, double* out,
                            int count) noexcept
{
    using V = typename L::V;
    const V two (2.0);
    const int numEven = even.size(), numOdd = odd.size();
    const int shared = std::min (numEven, numOdd);
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const double* at = x + 2 * j;
        V e[4], o[4];
        for (int w = 0; w < 4; ++w)
            e[w] = o[w] = V (0.0);
        for (int k = 0; k < shared; ++k)
        {
            const V ce = L::load (even.coefficientPairs.data() + 2 * k);
            const V co = L::load (odd.coefficientPairs.data() + 2 * k);
            const double* p = at - even.offsets[static_cast<std::size_t> (k)];
            for (int w = 0; w < 4; ++w)
            {
                const V v = L::load (p + 2 * w);
                e[w] = e[w] + ce * v;
                o[w] = o[w] + co * v;
            }
        }
        for (int k = shared; k < numEven; ++k)
        {
            const V ce = L::load (even.coefficientPairs.data() + 2 * k);
            const double* p = at - even.offsets[static_cast<std::size_t> (k)];
            for (int w = 0; w < 4; ++w)
                e[w] = e[w] + ce * L::load (p + 2 * w);
        }
        for (int k = shared; k < numOdd; ++k)
        {
            const V co = L::load (odd.coefficientPairs.data() + 2 * k);
            const double* p = at - odd.offsets[static_cast<std::size_t> (k)];
            for (int w = 0; w < 4; ++w)
                o[w] = o[w] + co * L::load (p + 2 * w);
        }
        for (int w = 0; w < 4; ++w)
        {
            L::store (out + 4 * (j + w), two * e[w]);
            L::store (out + 4 * (j + w) + 2, two * o[w]);
        }
    }
    filterOutputs<L> (x + 2 * j, 1, even.offsets.data(), even.coefficientPairs.data(), numEven, out + 4 * j, 2, 2.0,
                      count - j);
    filterOutputs<L> (x + 2 * j, 1, odd.offsets.data(), odd.coefficientPairs.data(), numOdd, out + 4 * j + 2, 2, 2.0,
                      count - j);
}

// Moves the newest `keep` values (ending at `end`) of each processed lane to the front of a
// history; a mono block leaves lane 1 as it was.
template <typename L>
void keepNewest (std::vector<double>& history, int end, int keep) noexcept
{
    double* h = history.data();
    if constexpr (L::count == 2)
        std::copy (h + 2 * (end - keep), h + 2 * end, h);
    else
        for (int i = 0; i < keep; ++i)
            h[2 * i] = h[2 * (end - keep + i)];
}

template <typename L>
void widenInto (double* destination, const float* const* channels, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        destination[2 * i] = channels[0][i];
        if constexpr (L::count == 2)
            destination[2 * i + 1] = channels[1][i];
    }
}

// Delay of the round trip through `numStages` stages, in samples of the highest rate.
int roundTripDelay (int numStages) noexcept
{
    const int factor = 1 << numStages;
    int sum = 0;

    for (int s = 0; s < numStages; ++s)
        sum += (factor >> (s + 1)) * (static_cast<int> (linearphase::stageTaps (s).size()) - 1);

    return sum;
}
} // namespace

void LinearPhaseTaps::add (int back, double coefficient)
{
    offsets.push_back (2 * back);
    coefficientPairs.push_back (coefficient);
    coefficientPairs.push_back (coefficient);
}

LinearPhaseOversampler::LinearPhaseOversampler()
{
    prepare (2, 1, 1);
}

int LinearPhaseOversampler::roundingDelayForStages (int numStages) noexcept
{
    const int n = std::clamp (numStages, 1, maxStages);
    const int factor = 1 << n;
    return (factor - roundTripDelay (n) % factor) % factor;
}

int LinearPhaseOversampler::latencyForStages (int numStages) noexcept
{
    const int n = std::clamp (numStages, 1, maxStages);
    return (roundTripDelay (n) + roundingDelayForStages (n)) / (1 << n);
}

void LinearPhaseOversampler::prepare (int numChannels, int numStages, int maxBlockSize)
{
    channels = std::clamp (numChannels, 1, maxChannels);
    stages = std::clamp (numStages, 1, maxStages);
    factor = 1 << stages;
    maxBlock = std::max (1, maxBlockSize);

    for (int s = 0; s < maxStages; ++s)
        prepareStage (s);

    work.assign (toSize (2 * maxBlock * factor), 0.0);

    output.setSize (channels, maxBlock * factor);
    roundingDelay = roundingDelayForStages (stages);
    latency = latencyForStages (stages);
    reset();
}

void LinearPhaseOversampler::prepareStage (int s)
{
    auto& stage = stageData[toSize (s)];
    const auto taps = linearphase::stageTaps (s);
    stage.coefficients = taps.data();
    stage.numTaps = static_cast<int> (taps.size());

    stage.evenPhase = {};
    stage.oddPhase = {};
    stage.allTaps = {};

    for (int i = 0; i < stage.numTaps; ++i)
    {
        const double c = taps[toSize (i)];
        if (c == 0.0)
            continue;

        (i % 2 == 0 ? stage.evenPhase : stage.oddPhase).add (i / 2, c);
        stage.allTaps.add (i, c);
    }

    const int shared = std::min (stage.evenPhase.size(), stage.oddPhase.size());
    stage.phasesShareTaps = shared > 0
                            && std::equal (stage.evenPhase.offsets.begin(), stage.evenPhase.offsets.begin() + shared,
                                           stage.oddPhase.offsets.begin());

    const bool used = s < stages;
    const int inputLength = maxBlock << s; // samples entering the stage's up pass per block
    const int half = (stage.numTaps - 1) / 2;

    stage.upHistory.assign (used ? toSize (2 * (inputLength + half)) : 0, 0.0);
    stage.downHistory.assign (used ? toSize (2 * (2 * inputLength + stage.numTaps - 1)) : 0, 0.0);
}

void LinearPhaseOversampler::reset() noexcept
{
    for (auto& stage : stageData)
    {
        std::fill (stage.upHistory.begin(), stage.upHistory.end(), 0.0);
        std::fill (stage.downHistory.begin(), stage.downHistory.end(), 0.0);
    }

    for (auto& ring : roundingRing)
        ring.fill (0.0);
    roundingIndex.fill (0);
}

juce::dsp::AudioBlock<float>
LinearPhaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int numChannels = std::min (static_cast<int> (input.getNumChannels()), channels);
    const int numSamples = static_cast<int> (std::min<std::size_t> (input.getNumSamples(), toSize (maxBlock)));
    juce::dsp::AudioBlock<float> upsampled (output);
    upsampled = upsampled.getSubsetChannelBlock (0, toSize (numChannels)).getSubBlock (0, toSize (numSamples * factor));

    if (numSamples == 0 || numChannels == 0)
        return upsampled;

    if (numChannels == 2)
        runUp<BothLanes> (input, numSamples);
    else
        runUp<MonoLane> (input, numSamples);

    return upsampled;
}

// Zero-stuffed convolution in polyphase form: output 2j sees the even taps, output 2j + 1 the odd
// taps, both over the input samples j, j - 1, ...; the factor 2 restores the passband gain. Each
// stage writes straight into the next stage's history; the last one into the work buffer.
template <typename L>
void LinearPhaseOversampler::runUp (const juce::dsp::AudioBlock<const float>& input, int numSamples) noexcept
{
    const float* in[2] = { input.getChannelPointer (0), input.getChannelPointer (L::count - 1) };
    const auto halfOf = [this] (int s) { return (stageData[toSize (s)].numTaps - 1) / 2; };

    widenInto<L> (stageData[0].upHistory.data() + 2 * halfOf (0), in, numSamples);

    int length = numSamples;
    for (int s = 0; s < stages; ++s)
    {
        auto& stage = stageData[toSize (s)];
        const int half = halfOf (s);
        const double* current = stage.upHistory.data() + 2 * half;
        double* out = s + 1 < stages ? stageData[toSize (s + 1)].upHistory.data() + 2 * halfOf (s + 1) : work.data();

        if (stage.phasesShareTaps)
        {
            interpolateSharedTaps<L> (current, stage.evenPhase, stage.oddPhase, out, length);
        }
        else
        {
            filterOutputs<L> (current, 1, stage.evenPhase.offsets.data(), stage.evenPhase.coefficientPairs.data(),
                              stage.evenPhase.size(), out, 2, 2.0, length);
            filterOutputs<L> (current, 1, stage.oddPhase.offsets.data(), stage.oddPhase.coefficientPairs.data(),
                              stage.oddPhase.size(), out + 2, 2, 2.0, length);
        }

        // Keep the newest h samples for the next block.
        keepNewest<L> (stage.upHistory, length + half, half);
        length *= 2;
    }

    writeUpsampled<L> (work.data(), length);
}

template <typename L>
void LinearPhaseOversampler::writeUpsampled (const double* samples, int length) noexcept
{
    for (int ch = 0; ch < L::count; ++ch)
    {
        float* out = output.getWritePointer (ch);
        const double* lane = samples + ch;

        if (roundingDelay == 0)
        {
            for (int i = 0; i < length; ++i)
                out[i] = static_cast<float> (lane[2 * i]);
            continue;
        }

        auto& ring = roundingRing[toSize (ch)];
        int& index = roundingIndex[toSize (ch)];
        for (int i = 0; i < length; ++i)
        {
            auto& slot = ring[toSize (index)];
            out[i] = static_cast<float> (slot);
            slot = lane[2 * i];
            index = index + 1 == roundingDelay ? 0 : index + 1;
        }
    }
}

void LinearPhaseOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    const int numChannels = std::min (static_cast<int> (outputBlock.getNumChannels()), channels);
    const int numSamples = static_cast<int> (std::min<std::size_t> (outputBlock.getNumSamples(), toSize (maxBlock)));

    if (numSamples == 0 || numChannels == 0)
        return;

    if (numChannels == 2)
        runDown<BothLanes> (outputBlock, numSamples);
    else
        runDown<MonoLane> (outputBlock, numSamples);
}

// Filter and keep every second sample: output j is the convolution at input sample 2j. Each stage
// writes straight into the next lower stage's history; the first one into the work buffer.
template <typename L>
void LinearPhaseOversampler::runDown (const juce::dsp::AudioBlock<float>& outputBlock, int numSamples) noexcept
{
    const float* upsampled[2] = { output.getReadPointer (0), output.getReadPointer (L::count - 1) };
    const auto keptOf = [this] (int s) { return stageData[toSize (s)].numTaps - 1; };

    int length = numSamples * factor;
    widenInto<L> (stageData[toSize (stages - 1)].downHistory.data() + 2 * keptOf (stages - 1), upsampled, length);

    for (int s = stages - 1; s >= 0; --s)
    {
        auto& stage = stageData[toSize (s)];
        const int kept = keptOf (s);
        const double* current = stage.downHistory.data() + 2 * kept;
        double* out = s > 0 ? stageData[toSize (s - 1)].downHistory.data() + 2 * keptOf (s - 1) : work.data();

        filterOutputs<L> (current, 2, stage.allTaps.offsets.data(), stage.allTaps.coefficientPairs.data(),
                          stage.allTaps.size(), out, 1, 1.0, length / 2);

        keepNewest<L> (stage.downHistory, length + kept, kept);
        length /= 2;
    }

    for (int ch = 0; ch < L::count; ++ch)
    {
        float* out = outputBlock.getChannelPointer (toSize (ch));
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<float> (work[toSize (2 * i + ch)]);
    }
}
