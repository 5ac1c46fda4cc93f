#pragma once

#include <array>
#include <vector>

class HalfBandFir;

// Designs `fir` as a Kaiser-windowed half-band low-pass of `numTaps` taps, shape `beta`, normalised
// to unit DC gain, and clears its rings. Allocates: call it while preparing, not while processing.
// The polyphase routines need an odd half length h = (N - 1) / 2, that is N = 3, 7, 11, 15, ...;
// any other count is raised to the next such length (at least 3).
void designKaiserFir (HalfBandFir& fir, int numTaps, double beta);

// The zeroth-order modified Bessel function of the first kind by its power series (Kaiser window).
double besselI0 (double x) noexcept;

// A half-band FIR for 2x up- and downsampling in double precision. Only the centre tap and the
// taps at odd distance from it are stored and used: every other tap of a half-band is zero. An
// up call followed by a down call (with the two up outputs, or anything in their place) delays by
// h = (N - 1) / 2 samples of the lower rate, and the pair's impulse response is symmetric.
class HalfBandFir
{
public:
    // Taps at odd distance from the centre, in index order, and the centre tap (normalised).
    const std::vector<double>& getOddTaps() const noexcept { return oddTaps; }
    double getCentreTap() const noexcept { return centreTap; }
    int getNumTaps() const noexcept { return numTaps; }
    int getHalfLength() const noexcept { return halfLength; }

    // Delay of an up call followed by a down call, in samples of the lower rate.
    int getUpDownLatency() const noexcept { return halfLength; }

    bool isDesigned() const noexcept { return ! inputRing.empty(); }

    // One sample in at the lower rate, two out at the higher rate, in time order. Silence until
    // the filter is designed.
    std::array<double, 2> processUp (double input) noexcept;

    // Two samples in at the higher rate (time order), one out at the lower rate. Silence until
    // the filter is designed.
    double processDown (double first, double second) noexcept;

    // Clears both rings and their positions; the taps stay.
    void reset() noexcept;

private:
    friend void designKaiserFir (HalfBandFir&, int, double);

    // Each ring of `size` slots is stored twice over (2 size values): a value written at slot p is
    // also written at p + size, so the `size` newest values always lie contiguous, newest last,
    // ending at p + size. The dot products then walk plain arrays without wrapping.
    static void writeMirrored (std::vector<double>& ring, int size, int position, double value) noexcept
    {
        ring[static_cast<std::size_t> (position)] = value;
        ring[static_cast<std::size_t> (position + size)] = value;
    }

    int numTaps = 3;
    int halfLength = 1;
    std::vector<double> oddTaps;
    std::vector<double> inputRing;
    std::vector<double> outputRing;
    int inputSize = 0;
    int outputSize = 0;
    double centreTap = 0.5;
    int inputWrite = 0;
    int outputWrite = 0;
};
