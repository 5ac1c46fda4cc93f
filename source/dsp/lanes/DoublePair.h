#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// For the small maths routines on a kernel's critical path: a call would spill every live vector
// register (none survives a call in the System V ABI) and add its own latency.
#if defined(_MSC_VER)
 #define MIROVEL_ALWAYS_INLINE __forceinline
#else
 #define MIROVEL_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define MIROVEL_DOUBLE_PAIR_SSE2 1
#else
 #define MIROVEL_DOUBLE_PAIR_SSE2 0
#endif

// Two doubles worked on together: the left and right channel of a stereo kernel run in lock step,
// one per lane. Every operation is the IEEE operation of the scalar code, lane by lane (no
// reassociation, no fused multiply-add), so a lane computes bit for bit what the same code computes
// on one double. Kernels are written once as templates over `double` (one channel) and
// `DoublePair` (two), with the free functions below for what operators cannot say.
//
// SSE2 (part of every x86-64) where available; elsewhere a plain pair the compiler can vectorise.
struct DoublePair
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    __m128d v;

    DoublePair() noexcept : v (_mm_setzero_pd()) {}
    DoublePair (__m128d x) noexcept : v (x) {}
    DoublePair (double x) noexcept : v (_mm_set1_pd (x)) {}
    DoublePair (double lane0, double lane1) noexcept : v (_mm_set_pd (lane1, lane0)) {}

    static DoublePair load (const double* p) noexcept
    {
        return _mm_load_pd (p);
    } // 16-byte aligned
    void store (double* p) const noexcept
    {
        _mm_store_pd (p, v);
    }
    double lane0() const noexcept
    {
        return _mm_cvtsd_f64 (v);
    }
    double lane1() const noexcept
    {
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }

    // Two floats widened, and the lanes rounded to float and stored apart.
    static DoublePair fromFloats (float lane0, float lane1) noexcept
    {
        return _mm_cvtps_pd (_mm_unpacklo_ps (_mm_set_ss (lane0), _mm_set_ss (lane1)));
    }
    void storeFloats (float* lane0, float* lane1) const noexcept
    {
        const __m128 f = _mm_cvtpd_ps (v);
        _mm_store_ss (lane0, f);
        _mm_store_ss (lane1, _mm_shuffle_ps (f, f, 1));
    }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept
    {
        return _mm_add_pd (a.v, b.v);
    }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept
    {
        return _mm_sub_pd (a.v, b.v);
    }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept
    {
        return _mm_mul_pd (a.v, b.v);
    }
    friend DoublePair operator/ (DoublePair a, DoublePair b) noexcept
    {
        return _mm_div_pd (a.v, b.v);
    }
    friend DoublePair operator- (DoublePair a) noexcept
    {
        return _mm_xor_pd (a.v, _mm_set1_pd (-0.0));
    }
#else
    double v[2];

    DoublePair() noexcept : v { 0.0, 0.0 } {}
    DoublePair (double x) noexcept : v { x, x } {}
    DoublePair (double lane0, double lane1) noexcept : v { lane0, lane1 } {}

    static DoublePair load (const double* p) noexcept
    {
        return { p[0], p[1] };
    }
    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    double lane0() const noexcept
    {
        return v[0];
    }
    double lane1() const noexcept
    {
        return v[1];
    }

    static DoublePair fromFloats (float lane0, float lane1) noexcept
    {
        return { lane0, lane1 };
    }
    void storeFloats (float* lane0, float* lane1) const noexcept
    {
        *lane0 = static_cast<float> (v[0]);
        *lane1 = static_cast<float> (v[1]);
    }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept
    {
        return { a.v[0] + b.v[0], a.v[1] + b.v[1] };
    }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept
    {
        return { a.v[0] - b.v[0], a.v[1] - b.v[1] };
    }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept
    {
        return { a.v[0] * b.v[0], a.v[1] * b.v[1] };
    }
    friend DoublePair operator/ (DoublePair a, DoublePair b) noexcept
    {
        return { a.v[0] / b.v[0], a.v[1] / b.v[1] };
    }
    friend DoublePair operator- (DoublePair a) noexcept
    {
        return { -a.v[0], -a.v[1] };
    }
#endif

    DoublePair& operator+= (DoublePair b) noexcept
    {
        return *this = *this + b;
    }
    DoublePair& operator-= (DoublePair b) noexcept
    {
        return *this = *this - b;
    }
    DoublePair& operator*= (DoublePair b) noexcept
    {
        return *this = *this * b;
    }
};

// Lane masks: all bits set where a comparison holds. For `double` a mask is a bool.
struct DoublePairMask
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    __m128d m;
    bool any() const noexcept
    {
        return _mm_movemask_pd (m) != 0;
    }
    bool all() const noexcept
    {
        return _mm_movemask_pd (m) == 3;
    }
    friend DoublePairMask operator| (DoublePairMask a, DoublePairMask b) noexcept
    {
        return { _mm_or_pd (a.m, b.m) };
    }
    friend DoublePairMask operator& (DoublePairMask a, DoublePairMask b) noexcept
    {
        return { _mm_and_pd (a.m, b.m) };
    }
    friend DoublePairMask operator!(DoublePairMask a) noexcept
    {
        return { _mm_xor_pd (a.m, _mm_castsi128_pd (_mm_set1_epi32 (-1))) };
    }
#else
    bool m[2];
    bool any() const noexcept
    {
        return m[0] || m[1];
    }
    bool all() const noexcept
    {
        return m[0] && m[1];
    }
    friend DoublePairMask operator| (DoublePairMask a, DoublePairMask b) noexcept
    {
        return { { a.m[0] || b.m[0], a.m[1] || b.m[1] } };
    }
    friend DoublePairMask operator& (DoublePairMask a, DoublePairMask b) noexcept
    {
        return { { a.m[0] && b.m[0], a.m[1] && b.m[1] } };
    }
    friend DoublePairMask operator!(DoublePairMask a) noexcept
    {
        return { { ! a.m[0], ! a.m[1] } };
    }
#endif
};

namespace lanes
{
// --- one channel -------------------------------------------------------------------------------
inline bool any (bool m) noexcept
{
    return m;
}
inline bool both (bool a, bool b) noexcept
{
    return a && b;
}
inline bool either (bool a, bool b) noexcept
{
    return a || b;
}
inline double select (bool m, double a, double b) noexcept
{
    return m ? a : b;
}
inline bool lessThan (double a, double b) noexcept
{
    return a < b;
}
inline bool lessOrEqual (double a, double b) noexcept
{
    return a <= b;
}
inline bool notEqual (double a, double b) noexcept
{
    return a != b;
}
inline double abs (double a) noexcept
{
    return std::bit_cast<double> (std::bit_cast<std::uint64_t> (a) & 0x7fffffffffffffffull);
}
inline double sqrt (double a) noexcept
{
    return std::sqrt (a);
}

// max and min as the SSE2 instructions define them: `b` when either is NaN or both are equal.
inline double max (double a, double b) noexcept
{
    return a > b ? a : b;
}
inline double min (double a, double b) noexcept
{
    return a < b ? a : b;
}

// (double) ((float) a * b): the single-precision product of the kernels' float stages.
inline double floatProduct (double a, float b) noexcept
{
    return static_cast<double> (static_cast<float> (a) * b);
}

// (double) (float) a. Float arithmetic can run in double lanes with a rounding after each step:
// for +, - and * of floats, double holds the exact result or rounds it innocuously (53 >= 2 * 24
// + 2 bits), so the float result is the same.
inline double roundToFloat (double a) noexcept
{
    return static_cast<double> (static_cast<float> (a));
}

// 2^k for a whole number k in -1022..1023 held in a double: k + 1.5 * 2^52 holds k + 2^51 in its
// low mantissa bits, and k + 1023 shifted into the exponent field makes the power. Bit operations
// only, so a NaN k gives some value instead of an undefined conversion (the callers' results are
// NaN then anyway).
inline double exp2Integer (double k) noexcept
{
    return std::bit_cast<double> (std::bit_cast<std::uint64_t> (k + (6755399441055744.0 + 1023.0)) << 52);
}

// x truncated toward zero as an int per lane; NaN and values beyond the int range give INT_MIN
// (what the x86 conversion gives), never undefined behaviour.
inline void truncateToInts (double x, int& lane0, int& lane1) noexcept
{
#if MIROVEL_DOUBLE_PAIR_SSE2
    lane0 = lane1 = _mm_cvttsd_si32 (_mm_set_sd (x));
#else
    lane0 = lane1 = (x > -2147483648.0 && x < 2147483648.0) ? static_cast<int> (x) : std::numeric_limits<int>::min();
#endif
}

// 2 trunc(x) + 1 for 0 <= x < 2^30, exact.
inline double twiceTruncatedPlusOne (double x) noexcept
{
    return static_cast<double> (2 * static_cast<int> (x) + 1);
}

// Splits a positive normal x into a mantissa in [1, 2) and its exponent.
inline double mantissa (double x) noexcept
{
    return std::bit_cast<double> ((std::bit_cast<std::uint64_t> (x) & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
}
inline double exponent (double x) noexcept
{
    return static_cast<double> (static_cast<std::int64_t> ((std::bit_cast<std::uint64_t> (x) >> 52) & 0x7ff) - 1023);
}

// --- two channels ------------------------------------------------------------------------------
inline DoublePairMask both (DoublePairMask a, DoublePairMask b) noexcept
{
    return a & b;
}
inline DoublePairMask either (DoublePairMask a, DoublePairMask b) noexcept
{
    return a | b;
}

#if MIROVEL_DOUBLE_PAIR_SSE2
inline bool any (DoublePairMask m) noexcept
{
    return m.any();
}
inline DoublePair select (DoublePairMask m, DoublePair a, DoublePair b) noexcept
{
    return _mm_or_pd (_mm_and_pd (m.m, a.v), _mm_andnot_pd (m.m, b.v));
}
inline DoublePairMask lessThan (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmplt_pd (a.v, b.v) };
}
inline DoublePairMask lessOrEqual (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmple_pd (a.v, b.v) };
}
inline DoublePairMask notEqual (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmpneq_pd (a.v, b.v) };
}
inline DoublePair abs (DoublePair a) noexcept
{
    return _mm_andnot_pd (_mm_set1_pd (-0.0), a.v);
}
inline DoublePair sqrt (DoublePair a) noexcept
{
    return _mm_sqrt_pd (a.v);
}
inline DoublePair max (DoublePair a, DoublePair b) noexcept
{
    return _mm_max_pd (a.v, b.v);
}
inline DoublePair min (DoublePair a, DoublePair b) noexcept
{
    return _mm_min_pd (a.v, b.v);
}

inline DoublePair floatProduct (DoublePair a, float b) noexcept
{
    return _mm_cvtps_pd (_mm_mul_ps (_mm_cvtpd_ps (a.v), _mm_set1_ps (b)));
}
inline DoublePair roundToFloat (DoublePair a) noexcept
{
    return _mm_cvtps_pd (_mm_cvtpd_ps (a.v));
}

inline DoublePair exp2Integer (DoublePair k) noexcept
{
    // As the one-lane version.
    const __m128i bits = _mm_castpd_si128 (_mm_add_pd (k.v, _mm_set1_pd (6755399441055744.0 + 1023.0)));
    return _mm_castsi128_pd (_mm_slli_epi64 (bits, 52));
}

inline void truncateToInts (DoublePair x, int& lane0, int& lane1) noexcept
{
    const __m128i whole = _mm_cvttpd_epi32 (x.v);
    lane0 = _mm_cvtsi128_si32 (whole);
    lane1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1));
}

// Without leaving the vector registers.
inline DoublePair twiceTruncatedPlusOne (DoublePair x) noexcept
{
    const __m128i whole = _mm_cvttpd_epi32 (x.v);
    return _mm_cvtepi32_pd (_mm_add_epi32 (_mm_add_epi32 (whole, whole), _mm_set1_epi32 (1)));
}

inline DoublePair mantissa (DoublePair x) noexcept
{
    const __m128d mantissaBits = _mm_castsi128_pd (_mm_set1_epi64x (0x000fffffffffffffll));
    return _mm_or_pd (_mm_and_pd (x.v, mantissaBits), _mm_set1_pd (1.0));
}
inline DoublePair exponent (DoublePair x) noexcept
{
    // The 11 exponent bits, placed in the low mantissa bits of 2^52, read back as a double.
    const __m128i field = _mm_srli_epi64 (_mm_castpd_si128 (x.v), 52);
    const __m128d asDouble = _mm_or_pd (_mm_castsi128_pd (_mm_and_si128 (field, _mm_set1_epi64x (0x7ff))),
                                        _mm_set1_pd (4503599627370496.0));
    return _mm_sub_pd (asDouble, _mm_set1_pd (4503599627370496.0 + 1023.0));
}
#else
inline bool any (DoublePairMask m) noexcept
{
    return m.any();
}
inline DoublePair select (DoublePairMask m, DoublePair a, DoublePair b) noexcept
{
    return { m.m[0] ? a.v[0] : b.v[0], m.m[1] ? a.v[1] : b.v[1] };
}
inline DoublePairMask lessThan (DoublePair a, DoublePair b) noexcept
{
    return { { a.v[0] < b.v[0], a.v[1] < b.v[1] } };
}
inline DoublePairMask lessOrEqual (DoublePair a, DoublePair b) noexcept
{
    return { { a.v[0] <= b.v[0], a.v[1] <= b.v[1] } };
}
inline DoublePairMask notEqual (DoublePair a, DoublePair b) noexcept
{
    return { { a.v[0] != b.v[0], a.v[1] != b.v[1] } };
}
inline DoublePair abs (DoublePair a) noexcept
{
    return { abs (a.v[0]), abs (a.v[1]) };
}
inline DoublePair sqrt (DoublePair a) noexcept
{
    return { std::sqrt (a.v[0]), std::sqrt (a.v[1]) };
}
inline DoublePair max (DoublePair a, DoublePair b) noexcept
{
    return { max (a.v[0], b.v[0]), max (a.v[1], b.v[1]) };
}
inline DoublePair min (DoublePair a, DoublePair b) noexcept
{
    return { min (a.v[0], b.v[0]), min (a.v[1], b.v[1]) };
}
inline DoublePair floatProduct (DoublePair a, float b) noexcept
{
    return { floatProduct (a.v[0], b), floatProduct (a.v[1], b) };
}
inline DoublePair roundToFloat (DoublePair a) noexcept
{
    return { roundToFloat (a.v[0]), roundToFloat (a.v[1]) };
}
inline DoublePair exp2Integer (DoublePair k) noexcept
{
    return { exp2Integer (k.v[0]), exp2Integer (k.v[1]) };
}
inline void truncateToInts (DoublePair x, int& lane0, int& lane1) noexcept
{
    int unused = 0;
    truncateToInts (x.v[0], lane0, unused);
    truncateToInts (x.v[1], lane1, unused);
}
inline DoublePair twiceTruncatedPlusOne (DoublePair x) noexcept
{
    return { twiceTruncatedPlusOne (x.v[0]), twiceTruncatedPlusOne (x.v[1]) };
}
inline DoublePair mantissa (DoublePair x) noexcept
{
    return { mantissa (x.v[0]), mantissa (x.v[1]) };
}
inline DoublePair exponent (DoublePair x) noexcept
{
    return { exponent (x.v[0]), exponent (x.v[1]) };
}
#endif
} // namespace lanes

// How a kernel template reaches its channels: `MonoLane` works on channel 0 (lane 0 of every
// lane-interleaved state), `BothLanes` on channels 0 and 1 together.
struct MonoLane
{
    using V = double;
    static constexpr int count = 1;
    static V load (const double* p) noexcept { return p[0]; }
    static void store (double* p, V x) noexcept { p[0] = x; }
    static V loadInput (float* const* channels, std::size_t i) noexcept { return channels[0][i]; }
    static void storeOutput (float* const* channels, std::size_t i, V x) noexcept
    {
        channels[0][i] = static_cast<float> (x);
    }
};

struct BothLanes
{
    using V = DoublePair;
    static constexpr int count = 2;
    static V load (const double* p) noexcept { return DoublePair::load (p); }
    static void store (double* p, V x) noexcept { x.store (p); }
    static V loadInput (float* const* channels, std::size_t i) noexcept
    {
        return DoublePair::fromFloats (channels[0][i], channels[1][i]);
    }
    static void storeOutput (float* const* channels, std::size_t i, V x) noexcept
    {
        x.storeFloats (channels[0] + i, channels[1] + i);
    }
};

// One double per channel, 16-byte aligned so both lanes load together.
struct alignas (16) LanePair
{
    double lane[2] {};

    template <typename L>
    typename L::V get() const noexcept
    {
        return L::load (lane);
    }

    template <typename L>
    void set (typename L::V x) noexcept
    {
        L::store (lane, x);
    }

    bool isFinite() const noexcept { return std::isfinite (lane[0]) && std::isfinite (lane[1]); }
};
