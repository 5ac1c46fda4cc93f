/*
 * Designs a Kaiser-windowed half-band low-pass and runs it as polyphase 2x up- and downsamplers
 * over mirrored rings. designKaiserFir sets the taps, ring sizes and write positions that
 * processUp and processDown read. Until it has run, the rings are empty and both calls return
 * silence. The taps are divided by the sum of the full design, so DC gain is 1.
 */
#include "dsp/bloom/oversampling/HalfBandFir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double besselI0 (double x) noexcept
{
    double sum = 1.0;
    double term = 1.0;

    // Each series term is the last times (x / 2j)^2, that is (x/2)^(2j) / (j!)^2. The loop stops
    // once a term falls below 1e-18 of the sum, or after 63 terms.
    for (int j = 1; j <= 63; ++j)
    {
        const double ratio = x / (2.0 * j);
        term *= ratio * ratio;
        sum += term;

        if (term < 1.0e-18 * sum)
            break;
    }

    return sum;
}

namespace
{
int polyphaseTapCount (int numTaps) noexcept
{
    // Example: 8 taps becomes 9, whose half length 4 is even, so 11 (h = 5); 7 taps stays 7 (h =
    // 3).
    int taps = std::max (3, numTaps);
    if (taps % 2 == 0)
        ++taps;
    if (((taps - 1) / 2) % 2 == 0)
        taps += 2;
    return taps;
}
} // namespace

void designKaiserFir (HalfBandFir& fir, int numTaps, double beta)
{
    const int taps = polyphaseTapCount (numTaps);
    const int half = (taps - 1) / 2;
    // A non-finite beta falls back to 0, where I0(0) = 1 makes every window value 1 (rectangular).
    const double shape = std::isfinite (beta) ? beta : 0.0;
    const double windowNorm = besselI0 (shape);

    std::vector<double> design (static_cast<std::size_t> (taps));
    double sum = 0.0;

    for (int i = 0; i < taps; ++i)
    {
        // t runs from -1 to 1 across the taps; half is at least 1 because taps is at least 3.
        const double t = static_cast<double> (i - half) / half;
        const double window = besselI0 (shape * std::sqrt (std::max (0.0, 1.0 - t * t))) / windowNorm;
        const double x = (i - half) * std::numbers::pi / 2.0;
        // The ideal response is a sinc cut at a quarter of the rate: 0.5 sin(k pi/2) / (k pi/2),
        // with the limit 0.5 at k = 0.
        const double ideal = i == half ? 0.5 : 0.5 * std::sin (x) / x;
        const double tap = window * ideal;
        design[static_cast<std::size_t> (i)] = tap;
        sum += tap;
    }

    fir.numTaps = taps;
    fir.halfLength = half;
    // Dividing by the sum of every designed tap, not only the kept ones, keeps the DC gain of the
    // full design at 1.
    fir.centreTap = design[static_cast<std::size_t> (half)] / sum;
    fir.oddTaps.clear();

    // Taps at even distance other than the centre are zero in a half-band and are dropped.
    for (int i = 0; i < taps; ++i)
        if ((i - half) % 2 != 0)
            fir.oddTaps.push_back (design[static_cast<std::size_t> (i)] / sum);

    // The rings are sized so the deepest read, numOdd - 1 back for up and taps - 1 back for down,
    // stays inside the mirrored copy.
    fir.inputSize = static_cast<int> (fir.oddTaps.size()) + 2;
    fir.outputSize = taps + 2;
    fir.inputRing.assign (2 * static_cast<std::size_t> (fir.inputSize), 0.0);
    fir.outputRing.assign (2 * static_cast<std::size_t> (fir.outputSize), 0.0);
    fir.inputWrite = 0;
    fir.outputWrite = 0;
}

std::array<double, 2> HalfBandFir::processUp (double input) noexcept
{
    if (inputRing.empty())
        return { 0.0, 0.0 };

    writeMirrored (inputRing, inputSize, inputWrite, input);
    const double* newest = inputRing.data() + inputWrite + inputSize; // newest[-j]: j samples back

    // Zero-stuffed convolution: the even output sees the odd-distance taps, the odd output only
    // the centre tap, (h - 1) / 2 input samples back. The factor 2 restores the passband gain.
    double oddSum = 0.0;
    const double* taps = oddTaps.data();
    const auto numOdd = static_cast<std::ptrdiff_t> (oddTaps.size());
    for (std::ptrdiff_t j = 0; j < numOdd; ++j)
        oddSum += taps[j] * newest[-j];

    // Example: h = 3 reads 1 input sample back, and h = 5 reads 2.
    const double centre = newest[-(halfLength - 1) / 2];
    inputWrite = inputWrite + 1 == inputSize ? 0 : inputWrite + 1;

    return { 2.0 * oddSum, 2.0 * centreTap * centre };
}

double HalfBandFir::processDown (double first, double second) noexcept
{
    if (outputRing.empty())
        return 0.0;

    // The pair goes into consecutive slots and the write position advances by two. Each later
    // call's first sample lands an even distance ahead, so this call's second sample meets only
    // the centre tap.
    const int position = outputWrite;
    const int next = position + 1 == outputSize ? 0 : position + 1;
    writeMirrored (outputRing, outputSize, position, first);
    writeMirrored (outputRing, outputSize, next, second);
    outputWrite = next + 1 == outputSize ? 0 : next + 1;

    // The full convolution evaluated at the first sample of the pair: odd-distance taps meet the
    // samples 0, 2, 4, ... back, the centre tap the sample h back.
    const double* atFirst = outputRing.data() + position + outputSize;
    double sum = 0.0;
    const double* taps = oddTaps.data();
    const auto numOdd = static_cast<std::ptrdiff_t> (oddTaps.size());
    for (std::ptrdiff_t j = 0; j < numOdd; ++j)
        sum += taps[j] * atFirst[-2 * j];

    return sum + centreTap * atFirst[-halfLength];
}

// The taps and ring sizes stay, so a designed filter stays designed.
void HalfBandFir::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0);
    std::fill (outputRing.begin(), outputRing.end(), 0.0);
    inputWrite = 0;
    outputWrite = 0;
}
