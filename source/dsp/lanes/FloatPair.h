#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/lanes/DoublePair.h"

// Two floats worked on together: the left and right channel of a single-precision stage run in
// lock step, one per lane (lanes 2 and 3 of the SSE register are carried along unused). Every
// operation is the IEEE operation of the scalar code, lane by lane (no reassociation, no fused
// multiply-add), so a lane computes bit for bit what the same code computes on one float. SSE2
// where available; elsewhere a plain pair.
struct FloatPairMask;

struct FloatPair
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    __m128 v;

    FloatPair() noexcept : v (_mm_setzero_ps()) {}
    FloatPair (__m128 x) noexcept : v (x) {}
    FloatPair (float x) noexcept : v (_mm_set1_ps (x)) {}
    FloatPair (float lane0, float lane1) noexcept : v (_mm_unpacklo_ps (_mm_set_ss (lane0), _mm_set_ss (lane1))) {}

    static FloatPair load (const float* lane0, const float* lane1) noexcept
    {
        return _mm_unpacklo_ps (_mm_load_ss (lane0), _mm_load_ss (lane1));
    }
    // Lane 1 is written first, so with both pointers equal lane 0 is what remains.
    void store (float* lane0, float* lane1) const noexcept
    {
        _mm_store_ss (lane1, _mm_shuffle_ps (v, v, 1));
        _mm_store_ss (lane0, v);
    }
    float lane0() const noexcept
    {
        return _mm_cvtss_f32 (v);
    }
    float lane1() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1));
    }

    // Lanes 0 and 1 exchanged (and 2 and 3).
    FloatPair swapped() const noexcept
    {
        return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1));
    }

    // Two samples of each channel, lanes in the order left i, right i, left i + 1, right i + 1:
    // the full width, for work that needs no sample before it.
    static constexpr int samplesPerVector = 2;
    static FloatPair loadSamples (const float* left, const float* right) noexcept
    {
        const __m128 l = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (left)));
        const __m128 r = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (right)));
        return _mm_unpacklo_ps (l, r);
    }
    void storeSamples (float* left, float* right) const noexcept
    {
        const __m128 l = _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 r = _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 3, 1));
        _mm_store_sd (reinterpret_cast<double*> (left), _mm_castps_pd (l));
        _mm_store_sd (reinterpret_cast<double*> (right), _mm_castps_pd (r));
    }
    // samplesPerVector samples of both channels, interleaved (16-byte aligned).
    static FloatPair loadInterleaved (const float* p) noexcept
    {
        return _mm_load_ps (p);
    }
    void storeInterleaved (float* p) const noexcept
    {
        _mm_store_ps (p, v);
    }
    // Lanes 0 and 1 to p[0] and p[1].
    void storeLanes (float* p) const noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
    }
    // The larger of lanes 0 and 2, and of lanes 1 and 3, in lanes 0 and 1.
    FloatPair foldedMax() const noexcept
    {
        return _mm_max_ps (v, _mm_movehl_ps (v, v));
    }

    DoublePair widened() const noexcept
    {
        return _mm_cvtps_pd (v);
    }
    static FloatPair narrowed (DoublePair x) noexcept
    {
        return _mm_cvtpd_ps (x.v);
    }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept
    {
        return _mm_add_ps (a.v, b.v);
    }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept
    {
        return _mm_sub_ps (a.v, b.v);
    }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept
    {
        return _mm_mul_ps (a.v, b.v);
    }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept
    {
        return _mm_div_ps (a.v, b.v);
    }
    friend FloatPair operator- (FloatPair a) noexcept
    {
        return _mm_xor_ps (a.v, _mm_set1_ps (-0.0f));
    }
#else
    float v[2];

    FloatPair() noexcept : v { 0.0f, 0.0f } {}
    FloatPair (float x) noexcept : v { x, x } {}
    FloatPair (float lane0, float lane1) noexcept : v { lane0, lane1 } {}

    static FloatPair load (const float* lane0, const float* lane1) noexcept
    {
        return { *lane0, *lane1 };
    }
    void store (float* lane0, float* lane1) const noexcept
    {
        const FloatPair copy = *this;
        *lane1 = copy.v[1];
        *lane0 = copy.v[0];
    }
    float lane0() const noexcept
    {
        return v[0];
    }
    float lane1() const noexcept
    {
        return v[1];
    }

    FloatPair swapped() const noexcept
    {
        return { v[1], v[0] };
    }

    static constexpr int samplesPerVector = 1;
    static FloatPair loadSamples (const float* left, const float* right) noexcept
    {
        return load (left, right);
    }
    void storeSamples (float* left, float* right) const noexcept
    {
        store (left, right);
    }
    static FloatPair loadInterleaved (const float* p) noexcept
    {
        return { p[0], p[1] };
    }
    void storeInterleaved (float* p) const noexcept
    {
        storeLanes (p);
    }
    void storeLanes (float* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    FloatPair foldedMax() const noexcept
    {
        return *this;
    }

    DoublePair widened() const noexcept
    {
        return { static_cast<double> (v[0]), static_cast<double> (v[1]) };
    }
    static FloatPair narrowed (DoublePair x) noexcept
    {
        return { static_cast<float> (x.lane0()), static_cast<float> (x.lane1()) };
    }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept
    {
        return { a.v[0] + b.v[0], a.v[1] + b.v[1] };
    }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept
    {
        return { a.v[0] - b.v[0], a.v[1] - b.v[1] };
    }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept
    {
        return { a.v[0] * b.v[0], a.v[1] * b.v[1] };
    }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept
    {
        return { a.v[0] / b.v[0], a.v[1] / b.v[1] };
    }
    friend FloatPair operator- (FloatPair a) noexcept
    {
        return { -a.v[0], -a.v[1] };
    }
#endif
};

// Lane masks: all bits set where a comparison holds. With SSE2, any() looks at all four lanes of
// the register, so lanes 2 and 3 must hold values that answer as lanes 0 and 1 would (copies of
// them, or a silent state) where a caller branches on it.
struct FloatPairMask
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    __m128 m;
    bool any() const noexcept
    {
        return _mm_movemask_ps (m) != 0;
    }
#else
    bool m[2];
    bool any() const noexcept
    {
        return m[0] || m[1];
    }
#endif
};

namespace floatlanes
{
#if MIROVEL_DOUBLE_PAIR_SSE2
inline FloatPair select (FloatPairMask m, FloatPair a, FloatPair b) noexcept
{
    return _mm_or_ps (_mm_and_ps (m.m, a.v), _mm_andnot_ps (m.m, b.v));
}
inline FloatPairMask lessThan (FloatPair a, FloatPair b) noexcept
{
    return { _mm_cmplt_ps (a.v, b.v) };
}
inline FloatPairMask lessOrEqual (FloatPair a, FloatPair b) noexcept
{
    return { _mm_cmple_ps (a.v, b.v) };
}
inline FloatPairMask notEqual (FloatPair a, FloatPair b) noexcept
{
    return { _mm_cmpneq_ps (a.v, b.v) };
}
inline FloatPair abs (FloatPair a) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v);
}
inline FloatPair sqrt (FloatPair a) noexcept
{
    return _mm_sqrt_ps (a.v);
}
// max and min as the SSE instructions define them: `b` when either is NaN or both are equal.
inline FloatPair max (FloatPair a, FloatPair b) noexcept
{
    return _mm_max_ps (a.v, b.v);
}
inline FloatPair min (FloatPair a, FloatPair b) noexcept
{
    return _mm_min_ps (a.v, b.v);
}
// The lane where the mask is clear becomes 0.
inline FloatPair keepWhere (FloatPairMask m, FloatPair a) noexcept
{
    return _mm_and_ps (m.m, a.v);
}
// Lanes set in `a` but not in `b`.
inline FloatPairMask butNot (FloatPairMask a, FloatPairMask b) noexcept
{
    return { _mm_andnot_ps (b.m, a.m) };
}
#else
inline FloatPair select (FloatPairMask m, FloatPair a, FloatPair b) noexcept
{
    return { m.m[0] ? a.v[0] : b.v[0], m.m[1] ? a.v[1] : b.v[1] };
}
inline FloatPairMask lessThan (FloatPair a, FloatPair b) noexcept
{
    return { { a.v[0] < b.v[0], a.v[1] < b.v[1] } };
}
inline FloatPairMask lessOrEqual (FloatPair a, FloatPair b) noexcept
{
    return { { a.v[0] <= b.v[0], a.v[1] <= b.v[1] } };
}
inline FloatPairMask notEqual (FloatPair a, FloatPair b) noexcept
{
    return { { a.v[0] != b.v[0], a.v[1] != b.v[1] } };
}
inline FloatPair abs (FloatPair a) noexcept
{
    return { std::fabs (a.v[0]), std::fabs (a.v[1]) };
}
inline FloatPair sqrt (FloatPair a) noexcept
{
    return { std::sqrt (a.v[0]), std::sqrt (a.v[1]) };
}
inline FloatPair max (FloatPair a, FloatPair b) noexcept
{
    return { a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1] };
}
inline FloatPair min (FloatPair a, FloatPair b) noexcept
{
    return { a.v[0] < b.v[0] ? a.v[0] : b.v[0], a.v[1] < b.v[1] ? a.v[1] : b.v[1] };
}
inline FloatPair keepWhere (FloatPairMask m, FloatPair a) noexcept
{
    return { m.m[0] ? a.v[0] : 0.0f, m.m[1] ? a.v[1] : 0.0f };
}
inline FloatPairMask butNot (FloatPairMask a, FloatPairMask b) noexcept
{
    return { { a.m[0] && ! b.m[0], a.m[1] && ! b.m[1] } };
}
#endif

// x * 2^k for whole k with x * 2^k and 2^k normal: k + 127 shifted into the exponent field.
inline FloatPair scaleByPowerOfTwo (FloatPair x, FloatPair k) noexcept
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (k.v), _mm_set1_epi32 (127)), 23);
    return _mm_mul_ps (x.v, _mm_castsi128_ps (bits));
#else
    const auto power = [] (float whole)
    { return std::bit_cast<float> (static_cast<std::uint32_t> (static_cast<int> (whole) + 127) << 23); };
    return { x.v[0] * power (k.v[0]), x.v[1] * power (k.v[1]) };
#endif
}

// Splits a positive normal x into a mantissa in [1, 2) and its exponent.
inline void splitExponent (FloatPair x, FloatPair& mantissa, FloatPair& exponent) noexcept
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    const __m128i bits = _mm_castps_si128 (x.v);
    mantissa = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000)));
    exponent = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)));
#else
    for (int lane = 0; lane < 2; ++lane)
    {
        const auto bits = std::bit_cast<std::uint32_t> (x.v[lane]);
        mantissa.v[lane] = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f800000u);
        exponent.v[lane] = static_cast<float> (static_cast<int> (bits >> 23) - 127);
    }
#endif
}

// Rounds to the nearest whole number (|x| < 2^22) in the current (nearest) rounding mode.
inline FloatPair roundToWhole (FloatPair x) noexcept
{
    const FloatPair shifter (12582912.0f); // 1.5 * 2^23
    return (x + shifter) - shifter;
}

// 20 log10(x) for positive normal x, within a few units in the last place. x = 2^e m with m in
// [sqrt(1/2), sqrt(2)); ln(m) by the single-precision polynomial of Cephes' logf (S. L. Moshier,
// Cephes Math Library); e times 20 log10(2) as an exact head plus a small tail.
inline FloatPair decibelsOf (FloatPair x) noexcept
{
    FloatPair m, e;
    splitExponent (x, m, e);
    const FloatPairMask high = lessThan (FloatPair (1.41421356f), m);
    m = select (high, m * FloatPair (0.5f), m);
    e = select (high, e + FloatPair (1.0f), e);

    const FloatPair f = m - FloatPair (1.0f);
    const FloatPair f2 = f * f;
    const FloatPair f4 = f2 * f2;
    const FloatPair p01 = FloatPair (3.3333331174e-1f) + FloatPair (-2.4999993993e-1f) * f;
    const FloatPair p23 = FloatPair (2.0000714765e-1f) + FloatPair (-1.6668057665e-1f) * f;
    const FloatPair p45 = FloatPair (1.4249322787e-1f) + FloatPair (-1.2420140846e-1f) * f;
    const FloatPair p67 = FloatPair (1.1676998740e-1f) + FloatPair (-1.1514610310e-1f) * f;
    const FloatPair p = (p01 + p23 * f2) + ((p45 + p67 * f2) + FloatPair (7.0376836292e-2f) * f4) * f4;
    const FloatPair lnM = f + (f * f2 * p - FloatPair (0.5f) * f2);

    // 20 log10(2) = 6.020599913..: a head of 16 bits (times e, below 2^8, exact) and the rest.
    constexpr float perOctaveHead = 6.0206298828125f; // 49321 / 2^13
    constexpr float perOctaveTail = static_cast<float> (6.020599913279624 - 6.0206298828125);
    constexpr float perNeper = 8.685889638065037f; // 20 / ln 10
    return e * FloatPair (perOctaveHead) + (e * FloatPair (perOctaveTail) + lnM * FloatPair (perNeper));
}

// 10^(dB / 20) for |dB| <= 600, within a few units in the last place: 2^t with t = dB log2(10) / 20,
// t carried as an exact head (dB and the constant split into 12-bit halves, Dekker's product)
// and a tail, so the rounding of t costs nothing; 2^r for |r| <= 1/2 by its Taylor series to r^7.
inline FloatPair gainOfDecibels (FloatPair decibels) noexcept
{
    const FloatPair split (4097.0f); // 2^12 + 1 (Veltkamp)
    const FloatPair scaled = decibels * split;
    const FloatPair dbHead = scaled - (scaled - decibels);
    const FloatPair dbTail = decibels - dbHead;
    constexpr float octavesPerDbHead = 0.16607666015625f; // 2721 / 2^14, 12 bits
    constexpr float octavesPerDbTail = static_cast<float> (0.1660964047443681 - 0.16607666015625);
    const FloatPair head = dbHead * FloatPair (octavesPerDbHead); // exact
    const FloatPair tail = dbTail * FloatPair (octavesPerDbHead) + decibels * FloatPair (octavesPerDbTail);

    // k from the plain product (alongside the split, for a shorter dependency chain): |head - k| is
    // at most 1/2 and a little, and head - k is exact.
    const FloatPair k = roundToWhole (decibels * FloatPair (0.1660964047f));
    const FloatPair r = (head - k) + tail;

    // ln2^n / n!
    const FloatPair r2 = r * r;
    const FloatPair r4 = r2 * r2;
    const FloatPair p01 = FloatPair (1.0f) + FloatPair (6.931471806e-1f) * r;
    const FloatPair p23 = FloatPair (2.402265070e-1f) + FloatPair (5.550410866e-2f) * r;
    const FloatPair p45 = FloatPair (9.618129108e-3f) + FloatPair (1.333355815e-3f) * r;
    const FloatPair p67 = FloatPair (1.540353039e-4f) + FloatPair (1.525273380e-5f) * r;
    const FloatPair power = (p01 + p23 * r2) + (p45 + p67 * r2) * r4;
    return scaleByPowerOfTwo (power, k);
}

// Lanes that are finite, as a mask (NaN and both infinities clear it).
inline FloatPairMask isFinite (FloatPair a) noexcept
{
    return lessThan (abs (a), FloatPair (std::numeric_limits<float>::infinity()));
}
} // namespace floatlanes
