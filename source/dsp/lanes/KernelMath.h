#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "dsp/lanes/DoublePair.h"
#include "dsp/lanes/SoftplusTable.h"

// exp, log, tanh and the soft-plus term of log cosh for the colour kernels, written once for
// `double` and `DoublePair`, so both channels of a stereo kernel evaluate them in one pass and a
// mono kernel gets the very same bits. Plain IEEE double arithmetic (no FMA): exp, log and tanh
// within 2.5 ulp of the exact value over the ranges the kernels use, the soft-plus term within
// 1e-16 absolute (checked against long double in the tests), far below anything audible.
// Argument reduction as in fdlibm (Sun Microsystems): ln 2 split into a 32-bit head and a tail,
// so k ln2_hi is exact.
namespace kernelmath
{
inline constexpr double ln2 = 0.6931471805599453;
inline constexpr double ln2Head = 6.93147180369123816490e-01;
inline constexpr double ln2Tail = 1.90821492927058770002e-10;
inline constexpr double log2e = 1.4426950408889634;
inline constexpr double sqrt2 = 1.4142135623730951;

namespace detail
{
// Rounds to the nearest whole number (|x| < 2^51) in the current (nearest) rounding mode.
template <typename V>
MIROVEL_ALWAYS_INLINE V roundToWhole (V x) noexcept
{
    const V shifter (6755399441055744.0); // 1.5 * 2^52
    return (x + shifter) - shifter;
}

// 1 / (2k + 1) for k = 1..9: the series of atanh(s) / s - 1 in z = s^2 (|s| <= 0.1716 here, so
// the first dropped term is below 3e-17 of the result).
template <typename V>
MIROVEL_ALWAYS_INLINE V atanhSeriesTail (V z) noexcept
{
    const V z2 = z * z;
    const V z4 = z2 * z2;
    const V p01 = V (1.0 / 3.0) + V (1.0 / 5.0) * z;
    const V p23 = V (1.0 / 7.0) + V (1.0 / 9.0) * z;
    const V p45 = V (1.0 / 11.0) + V (1.0 / 13.0) * z;
    const V p67 = V (1.0 / 15.0) + V (1.0 / 17.0) * z;
    const V a = p01 + p23 * z2;
    const V b = p45 + p67 * z2;
    return (a + b * z4) + V (1.0 / 19.0) * (z4 * z4);
}

// log((1 + s) / (1 - s)) = 2 atanh(s), for |s| <= 0.1716; the leading 2s is kept apart so the
// small tail is all that carries rounding.
template <typename V>
MIROVEL_ALWAYS_INLINE V twoAtanh (V s) noexcept
{
    const V twoS = s + s;
    return twoS + twoS * ((s * s) * atanhSeriesTail (s * s));
}
} // namespace detail

namespace detail
{
// x = k ln2 + r with k whole and |r| <= ln2 / 2, for x clamped to -708.39..709 (NaN passes).
template <typename V>
struct Reduced
{
    V k, r;
};

template <typename V>
MIROVEL_ALWAYS_INLINE Reduced<V> reduce (V x) noexcept
{
    using lanes::max;
    using lanes::min;
    const V clamped = min (V (709.0), max (V (-708.39), x));
    const V k = roundToWhole (clamped * V (log2e));
    return { k, (clamped - k * V (ln2Head)) - k * V (ln2Tail) };
}

// e^r - 1 for |r| <= ln2 / 2: r + r^2 (1/2! + r/3! + ... + r^11/13!), the polynomial by Estrin's
// scheme (the first dropped term is below 6e-18 of the result).
template <typename V>
MIROVEL_ALWAYS_INLINE V expm1Reduced (V r) noexcept
{
    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V r8 = r4 * r4;
    const V p23 = V (1.0 / 2.0) + V (1.0 / 6.0) * r;
    const V p45 = V (1.0 / 24.0) + V (1.0 / 120.0) * r;
    const V p67 = V (1.0 / 720.0) + V (1.0 / 5040.0) * r;
    const V p89 = V (1.0 / 40320.0) + V (1.0 / 362880.0) * r;
    const V p1011 = V (1.0 / 3628800.0) + V (1.0 / 39916800.0) * r;
    const V p1213 = V (1.0 / 479001600.0) + V (1.0 / 6227020800.0) * r;
    const V q0 = p23 + p45 * r2;
    const V q1 = p67 + p89 * r2;
    const V q2 = p1011 + p1213 * r2;
    return r + r2 * ((q0 + q1 * r4) + q2 * r8);
}
} // namespace detail

// e^x. Arguments below -708.39 give 0 (the result would be subnormal, which flush-to-zero turns
// into 0 anyway), above 709 +inf; NaN stays NaN.
template <typename V>
MIROVEL_ALWAYS_INLINE V exp (V x) noexcept
{
    const auto [k, r] = detail::reduce (x);
    const V e = (V (1.0) + detail::expm1Reduced (r)) * lanes::exp2Integer (k);

    const V underflowed = lanes::select (lanes::lessThan (x, V (-708.39)), V (0.0), e);
    return lanes::select (lanes::lessThan (V (709.0), x), V (std::numeric_limits<double>::infinity()), underflowed);
}

namespace detail
{
// The soft-plus table with each row padded to 16 coefficients (128 bytes), so that a row's address
// is its index shifted, one step after the index instead of three.
struct alignas (128) PaddedSoftplusRow
{
    std::array<double, 16> a {};
};

inline constexpr auto softplusRows = []
{
    static_assert (softplustable::degree + 1 <= 16);
    std::array<PaddedSoftplusRow, softplustable::segments> rows {};
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t i = 0; i <= softplustable::degree; ++i)
            rows[j].a[i] = softplustable::coefficients[j][i];
    return rows;
}();

// A row of the soft-plus table for each lane: its coefficients, its index j and 2 j + 1.
template <typename V>
struct SoftplusRow
{
    const double* lane0 = softplusRows[0].a.data();
    const double* lane1 = softplusRows[0].a.data();
    int index0 = 0, index1 = 0;
    V oddWhole = V (1.0);

    bool operator== (const SoftplusRow& other) const noexcept
    {
        return index0 == other.index0 && index1 == other.index1;
    }
};

// The row for `scaled` = w x segmentsPerUnit (w >= 0): the truncated value, clamped on the integer
// side, where a NaN or an argument beyond the table (whose value is replaced by 0) reads the last
// row.
template <typename V>
MIROVEL_ALWAYS_INLINE SoftplusRow<V> softplusRowOf (V scaled) noexcept
{
    constexpr unsigned lastRow = softplustable::segments - 1;
    int raw0 = 0, raw1 = 0;
    lanes::truncateToInts (scaled, raw0, raw1);
    SoftplusRow<V> row;
    row.index0 = static_cast<int> (std::min (static_cast<unsigned> (raw0), lastRow));
    row.index1 = static_cast<int> (std::min (static_cast<unsigned> (raw1), lastRow));
    row.lane0 = softplusRows[static_cast<std::size_t> (row.index0)].a.data();
    row.lane1 = softplusRows[static_cast<std::size_t> (row.index1)].a.data();
    if constexpr (std::is_same_v<V, double>)
        row.oddWhole = static_cast<double> (2 * row.index0 + 1);
    else
        row.oddWhole = V (static_cast<double> (2 * row.index0 + 1), static_cast<double> (2 * row.index1 + 1));
    return row;
}

// The row's polynomial at `scaled` (the value only inside the row's segment; no cut-off at the end).
template <typename V>
MIROVEL_ALWAYS_INLINE V softplusPolynomial (V scaled, const SoftplusRow<V>& row) noexcept
{
    const auto a = [&row] (int i) -> V
    {
        if constexpr (std::is_same_v<V, double>)
            return row.lane0[i];
        else
            return V (row.lane0[i], row.lane1[i]);
    };

    // s = (w - centre) / (h / 2) = 2 scaled - (2 j + 1) with the centre (j + 1/2) / 4 of row j,
    // |s| <= 1 inside: 2 scaled and 2 j + 1 are exact, so s is rounded once.
    const V s = scaled * V (2.0) - row.oddWhole;
    const V s2 = s * s;
    const V s4 = s2 * s2;
    const V s8 = s4 * s4;
    const V q0 = a (1) * s + (a (2) + a (3) * s) * s2;
    const V q1 = (a (4) + a (5) * s) + (a (6) + a (7) * s) * s2;
    const V q2 = (a (8) + a (9) * s) + (a (10) + a (11) * s) * s2;
    return a (0) + ((q0 + q1 * s4) + (q2 + a (12) * s4) * s8); // a0 last: rounded once
}

// 0 where the table ends (w = 20 on), else `value`.
template <typename V>
MIROVEL_ALWAYS_INLINE V softplusCutOff (V scaled, V value) noexcept
{
    return lanes::select (lanes::lessThan (V (softplustable::end * softplustable::segmentsPerUnit), scaled), V (0.0),
                          value);
}

// log1p(e^(-2w)) from `scaled` = w x segmentsPerUnit (exact, a power of two), evaluated with the
// row `guess` (a loop keeps its last row there), and again with the right row when the guess was
// wrong. A loop whose argument moves little from one step to the next mostly guesses right, and
// the row's coefficients are then loaded long before its argument is known: the table lookup
// (conversion, move to an integer register, load) leaves the loop's critical path. The result is
// the same either way.
template <typename V>
MIROVEL_ALWAYS_INLINE V logOnePlusExpMinusTwiceGuessed (V scaled, SoftplusRow<V>& guess) noexcept
{
    V value = softplusPolynomial (scaled, guess);
    const auto row = softplusRowOf (scaled);
    if (! (row == guess)) [[unlikely]]
    {
        guess = row;
        value = softplusPolynomial (scaled, row);
    }
    return softplusCutOff (scaled, value);
}
} // namespace detail

// log1p(e^(-2w)) for w >= 0 (NaN stays NaN), the soft-plus term of log cosh, straight from the
// piecewise polynomials of SoftplusTable.h (within 1e-16 absolute; 0 from w = 20 on, where the
// term is below 5e-18): one table row per lane and a degree-12 polynomial by Estrin's scheme,
// a much shorter dependency chain than log1p of exp.
template <typename V>
MIROVEL_ALWAYS_INLINE V logOnePlusExpMinusTwice (V w) noexcept
{
    const V scaled = w * V (softplustable::segmentsPerUnit);
    return detail::softplusCutOff (scaled, detail::softplusPolynomial (scaled, detail::softplusRowOf (scaled)));
}

// Natural logarithm. Normal positive arguments are reduced to a mantissa in [sqrt(1/2), sqrt(2));
// zero, negative, subnormal, infinite and NaN arguments take std::log lane by lane.
template <typename V>
MIROVEL_ALWAYS_INLINE V log (V x) noexcept
{
    const auto normal = lanes::both (lanes::lessOrEqual (V (std::numeric_limits<double>::min()), x),
                                     lanes::lessThan (x, V (std::numeric_limits<double>::infinity())));

    V m = lanes::mantissa (x);
    V e = lanes::exponent (x);
    const auto high = lanes::lessThan (V (sqrt2), m);
    m = lanes::select (high, m * V (0.5), m);
    e = lanes::select (high, e + V (1.0), e);
    const V t = detail::twoAtanh ((m - V (1.0)) / (m + V (1.0)));
    const V result = e * V (ln2Head) + (t + e * V (ln2Tail));

    if (lanes::any (! normal)) [[unlikely]]
    {
        if constexpr (std::is_same_v<V, double>)
            return std::log (x);
        else
            return lanes::select (normal, result, V (std::log (x.lane0()), std::log (x.lane1())));
    }
    return result;
}

// tanh(x) = -sign(x) m / (2 + m) with m = e^(-2|x|) - 1, kept accurate near 0 by working with
// e^r - 1 of the reduced argument: e^y - 1 = 2^k (e^r - 1) + (2^k - 1), where 2^k - 1 is exact.
template <typename V>
MIROVEL_ALWAYS_INLINE V tanh (V x) noexcept
{
    const auto [k, r] = detail::reduce (V (-2.0) * lanes::abs (x));
    const V scale = lanes::exp2Integer (k);
    const V m = scale * detail::expm1Reduced (r) + (scale - V (1.0));
    const V magnitude = (V (0.0) - m) / (V (2.0) + m);
    return lanes::select (lanes::lessThan (x, V (0.0)), -magnitude, magnitude);
}
} // namespace kernelmath
