// How this file works
//   State per voice: an input history and an output history (kHistoryLength floats each, every
//     value written twice, kHalf apart, so the newest kHalf values always lie in one run) and
//     their write positions. Shared by every instance: the 66-tap filter and the arctangent
//     table (16384 entries over [-10, 10)), built once; the kernel (plain, AVX2 or AVX-512)
//     is chosen at Init.
//   One call (Traitement) on one voice's block, in chunks of at most kChunk samples:
//     1) admit each input (NaN, infinities and denormal-sized values become 0) into the input
//     history; 2) interpolate every sample to two (the filter's two phases, doubled for the
//     zero-stuffing); 3) shape both through the table, linearly interpolated, saturating at
//     +-10; 4) append the pair to the output history and decimate the 66 newest values with
//     the same taps back to one sample, written over the input in place.
//   Invariants: every build makes the same sums in the same order without fused multiply-add,
//     so the builds agree to the bit; the histories hold only finite values of audible size;
//     a write position past the history's end carries on from its middle.
//   Constants that shape the sound (change only with a render diff): kHalfFilter (its taps
//     sum to 1.00632: a small gain at low frequencies), the table's range (+-10) and size.
#include "CWaveShape.h"

// No fused multiply-add anywhere in this file: the AVX-512 build below must round every product
// and sum as the plain and AVX2 builds do (an optimised build fused them and drifted in the last
// bits).
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "KleoKernels.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace
{
// Half-band-like low-pass used for both the interpolation and the decimation. Symmetric:
// only h[0..32] are designed, h[65 - i] = h[i]. The taps sum to 1.00632, so the shaper has a
// small gain above 1 at low frequencies; that is part of its sound.
constexpr double kHalfFilter[33] = {
    -0.000404385842, -0.000726230961, 4.83662116e-05, 0.00185822333,  0.00247612222,
    0.000295580321,  -0.00217638987,  -0.000864607523, 0.00299427575, 0.00298724662,
    -0.00242004509,  -0.0051312067,   0.000826966199, 0.00728081525,  0.00237858278,
    -0.00844812024,  -0.00701133049,  0.00780981078,  0.0126821654,   -0.00440606641,
    -0.018473614,    -0.00255584167,  0.0230506029,   0.0137314877,   -0.0245846449,
    -0.0298017111,   0.0204749146,    0.0523946745,   -0.0057261412,  -0.0882307071,
    -0.0374637062,   0.185831745,     0.404464895};

struct Filter
{
    double h[CWaveShape::kTaps];
    // Interpolation phases, already doubled (zero-stuffing halves the level). Phase 0 takes
    // the odd taps h[1..63], phase 1 the even taps h[2..64]; h[0] and h[65] are not used.
    // By the symmetry of h, phase 1 is phase 0 reversed.
    double phase0[32];
    double phase1[32];
    // The two phases folded: with a = x[n - 1 - k] and b = x[n - 32 + k] (k < 16), the
    // half-sum S of (a + b) * foldSum[k] and the half-difference D of (a - b) * foldDiff[k]
    // give u0 = S + D and u1 = S - D, in half the multiplications.
    double foldSum[16];
    double foldDiff[16];
};

Filter buildFilter()
{
    Filter f{};
    for (int i = 0; i < 33; ++i)
    {
        f.h[i] = kHalfFilter[i];
        f.h[CWaveShape::kTaps - 1 - i] = kHalfFilter[i];
    }
    for (int k = 0; k < 32; ++k)
    {
        f.phase0[k] = 2.0 * f.h[2 * k + 1];
        f.phase1[k] = 2.0 * f.h[2 * k + 2];
    }
    for (int k = 0; k < 16; ++k)
    {
        f.foldSum[k] = 0.5 * (f.phase0[k] + f.phase0[31 - k]);
        f.foldDiff[k] = 0.5 * (f.phase0[k] - f.phase0[31 - k]);
    }
    return f;
}

const Filter& filter()
{
    static const Filter f = buildFilter();
    return f;
}

// One entry past the end repeats the last, so the vector lookup can read each entry with its
// successor as one pair: where the successor is held to the last entry, the pair's second value
// is that entry all the same.
struct AtanTable
{
    float v[CWaveShape::kTableSize + 1];
};

AtanTable buildTable()
{
    AtanTable t{};
    for (int j = 0; j < CWaveShape::kTableSize; ++j)
        t.v[j] = static_cast<float>(
            std::atan((j - CWaveShape::kTableCentre) * 20.0 / CWaveShape::kTableSize));
    t.v[CWaveShape::kTableSize] = t.v[CWaveShape::kTableSize - 1];
    return t;
}

// Largest block handled in one pass of the filter loops (the size of their local arrays). A
// pass writes past a history's end at most once: 2 * 64 <= 256.
constexpr int kChunk = 64;

// Inputs enter the histories only as finite values of audible size: a NaN or infinity would
// poison the filter sums (and through them the table index), and denormals would slow every
// multiply for as long as they stay in the window.
inline float admit(float x)
{
    const float a = std::fabs(x);
    return (a >= 1e-20f && a <= 1e30f) ? x : 0.0f;
}

inline float shapeWith(const float* table, float value)
{
    constexpr int last = CWaveShape::kTableSize - 1;
    if (value >= 10.0f)
        return table[last];
    if (value >= -10.0f)
    {
        const double t = value * 819.2 + CWaveShape::kTableCentre;
        const int i = std::min(static_cast<int>(t), last);
        const float f = static_cast<float>(t - i);
        const int next = std::min(i + 1, last);
        return (1.0f - f) * table[i] + f * table[next];
    }
    if (value < -10.0f)
        return table[0];
    return 0.0f;  // NaN: the centre of the curve
}
} // namespace

namespace
{
// The vector helpers are always inlined, so no vector crosses a call whose convention depends
// on the instruction set.
#pragma GCC diagnostic ignored "-Wpsabi"

using Vec = double __attribute__((vector_size(4 * sizeof(double))));
using Vec8 = double __attribute__((vector_size(8 * sizeof(double))));
// Four floats at any float-aligned address.
using FVec = float __attribute__((vector_size(4 * sizeof(float)), aligned(4), may_alias));

template <typename VT>
[[gnu::always_inline]] inline VT loadD(const double* p)
{
    VT v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename VT>
[[gnu::always_inline]] inline void storeD(double* p, VT v)
{
    std::memcpy(p, &v, sizeof v);
}

// Interpolation sums of V vectors of consecutive samples from j, kept in registers across the
// 16 folded tap pairs: the accumulators of several samples are independent, so their additions
// overlap. xd holds the window widened to double (xd[i] = x[n - 32 + i]). Each sum is formed
// pair by pair from 0, as in the scalar form, whatever the vector width.
template <typename VT, int V>
[[gnu::always_inline]] inline void interpolate(const Filter& flt, const double* xd, int j, double* u0, double* u1)
{
    constexpr int W = sizeof(VT) / sizeof(double);
    VT S[V], D[V];
    for (int v = 0; v < V; ++v)
        S[v] = D[v] = VT{};
    for (int k = 0; k < 16; ++k)
    {
        const double cs = flt.foldSum[k];
        const double cd = flt.foldDiff[k];
        for (int v = 0; v < V; ++v)
        {
            const VT a = loadD<VT>(xd + 31 - k + j + W * v);
            const VT b = loadD<VT>(xd + k + j + W * v);
            S[v] += (a + b) * cs;
            D[v] += (a - b) * cd;
        }
    }
    for (int v = 0; v < V; ++v)
    {
        storeD(u0 + j + W * v, S[v] + D[v]);
        storeD(u1 + j + W * v, S[v] - D[v]);
    }
}

// Decimation sums of V vectors of consecutive samples from j. By the symmetry of h, tap 2r
// (on the u1 of sample j - r) and tap 65 - 2r (on the u0 of sample j - 32 + r) share a
// coefficient: 33 pairs, summed as two interleaved halves (even and odd r) so that two
// chains of additions overlap, then added.
template <typename VT>
[[gnu::always_inline]] inline VT tapPair(const double* e0, const double* e1, int r, int at)
{
    return loadD<VT>(e1 + 33 - r + at) + loadD<VT>(e0 + 1 + r + at);
}

template <typename VT, int V>
[[gnu::always_inline]] inline void decimate(const Filter& flt, const double* e0, const double* e1, int j, double* acc)
{
    constexpr int W = sizeof(VT) / sizeof(double);
    VT even[V], odd[V];
    for (int v = 0; v < V; ++v)
        even[v] = odd[v] = VT{};
    for (int r = 0; r < 32; r += 2)
    {
        const double ce = flt.h[2 * r];
        const double co = flt.h[2 * r + 2];
        for (int v = 0; v < V; ++v)
        {
            even[v] += tapPair<VT>(e0, e1, r, j + W * v) * ce;
            odd[v] += tapPair<VT>(e0, e1, r + 1, j + W * v) * co;
        }
    }
    for (int v = 0; v < V; ++v)
    {
        even[v] += tapPair<VT>(e0, e1, 32, j + W * v) * flt.h[64];
        storeD(acc + j + W * v, even[v] + odd[v]);
    }
}

// Calls f.operator()<V>() for V = nv, 1 <= nv <= 8 (a chunk's number of eight-wide vectors).
template <int V = 1, typename F>
[[gnu::always_inline]] inline void forVectors(int nv, F&& f)
{
    if (nv == V)
        f.template operator()<V>();
    else if constexpr (V < kChunk / 8)
        forVectors<V + 1>(nv, f);
}

// The plain build: four floats widened by the generic conversion, values shaped one at a time.
struct PlainTrait
{
    static constexpr bool kEightWide = false;

    template <typename VT>
    [[gnu::always_inline]] static VT widen(const float* p)
    {
        return __builtin_convertvector(*reinterpret_cast<const FVec*>(p), Vec);
    }

    [[gnu::always_inline]] static void shape(const float* table, const double* u, float* out, int n)
    {
        for (int j = 0; j < n; ++j)
            out[j] = shapeWith(table, static_cast<float>(u[j]));
    }
};

// One pass over count samples (count <= kChunk) of one voice whose histories are written at
// w (input) and wo (output). The filters read the newest values of a history before the pass
// (always contiguous below its write position) and the pass's own values from its local arrays,
// so a pass may run past a history's end: its values are written on from the middle. The
// filter sums run over blocks of samples side by side; every sum is in double and in the same
// order whatever the block size or the instruction set. The AVX-512 build fuses each product
// into its addition (the compiler contracts them there), which changes the sums in their last
// bits only: they are rounded to single precision afterwards, so the builds' outputs almost
// always agree to the bit and otherwise by one unit in the last place.
template <typename Trait>
[[gnu::always_inline]] inline void chunkBody(const float* table, float* ih, float* oh, int w, int wo, float* samples,
                                             int count)
{
    constexpr int kHalf = CWaveShape::kHalf;
    const Filter& flt = filter();

    // Interpolation: the newest input joins the sums one sample later (taps start at n - 1).
    // Each input meets 32 taps of each phase: it is widened to double once, beforehand
    // (xd[i] = x[n - 32 + i]). Eight entries of room let the last vector run past the chunk.
    alignas(64) double xd[32 + kChunk + 16];
    for (int i = 0; i < 32; i += 4)
        storeD(xd + i, Trait::template widen<Vec>(ih + w - 32 + i));
    // Up to the history's end, then on from its middle.
    const int inputRun = std::min(count, CWaveShape::kHistoryLength - w);
    for (int j = 0; j < count; ++j)
    {
        const float x = admit(samples[j]);
        xd[32 + j] = x;
        const int p = j < inputRun ? w + j : w + j - kHalf;
        ih[p] = x;
        ih[p - kHalf] = x;
    }
    double u0[kChunk];
    double u1[kChunk];
    int j = 0;
    if constexpr (Trait::kEightWide)
    {
        // The whole chunk in one group of vectors, the last one partly past the chunk (it reads
        // zeros there): each sum is a chain of dependent fused additions, so the more chains run
        // side by side, the less the chunk waits on them.
        const int nv = (count + 7) / 8;
        std::fill(xd + 32 + count, xd + 40 + 8 * nv, 0.0);
        Trait::interpolateChunk(flt, xd, nv, u0, u1);
        j = count;
    }
    else
        for (; j + 16 <= count; j += 16)
            interpolate<Vec, 4>(flt, xd, j, u0, u1);
    for (; j + 4 <= count; j += 4)
        interpolate<Vec, 1>(flt, xd, j, u0, u1);
    for (; j < count; ++j)
    {
        double S = 0.0, D = 0.0;
        for (int k = 0; k < 16; ++k)
        {
            const double a = xd[31 - k + j];
            const double b = xd[k + j];
            S += (a + b) * flt.foldSum[k];
            D += (a - b) * flt.foldDiff[k];
        }
        u0[j] = S + D;
        u1[j] = S - D;
    }

    float s0[kChunk];
    float s1[kChunk];
    Trait::shape(table, u0, s0, count);
    Trait::shape(table, u1, s1, count);

    // Decimation over the 66 newest oversampled values. Sample j's newest value is its u1, so
    // tap 2r meets the u1 of sample j - r and tap 2r + 1 its u0 (tap 65 - 2r the u0 of sample
    // j - 32 + r): the window is split by phase into contiguous double arrays (e0/e1[i] =
    // u0/u1 of sample i - 33).
    alignas(64) double e0[33 + kChunk + 16];
    alignas(64) double e1[33 + kChunk + 16];
    for (int i = 0; i < 33; ++i)
    {
        e0[i] = oh[wo + 2 * (i - 33)];
        e1[i] = oh[wo + 2 * (i - 33) + 1];
    }
    {
        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            storeD(e0 + 33 + k, Trait::template widen<Vec>(s0 + k));
            storeD(e1 + 33 + k, Trait::template widen<Vec>(s1 + k));
        }
        for (; k < count; ++k)
        {
            e0[33 + k] = s0[k];
            e1[33 + k] = s1[k];
        }
    }
    const int outputRun = std::min(count, (CWaveShape::kHistoryLength - wo) / 2);
    for (int k = 0; k < count; ++k)
    {
        const int p = k < outputRun ? wo + 2 * k : wo + 2 * k - kHalf;
        oh[p] = s0[k];
        oh[p + 1] = s1[k];
        oh[p - kHalf] = s0[k];
        oh[p + 1 - kHalf] = s1[k];
    }

    double acc[kChunk + 8];
    j = 0;
    if constexpr (Trait::kEightWide)
    {
        const int nv = (count + 7) / 8;
        std::fill(e0 + 33 + count, e0 + 40 + 8 * nv, 0.0);
        std::fill(e1 + 33 + count, e1 + 40 + 8 * nv, 0.0);
        Trait::decimateChunk(flt, e0, e1, nv, acc);
        j = count;
    }
    else
        for (; j + 16 <= count; j += 16)
            decimate<Vec, 4>(flt, e0, e1, j, acc);
    for (; j + 4 <= count; j += 4)
        decimate<Vec, 1>(flt, e0, e1, j, acc);
    for (; j < count; ++j)
    {
        double even = 0.0, odd = 0.0;
        for (int r = 0; r < 32; r += 2)
        {
            even += (e1[33 - r + j] + e0[1 + r + j]) * flt.h[2 * r];
            odd += (e1[32 - r + j] + e0[2 + r + j]) * flt.h[2 * r + 2];
        }
        even += (e1[1 + j] + e0[33 + j]) * flt.h[64];
        acc[j] = even + odd;
    }
    for (int k = 0; k < count; ++k)
        samples[k] = static_cast<float>(acc[k]);
}

void chunkPlain(const float* table, float* ih, float* oh, int w, int wo, float* samples, int count)
{
    chunkBody<PlainTrait>(table, ih, oh, w, wo, samples, count);
}

// The oversampling filters are most of the shaper's cost: on x86-64 they are also built for
// AVX2 and the build the processor can run is chosen once, at Init.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The AVX2 build: four floats widened by one instruction, and the table lookup four values at
// a time with gathers, in the same operations as shapeWith. (These are inlined into chunkAvx2,
// which flattens everything it calls.)
struct Avx2Trait
{
    static constexpr bool kEightWide = false;

    template <typename VT>
    __attribute__((target("avx2"))) static VT widen(const float* p)
    {
        return (Vec)_mm256_cvtps_pd(_mm_loadu_ps(p));
    }

    // Values beyond the table are held to its ends first: 10 then gives the last entry with
    // weight 1 and -10 the first with weight 1, exactly the saturated results. (The sums of
    // admitted inputs are finite, so no NaN reaches here.) Each entry and its successor are read
    // as one 64-bit pair.
    __attribute__((target("avx2"))) static void shape(const float* table, const double* u, float* out, int n)
    {
        const __m128 top = _mm_set1_ps(10.0f), bottom = _mm_set1_ps(-10.0f), one = _mm_set1_ps(1.0f);
        const __m256d scale = _mm256_set1_pd(819.2), centre = _mm256_set1_pd(CWaveShape::kTableCentre);
        const __m128i lastIndex = _mm_set1_epi32(CWaveShape::kTableSize - 1);
        const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const auto* pairs = reinterpret_cast<const long long*>(table);
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            __m128 value = _mm256_cvtpd_ps(_mm256_loadu_pd(u + j));
            value = _mm_min_ps(_mm_max_ps(value, bottom), top);
            const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(value), scale), centre);
            const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(t), lastIndex);
            const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(t, _mm256_cvtepi32_pd(i)));
            const __m256i ab = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(pairs, i, 4), evens);
            const __m128 a = _mm_castsi128_ps(_mm256_castsi256_si128(ab));
            const __m128 b = _mm_castsi128_ps(_mm256_extracti128_si256(ab, 1));
            _mm_storeu_ps(out + j, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, f), a), _mm_mul_ps(f, b)));
        }
        for (; j < n; ++j)
            out[j] = shapeWith(table, static_cast<float>(u[j]));
    }
};

__attribute__((target("avx2"), flatten)) void chunkAvx2(const float* table, float* ih, float* oh, int w, int wo,
                                                        float* samples, int count)
{
    chunkBody<Avx2Trait>(table, ih, oh, w, wo, samples, count);
}

// The AVX-512 interpolation of V vectors from an aligned window held in registers: each tap's
// eight consecutive values are cut from two neighbouring registers instead of loaded across
// cache lines. Same sums in the same order as interpolate().
template <int O, int R>
__attribute__((target("avx512f"), always_inline)) inline Vec8 windowAt(const __m512i (&A)[R])
{
    if constexpr (O % 8 == 0)
        return (Vec8)A[O / 8];
    else
        return (Vec8)_mm512_maskz_alignr_epi64(0xff, A[O / 8 + 1], A[O / 8], O % 8);
}

template <int k, int v, int R>
__attribute__((target("avx512f"), always_inline)) inline void heldTap(const __m512i (&A)[R], Vec8* S, Vec8* D,
                                                                      double cs, double cd)
{
    const Vec8 a = windowAt<31 - k + 8 * v>(A);
    const Vec8 b = windowAt<k + 8 * v>(A);
    S[v] += (a + b) * cs;
    D[v] += (a - b) * cd;
}

template <int k, int R, int... Vs>
__attribute__((target("avx512f"), always_inline)) inline void heldTaps(const Filter& flt, const __m512i (&A)[R],
                                                                       Vec8* S, Vec8* D,
                                                                       std::integer_sequence<int, Vs...>)
{
    const double cs = flt.foldSum[k];
    const double cd = flt.foldDiff[k];
    (heldTap<k, Vs>(A, S, D, cs, cd), ...);
}

template <int V, int R, int... Ks>
__attribute__((target("avx512f"), always_inline)) inline void heldSums(const Filter& flt, const __m512i (&A)[R],
                                                                       Vec8* S, Vec8* D,
                                                                       std::integer_sequence<int, Ks...>)
{
    (heldTaps<Ks>(flt, A, S, D, std::make_integer_sequence<int, V>{}), ...);
}

template <int V>
__attribute__((target("avx512f"), always_inline)) inline void interpolateHeld(const Filter& flt,
                                                                              const double* xd, double* u0,
                                                                              double* u1)
{
    constexpr int R = (31 + 8 * V) / 8 + 1;
    __m512i A[R];
    for (int q = 0; q < R; ++q)
        A[q] = _mm512_load_si512(xd + 8 * q);
    Vec8 S[V], D[V];
    for (int v = 0; v < V; ++v)
        S[v] = D[v] = Vec8{};
    heldSums<V>(flt, A, S, D, std::make_integer_sequence<int, 16>{});
    for (int v = 0; v < V; ++v)
    {
        storeD(u0 + 8 * v, S[v] + D[v]);
        storeD(u1 + 8 * v, S[v] - D[v]);
    }
}

// The AVX-512 decimation of V vectors, both phase windows held in registers the same way.
// Same sums in the same order as decimate().
template <int r, int v, int R>
__attribute__((target("avx512f"), always_inline)) inline Vec8 heldPair(const __m512i (&E0)[R],
                                                                       const __m512i (&E1)[R])
{
    return windowAt<33 - r + 8 * v>(E1) + windowAt<1 + r + 8 * v>(E0);
}

template <int r, int R, int... Vs>
__attribute__((target("avx512f"), always_inline)) inline void heldPairs(const Filter& flt,
                                                                        const __m512i (&E0)[R],
                                                                        const __m512i (&E1)[R], Vec8* even,
                                                                        Vec8* odd,
                                                                        std::integer_sequence<int, Vs...>)
{
    const double ce = flt.h[2 * r];
    const double co = flt.h[2 * r + 2];
    ((even[Vs] += heldPair<r, Vs>(E0, E1) * ce, odd[Vs] += heldPair<r + 1, Vs>(E0, E1) * co), ...);
}

template <int V, int R, int... Ps>
__attribute__((target("avx512f"), always_inline)) inline void heldDecimationSums(const Filter& flt,
                                                                                 const __m512i (&E0)[R],
                                                                                 const __m512i (&E1)[R], Vec8* even,
                                                                                 Vec8* odd,
                                                                                 std::integer_sequence<int, Ps...>)
{
    (heldPairs<2 * Ps>(flt, E0, E1, even, odd, std::make_integer_sequence<int, V>{}), ...);
}

template <int V, int R, int... Vs>
__attribute__((target("avx512f"), always_inline)) inline void heldLastPair(const Filter& flt,
                                                                           const __m512i (&E0)[R],
                                                                           const __m512i (&E1)[R], Vec8* even,
                                                                           std::integer_sequence<int, Vs...>)
{
    ((even[Vs] += heldPair<32, Vs>(E0, E1) * flt.h[64]), ...);
}

template <int V>
__attribute__((target("avx512f"), always_inline)) inline void decimateHeld(const Filter& flt,
                                                                           const double* e0,
                                                                           const double* e1, double* acc)
{
    constexpr int R = V + 5;
    __m512i E0[R], E1[R];
    for (int q = 0; q < R; ++q)
    {
        E0[q] = _mm512_load_si512(e0 + 8 * q);
        E1[q] = _mm512_load_si512(e1 + 8 * q);
    }
    Vec8 even[V], odd[V];
    for (int v = 0; v < V; ++v)
        even[v] = odd[v] = Vec8{};
    heldDecimationSums<V>(flt, E0, E1, even, odd, std::make_integer_sequence<int, 16>{});
    heldLastPair<V>(flt, E0, E1, even, std::make_integer_sequence<int, V>{});
    for (int v = 0; v < V; ++v)
        storeD(acc + 8 * v, even[v] + odd[v]);
}

// AVX-512: eight doubles per operation where whole groups of eight samples allow.
struct Avx512Trait
{
    static constexpr bool kEightWide = true;

    // A chunk's interpolation sums in one group of nv vectors.
    __attribute__((target("avx512f"))) static void interpolateChunk(const Filter& flt, const double* xd, int nv,
                                                                    double* u0, double* u1)
    {
        forVectors(nv, HeldInterpolation{flt, xd, u0, u1});
    }

    // A chunk's decimation sums in groups of at most three vectors, whose windows fit in registers.
    __attribute__((target("avx512f"))) static void decimateChunk(const Filter& flt, const double* e0,
                                                                 const double* e1, int nv, double* acc)
    {
        forVectors(nv, HeldDecimation{flt, e0, e1, acc});
    }

    struct HeldDecimation
    {
        const Filter& flt;
        const double* e0;
        const double* e1;
        double* acc;

        template <int V>
        __attribute__((target("avx512f"))) void operator()() const
        {
            int j = 0;
            for (; j + 24 <= 8 * V; j += 24)
                decimateHeld<3>(flt, e0 + j, e1 + j, acc + j);
            if constexpr (V % 3 != 0)
                decimateHeld<V % 3>(flt, e0 + j, e1 + j, acc + j);
        }
    };

    struct HeldInterpolation
    {
        const Filter& flt;
        const double* xd;
        double* u0;
        double* u1;

        template <int V>
        __attribute__((target("avx512f"))) void operator()() const
        {
            interpolateHeld<V>(flt, xd, u0, u1);
        }
    };

    template <typename VT>
    __attribute__((target("avx512f"))) static VT widen(const float* p)
    {
        if constexpr (sizeof(VT) == sizeof(Vec8))
            return (Vec8)_mm512_maskz_cvtps_pd(0xff, _mm256_loadu_ps(p));
        else
            return (Vec)_mm256_cvtps_pd(_mm_loadu_ps(p));
    }

    // As the AVX2 lookup, eight values at a time. (The masked forms with every lane set keep the
    // compiler from warning about the unmasked forms' undefined sources.)
    __attribute__((target("avx512f"))) static void shape(const float* table, const double* u, float* out, int n)
    {
        const __m256 top = _mm256_set1_ps(10.0f), bottom = _mm256_set1_ps(-10.0f), one = _mm256_set1_ps(1.0f);
        const __m512d scale = _mm512_set1_pd(819.2), centre = _mm512_set1_pd(CWaveShape::kTableCentre);
        const __m256i lastIndex = _mm256_set1_epi32(CWaveShape::kTableSize - 1);
        const auto* pairs = reinterpret_cast<const long long*>(table);
        int j = 0;
        for (; j + 8 <= n; j += 8)
        {
            __m256 value = _mm512_maskz_cvtpd_ps(0xff, _mm512_loadu_pd(u + j));
            value = _mm256_min_ps(_mm256_max_ps(value, bottom), top);
            const __m512d t = _mm512_add_pd(_mm512_mul_pd(_mm512_maskz_cvtps_pd(0xff, value), scale), centre);
            const __m256i i = _mm256_min_epi32(_mm512_maskz_cvttpd_epi32(0xff, t), lastIndex);
            const __m256 f = _mm512_maskz_cvtpd_ps(0xff, _mm512_sub_pd(t, _mm512_maskz_cvtepi32_pd(0xff, i)));
            const __m512i ab = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xff, i, pairs, 4);
            const __m256 a = _mm256_castsi256_ps(_mm512_maskz_cvtepi64_epi32(0xff, ab));
            const __m512i high = _mm512_maskz_srli_epi64(0xff, ab, 32);
            const __m256 b = _mm256_castsi256_ps(_mm512_maskz_cvtepi64_epi32(0xff, high));
            _mm256_storeu_ps(out + j, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, f), a), _mm256_mul_ps(f, b)));
        }
        Avx2Trait::shape(table, u + j, out + j, n - j);
    }
};

__attribute__((target("avx512f"), flatten)) void chunkAvx512(const float* table, float* ih, float* oh, int w,
                                                             int wo, float* samples, int count)
{
    chunkBody<Avx512Trait>(table, ih, oh, w, wo, samples, count);
}

CWaveShape::Kernel selectKernel()
{
    switch (kleo::WidestKernels())
    {
    case kleo::KernelLevel::kAvx512: return chunkAvx512;
    case kleo::KernelLevel::kAvx2: return chunkAvx2;
    default: return chunkPlain;
    }
}
#else
CWaveShape::Kernel selectKernel()
{
    return chunkPlain;
}
#endif
} // namespace

const float* CWaveShape::GetTable()
{
    static const AtanTable table = buildTable();
    return table.v;
}

const double* CWaveShape::GetFilter()
{
    return filter().h;
}

float CWaveShape::Shape(float value)
{
    return shapeWith(GetTable(), value);
}

CWaveShape::CWaveShape() = default;

CWaveShape::~CWaveShape()
{
    Fin();
}

long CWaveShape::Init(float sampleRate)
{
    Fin();
    m_sampleRate = sampleRate;
    // Built here, before any rendering, so the first block never pays for it.
    m_table = GetTable();
    (void)filter();
    m_kernel = selectKernel();

    m_storage = new (std::nothrow) float[2 * kVoices * kHistoryLength];
    if (m_storage == nullptr)
    {
        Fin();
        return 1;
    }
    std::fill(m_storage, m_storage + 2 * kVoices * kHistoryLength, 0.0f);
    for (int v = 0; v < kVoices; ++v)
    {
        m_inputHistory[v] = m_storage + (2 * v) * kHistoryLength;
        m_outputHistory[v] = m_storage + (2 * v + 1) * kHistoryLength;
        m_inputWrite[v] = kHalf;
        m_outputWrite[v] = kHalf;
    }
    return 0;
}

void CWaveShape::Fin()
{
    delete[] m_storage;
    m_storage = nullptr;
    for (int v = 0; v < kVoices; ++v)
    {
        m_inputHistory[v] = nullptr;
        m_outputHistory[v] = nullptr;
        m_inputWrite[v] = kHalf;
        m_outputWrite[v] = kHalf;
    }
}

void CWaveShape::ReInit(long voice)
{
    if (m_storage == nullptr || voice < 0 || voice >= kVoices)
        return;
    std::fill(m_inputHistory[voice], m_inputHistory[voice] + kHistoryLength, 0.0f);
    std::fill(m_outputHistory[voice], m_outputHistory[voice] + kHistoryLength, 0.0f);
}

void CWaveShape::ChgtFreq(float sampleRate)
{
    m_sampleRate = sampleRate;
}

long CWaveShape::Parametrage()
{
    return 0;
}

void CWaveShape::ReStart() {}

void CWaveShape::Traitement(float* samples, long count, long voice)
{
    if (m_storage == nullptr || samples == nullptr || voice < 0 || voice >= kVoices)
        return;
    while (count > 0)
    {
        const int n = static_cast<int>(std::min<long>(count, kChunk));
        ProcessChunk(samples, n, static_cast<int>(voice));
        samples += n;
        count -= n;
    }
}

void CWaveShape::ProcessChunk(float* samples, int count, int voice)
{
    const int w = m_inputWrite[voice];
    const int wo = m_outputWrite[voice];
    m_kernel(m_table, m_inputHistory[voice], m_outputHistory[voice], w, wo, samples, count);
    // Past the end, the positions carry on from the middle.
    m_inputWrite[voice] = (w + count >= kHistoryLength) ? w + count - kHalf : w + count;
    m_outputWrite[voice] = (wo + 2 * count >= kHistoryLength) ? wo + 2 * count - kHalf : wo + 2 * count;
}
