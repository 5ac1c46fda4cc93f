#include "dsp/HalfBandFir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double besselI0 (double x) noexcept
{
    double sum = 1.0;
    double term = 1.0;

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
    int taps = std::max (3, numTaps);
    if (taps % 2 == 0)
        ++taps;
    if (((taps - 1) / 2) % 2 == 0)
        taps += 2;
    return taps;
}

// Index into a ring of `size` slots, `back` positions before `position` (0 <= back < 2 size).
int ringIndex (int position, int back, int size) noexcept
{
    return (position - back + 2 * size) % size;
}
} // namespace

void designKaiserFir (HalfBandFir& fir, int numTaps, double beta)
{
    const int taps = polyphaseTapCount (numTaps);
    const int half = (taps - 1) / 2;
    const double shape = std::isfinite (beta) ? beta : 0.0;
    const double windowNorm = besselI0 (shape);

    std::vector<double> design (static_cast<std::size_t> (taps));
    double sum = 0.0;

    for (int i = 0; i < taps; ++i)
    {
        const double t = static_cast<double> (i - half) / half;
        const double window = besselI0 (shape * std::sqrt (std::max (0.0, 1.0 - t * t))) / windowNorm;
        const double x = (i - half) * std::numbers::pi / 2.0;
        const double ideal = i == half ? 0.5 : 0.5 * std::sin (x) / x;
        const double tap = window * ideal;
        design[static_cast<std::size_t> (i)] = tap;
        sum += tap;
    }

    fir.numTaps = taps;
    fir.halfLength = half;
    fir.centreTap = design[static_cast<std::size_t> (half)] / sum;
    fir.oddTaps.clear();

    // Taps at even distance other than the centre are zero in a half-band and are dropped.
    for (int i = 0; i < taps; ++i)
        if ((i - half) % 2 != 0)
            fir.oddTaps.push_back (design[static_cast<std::size_t> (i)] / sum);

    fir.inputRing.assign (fir.oddTaps.size() + 2, 0.0);
    fir.outputRing.assign (static_cast<std::size_t> (taps + 2), 0.0);
    fir.inputWrite = 0;
    fir.outputWrite = 0;
}

std::array<double, 2> HalfBandFir::processUp (double input) noexcept
{
    if (inputRing.empty())
        return { 0.0, 0.0 };

    const int size = static_cast<int> (inputRing.size());
    inputRing[static_cast<std::size_t> (inputWrite)] = input;

    // Zero-stuffed convolution: the even output sees the odd-distance taps, the odd output only
    // the centre tap, (h - 1) / 2 input samples back. The factor 2 restores the passband gain.
    double oddSum = 0.0;
    for (std::size_t j = 0; j < oddTaps.size(); ++j)
        oddSum += oddTaps[j] * inputRing[static_cast<std::size_t> (ringIndex (inputWrite, static_cast<int> (j), size))];

    const double centre = inputRing[static_cast<std::size_t> (ringIndex (inputWrite, (halfLength - 1) / 2, size))];
    inputWrite = (inputWrite + 1) % size;

    return { 2.0 * oddSum, 2.0 * centreTap * centre };
}

double HalfBandFir::processDown (double first, double second) noexcept
{
    if (outputRing.empty())
        return 0.0;

    const int size = static_cast<int> (outputRing.size());
    const int position = outputWrite;
    outputRing[static_cast<std::size_t> (position)] = first;
    outputWrite = (position + 1) % size;
    outputRing[static_cast<std::size_t> (outputWrite)] = second;
    outputWrite = (outputWrite + 1) % size;

    // The full convolution evaluated at the first sample of the pair: odd-distance taps meet the
    // samples 0, 2, 4, ... back, the centre tap the sample h back.
    double sum = 0.0;
    for (std::size_t j = 0; j < oddTaps.size(); ++j)
        sum += oddTaps[j] * outputRing[static_cast<std::size_t> (ringIndex (position, 2 * static_cast<int> (j), size))];

    return sum + centreTap * outputRing[static_cast<std::size_t> (ringIndex (position, halfLength, size))];
}

void HalfBandFir::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0);
    std::fill (outputRing.begin(), outputRing.end(), 0.0);
    inputWrite = 0;
    outputWrite = 0;
}
