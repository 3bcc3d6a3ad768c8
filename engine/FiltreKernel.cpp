// How this file works
//   State: none of its own. The caller's LaneBlock holds one block of per-sample input and
//     coefficients, one lane per voice, and LaneStates the ten states of every lane; the
//     plain, AVX2 and AVX-512 builds of each kernel are picked once (selectKernels).
//   One block: 1) lookup: each sample's cut-off (pitch ratio of the modulation times the
//     smoothed cut-off) goes through the design tables for the frequency to design the
//     sections for, the feedback and the gain; 2) coefficients: per sample a bilinear
//     one-pole section at four times the sample rate, k = 1 - 8 fs / w and g = 1 / (2 - k),
//     and the feedback C = r x feedback / gain; 3) run: per sample four sub-steps (three
//     points interpolated from the last three inputs by kW, then the sample), each through the
//     four chained sections with C x atan(last output) taken off the input when the lane
//     resonates; the output is half the sum of the four sub-steps' last section.
//   Invariants: every lane does the same operations in the same order whatever the vector
//     width, without fused multiply-add, so all builds agree to the bit; the design frequency
//     is at least kMinDesignHz; a lane without resonance has C exactly 0 and skips the
//     arctangent.
//   Constants that shape the sound (change only with a render diff): kW, kAtan, kMinDesignHz,
//     and the design tables (FiltreTables.cpp).
#include "FiltreKernel.h"

// No fused multiply-add anywhere in this file: the AVX-512 build below must round every
// product and sum as the plain and AVX2 builds do.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "KleoKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kleo::filtre
{
namespace
{
// atan(z) = z * P(z^2) on [0, 1], least-squares fit on Chebyshev nodes (max error 9.8e-10).
constexpr double kAtan[] = {0.99999998406649349,  -0.33333194338040639, 0.1999661876816641,
                            -0.14248359661542986, 0.10881981044395742,  -0.082220750177186358,
                            0.055134710000907049, -0.028572750206436699, 0.0096020027331473433,
                            -0.0015154920148063022};
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// A design frequency at or below zero would make a section unstable (or divide by zero);
// only a runaway drift setting gets there, and it is held at this floor.
constexpr double kMinDesignHz = 1e-3;

// Sub-step input weights on (newest, previous, the one before) filter input: the three
// oversampled points between two samples, then the sample itself. They sum to 1.125, 1.5,
// 2.155 and 1; with the halved sum of the four sub-steps as output, the passband gain of
// the filter is 2.89 (+9.2 dB), where weights summing to 1 would give 2 (+6 dB).
constexpr double kW[3][3] = {{-0.03125, 0.875, 0.28125}, {-0.125, 1.5, 0.125}, {-0.25125, 2.375, 0.03125}};

// The vector helpers below are always inlined, so no vector ever crosses a call boundary
// whose convention depends on the instruction set; the compiler's note about it is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

// Vectors of W lanes: four (the plain and AVX2 builds) or eight (AVX-512).
template <int W>
struct Lanes;

template <>
struct Lanes<4>
{
    using Vec = double __attribute__((vector_size(4 * sizeof(double))));
    using FVec = float __attribute__((vector_size(4 * sizeof(float))));
    using Bits = long long __attribute__((vector_size(4 * sizeof(double))));
};

template <>
struct Lanes<8>
{
    using Vec = double __attribute__((vector_size(8 * sizeof(double))));
    using FVec = float __attribute__((vector_size(8 * sizeof(float))));
    using Bits = long long __attribute__((vector_size(8 * sizeof(double))));
};

// Odd polynomial on [0, 1] after folding |x| > 1 through pi/2 - atan(1/x), evaluated by
// Estrin's scheme: the arctangent sits on the feedback loop, so its latency counts. The
// sign is taken off and put back as a bit.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::Vec atanOf(typename Lanes<W>::Vec x)
{
    using Vec = typename Lanes<W>::Vec;
    using Bits = typename Lanes<W>::Bits;
    const Bits signBit = Bits{} + static_cast<long long>(0x8000000000000000ULL);
    // A cast between vector types of one size keeps the bits (it converts no values).
    const Bits sign = (Bits)x & signBit;
    const Vec a = (Vec)((Bits)x ^ sign);
    const Bits over = a > 1.0;
    Vec z = a;
    // Only a lane beyond 1 needs the division (a lane within 1 divides by 1, exactly); with
    // every lane within, the division, the longest step of the chain, is left out.
    bool anyOver = false;
    for (int l = 0; l < W; ++l)
        anyOver |= over[l] != 0;
    if (anyOver)
    {
        const Vec lo = over ? 1.0 : a;
        const Vec hi = over ? a : 1.0;
        z = lo / hi;
    }
    const Vec t = z * z;
    const Vec t2 = t * t;
    const Vec t4 = t2 * t2;
    const Vec t8 = t4 * t4;
    const Vec a0 = kAtan[0] + kAtan[1] * t;
    const Vec a1 = kAtan[2] + kAtan[3] * t;
    const Vec a2 = kAtan[4] + kAtan[5] * t;
    const Vec a3 = kAtan[6] + kAtan[7] * t;
    const Vec a4 = kAtan[8] + kAtan[9] * t;
    const Vec p = ((a0 + a1 * t2) + (a2 + a3 * t2) * t4 + a4 * t8) * z;
    const Vec folded = over ? kHalfPi - p : p;
    return (Vec)((Bits)folded ^ sign);
}

template <typename V>
[[gnu::always_inline]] inline V load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The section recursion for NV vectors of W lanes. Within a sub-step the vectors are
// independent, so the processor works on the others while each waits on its own chain of
// sections and its arctangent. Each lane computes exactly the same operations whatever W.
//
// The previous input of sections 2 to 4 is always the previous output of the section
// before, so only the first section's input is carried separately; the full set of eight
// is written back at the end.
template <int W, int NV>
[[gnu::always_inline]] inline void runBody(const LaneBlock& b, long n, LaneStates& st, float* out)
{
    using Vec = typename Lanes<W>::Vec;
    using FVec = typename Lanes<W>::FVec;
    Vec in0[NV], y[4][NV], x1[NV], x2[NV];
    for (int v = 0; v < NV; ++v)
    {
        in0[v] = load<Vec>(&st[kIn1][v * W]);
        for (int s = 0; s < 4; ++s)
            y[s][v] = load<Vec>(&st[kOut1 + s][v * W]);
        x1[v] = load<Vec>(&st[kX1][v * W]);
        x2[v] = load<Vec>(&st[kX2][v * W]);
    }

    // A vector takes the feedback path when one of its groups of kVecLanes lanes may.
    constexpr unsigned kGroups = W / kVecLanes;
    bool feedback[NV];
    for (int v = 0; v < NV; ++v)
        feedback[v] = ((b.feedbackVectors >> (v * kGroups)) & ((1u << kGroups) - 1u)) != 0;

    for (long i = 0; i < n; ++i)
    {
        Vec step[4][NV], k[NV], g[NV], C[NV], sum[NV];
        for (int v = 0; v < NV; ++v)
        {
            const long at = i * kRowStride + v * W;
            const Vec x0 = load<Vec>(b.x + at);
            const Vec L = load<Vec>(b.gain + at);
            k[v] = load<Vec>(b.k + at);
            g[v] = load<Vec>(b.g + at);
            C[v] = load<Vec>(b.feedback + at);
            for (int s = 0; s < 3; ++s)
                step[s][v] = (kW[s][0] * x0 + kW[s][1] * x1[v] + kW[s][2] * x2[v]) * L;
            step[3][v] = x0 * L;
            x2[v] = x1[v];
            x1[v] = x0;
            sum[v] = Vec{};
        }
        for (int s = 0; s < 4; ++s)
        {
            for (int v = 0; v < NV; ++v)
            {
                // Without resonance C is 0 and the product vanishes: u is the sub-step input
                // itself (up to the sign of a zero, which the flush after the block removes).
                const Vec u = feedback[v] ? step[s][v] - C[v] * atanOf<W>(y[3][v]) : step[s][v];
                const Vec o0 = (u + in0[v] - k[v] * y[0][v]) * g[v];
                const Vec o1 = (o0 + y[0][v] - k[v] * y[1][v]) * g[v];
                const Vec o2 = (o1 + y[1][v] - k[v] * y[2][v]) * g[v];
                const Vec o3 = (o2 + y[2][v] - k[v] * y[3][v]) * g[v];
                in0[v] = u;
                y[0][v] = o0;
                y[1][v] = o1;
                y[2][v] = o2;
                y[3][v] = o3;
                sum[v] += o3;
            }
        }
        for (int v = 0; v < NV; ++v)
        {
            const FVec f = __builtin_convertvector(0.5 * sum[v], FVec);
            std::memcpy(out + i * kLanes + v * W, &f, sizeof f);
        }
    }

    for (int v = 0; v < NV; ++v)
    {
        std::memcpy(&st[kIn1][v * W], &in0[v], sizeof(Vec));
        for (int s = 0; s < 4; ++s)
        {
            std::memcpy(&st[kOut1 + s][v * W], &y[s][v], sizeof(Vec));
            if (s > 0)
                std::memcpy(&st[kIn1 + s][v * W], &y[s - 1][v], sizeof(Vec));
        }
        std::memcpy(&st[kX1][v * W], &x1[v], sizeof(Vec));
        std::memcpy(&st[kX2][v * W], &x2[v], sizeof(Vec));
    }
}

template <int W, int... NV>
[[gnu::always_inline]] inline void dispatch(const LaneBlock& b, long n, int used, LaneStates& st, float* out,
                                            std::integer_sequence<int, NV...>)
{
    const int vectors = (used + W - 1) / W;
    ((vectors == NV + 1 ? runBody<W, NV + 1>(b, n, st, out) : void()), ...);
}

template <int W>
constexpr auto kAllCounts = std::make_integer_sequence<int, kLanes / W>{};

// One sample's table values; the smallest design frequency keeps the sections stable
// whatever drift or modulation asks for.
[[gnu::always_inline]] inline void lookupOne(float m, double cutOff, const RowSet& rows, const float* pitch,
                                             double& designW, double& feedback, double& gain)
{
    double f = static_cast<double>(pitchRatio(pitch, m)) * cutOff;
    if (!(f > kMinDesignHz))
        f = kMinDesignHz;
    const Design d = design(rows, f);
    designW = d.hz * kTwoPi;
    feedback = d.feedback;
    gain = d.gain;
}

void coefficientsBase(long n, double r, double eightFs, const double* __restrict designW,
                      const double* __restrict feedback, const double* __restrict gain, double* __restrict kT,
                      double* __restrict gT, double* __restrict cT)
{
    sectionCoefficients(n, r, eightFs, designW, feedback, gain, kT, gT, cT);
}

// A steady stretch of modulation reuses the previous sample's values.
void lookupBase(long n, const float* m, double cutOff, const RowSet& rows, const float* pitch, double* designW,
                double* feedback, double* gain)
{
    for (long i = 0; i < n; ++i)
    {
        if (i > 0 && m[i] == m[i - 1])
        {
            designW[i] = designW[i - 1];
            feedback[i] = feedback[i - 1];
            gain[i] = gain[i - 1];
        }
        else
            lookupOne(m[i], cutOff, rows, pitch, designW[i], feedback[i], gain[i]);
    }
}

void runBase(const LaneBlock& b, long n, int used, LaneStates& st, float* out)
{
    dispatch<kVecLanes>(b, n, used, st, out, kAllCounts<kVecLanes>);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void runAvx2(const LaneBlock& b, long n, int used, LaneStates& st, float* out)
{
    dispatch<kVecLanes>(b, n, used, st, out, kAllCounts<kVecLanes>);
}

// Eight lanes per operation. The AVX-512 target includes fused multiply-add, which the
// compiler would otherwise use where a product meets a sum; this file is compiled without
// contraction so that every build computes the same values to the bit.
__attribute__((target("avx512f"))) void runAvx512(const LaneBlock& b, long n, int used, LaneStates& st,
                                                  float* out)
{
    dispatch<2 * kVecLanes>(b, n, used, st, out, kAllCounts<2 * kVecLanes>);
}

__attribute__((target("avx2"))) void coefficientsAvx2(long n, double r, double eightFs,
                                                      const double* __restrict designW,
                                                      const double* __restrict feedback,
                                                      const double* __restrict gain, double* __restrict kT,
                                                      double* __restrict gT, double* __restrict cT)
{
    sectionCoefficients(n, r, eightFs, designW, feedback, gain, kT, gT, cT);
}

__attribute__((target("avx512f"))) void coefficientsAvx512(long n, double r, double eightFs,
                                                          const double* __restrict designW,
                                                          const double* __restrict feedback,
                                                          const double* __restrict gain, double* __restrict kT,
                                                          double* __restrict gT, double* __restrict cT)
{
    sectionCoefficients(n, r, eightFs, designW, feedback, gain, kT, gT, cT);
}

// The masked gathers with a defined pass-through value read the same as the plain ones
// without leaving the compiler an undefined register to warn about. Gathers are slow on some
// processors, and a smooth modulation usually keeps four neighbouring samples in one table
// cell: then one entry is read and broadcast instead (the same value either way).
__attribute__((target("avx2"))) inline bool sameIndex(__m128i idx)
{
    const __m128i first = _mm_shuffle_epi32(idx, 0);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(idx, first)) == 0xffff;
}

__attribute__((target("avx2"))) inline __m128 gatherF(const float* base, __m128i idx, bool same)
{
    if (same)
        return _mm_set1_ps(base[_mm_cvtsi128_si32(idx)]);
    return _mm_mask_i32gather_ps(_mm_setzero_ps(), base, idx, _mm_castsi128_ps(_mm_set1_epi32(-1)), 4);
}

__attribute__((target("avx2"))) inline __m256d gatherD(const double* base, __m128i idx, bool same)
{
    if (same)
        return _mm256_set1_pd(base[_mm_cvtsi128_si32(idx)]);
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, idx, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// Four samples at a time with gathers, in the same operations and order as lookupOne, so
// the values are the same to the bit.
__attribute__((target("avx2"))) void lookupAvx2(long n, const float* m, double cutOff, const RowSet& rows,
                                                const float* pitch, double* designW, double* feedback, double* gain)
{
    const __m128 top = _mm_set1_ps(120.0f), bottom = _mm_set1_ps(-120.0f), oneF = _mm_set1_ps(1.0f);
    const __m128i centre = _mm_set1_epi32(120), last = _mm_set1_epi32(240);
    const __m256d cut = _mm256_set1_pd(cutOff), minHz = _mm256_set1_pd(kMinDesignHz);
    const __m256d ten = _mm256_set1_pd(10.0), hundred = _mm256_set1_pd(100.0), thousand = _mm256_set1_pd(1000.0);
    const __m256d ceiling = _mm256_set1_pd(19999.0), one = _mm256_set1_pd(1.0), twoPi = _mm256_set1_pd(kTwoPi);
    long i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 semis = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(m + i), top), bottom);
        const __m128i whole = _mm_cvttps_epi32(_mm_floor_ps(semis));
        const __m128 w = _mm_sub_ps(semis, _mm_cvtepi32_ps(whole));
        const __m128i at = _mm_add_epi32(whole, centre);
        const __m128i next = _mm_min_epi32(_mm_add_epi32(at, _mm_set1_epi32(1)), last);
        const bool oneEntry = sameIndex(at);
        const __m128 ratio = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(oneF, w), gatherF(pitch, at, oneEntry)),
                                        _mm_mul_ps(w, gatherF(pitch, next, oneEntry)));

        __m256d f = _mm256_mul_pd(_mm256_cvtps_pd(ratio), cut);
        f = _mm256_max_pd(f, minHz);
        const __m256d low = _mm256_cmp_pd(f, ten, _CMP_LT_OQ);
        const __m256d fc = _mm256_min_pd(_mm256_max_pd(f, ten), ceiling);
        const __m256d below100 = _mm256_cmp_pd(fc, hundred, _CMP_LT_OQ);
        const __m256d below1000 = _mm256_cmp_pd(fc, thousand, _CMP_LT_OQ);
        const __m256d scale = _mm256_blendv_pd(
            _mm256_blendv_pd(_mm256_set1_pd(0.001), _mm256_set1_pd(0.01), below1000), _mm256_set1_pd(0.1), below100);
        const __m256d offset = _mm256_blendv_pd(
            _mm256_blendv_pd(_mm256_set1_pd(17.0), _mm256_set1_pd(8.0), below1000), _mm256_set1_pd(-1.0), below100);
        const __m256d scaled = _mm256_mul_pd(fc, scale);
        const __m128i wholeF = _mm256_cvttpd_epi32(scaled);
        const __m256d t = _mm256_sub_pd(scaled, _mm256_cvtepi32_pd(wholeF));
        const __m256d u = _mm256_sub_pd(one, t);
        const __m128i j = _mm_add_epi32(wholeF, _mm256_cvttpd_epi32(offset));
        const bool oneCell = sameIndex(j);

        const __m256d hz = _mm256_add_pd(_mm256_mul_pd(u, gatherD(rows.designHz, j, oneCell)),
                                         _mm256_mul_pd(t, gatherD(rows.designHz + 1, j, oneCell)));
        const __m256d fb =
            _mm256_add_pd(_mm256_mul_pd(u, _mm256_cvtps_pd(gatherF(rows.feedback, j, oneCell))),
                          _mm256_mul_pd(t, _mm256_cvtps_pd(gatherF(rows.feedback + 1, j, oneCell))));
        const __m256d gn = _mm256_add_pd(_mm256_mul_pd(u, _mm256_cvtps_pd(gatherF(rows.gain, j, oneCell))),
                                         _mm256_mul_pd(t, _mm256_cvtps_pd(gatherF(rows.gain + 1, j, oneCell))));
        _mm256_storeu_pd(designW + i, _mm256_mul_pd(_mm256_blendv_pd(hz, f, low), twoPi));
        _mm256_storeu_pd(feedback + i, _mm256_blendv_pd(fb, one, low));
        _mm256_storeu_pd(gain + i, _mm256_blendv_pd(gn, one, low));
    }
    for (; i < n; ++i)
        lookupOne(m[i], cutOff, rows, pitch, designW[i], feedback[i], gain[i]);
}

__attribute__((target("avx512f"))) inline bool sameIndex8(__m256i idx)
{
    const __m256i firstLane = _mm256_permutevar8x32_epi32(idx, _mm256_setzero_si256());
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(idx, firstLane)) == -1;
}

__attribute__((target("avx512f"))) inline __m256 gatherF8(const float* base, __m256i idx, bool same)
{
    if (same)
        return _mm256_set1_ps(base[_mm256_cvtsi256_si32(idx)]);
    return _mm256_i32gather_ps(base, idx, 4);
}

__attribute__((target("avx512f"))) inline __m512d gatherD8(const double* base, __m256i idx, bool same)
{
    if (same)
        return _mm512_set1_pd(base[_mm256_cvtsi256_si32(idx)]);
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, idx, base, 8);
}

// lookupAvx2 eight samples at a time: the same operations in the same order, so the values
// are the same to the bit. (The masked forms with every lane set keep the compiler from warning
// about the unmasked forms' undefined sources.)
__attribute__((target("avx512f"))) void lookupAvx512(long n, const float* m, double cutOff, const RowSet& rows,
                                                     const float* pitch, double* designW, double* feedback,
                                                     double* gain)
{
    const __m256 top = _mm256_set1_ps(120.0f), bottom = _mm256_set1_ps(-120.0f), oneF = _mm256_set1_ps(1.0f);
    const __m256i centre = _mm256_set1_epi32(120), last = _mm256_set1_epi32(240);
    const __m512d cut = _mm512_set1_pd(cutOff), minHz = _mm512_set1_pd(kMinDesignHz);
    const __m512d ten = _mm512_set1_pd(10.0), hundred = _mm512_set1_pd(100.0), thousand = _mm512_set1_pd(1000.0);
    const __m512d ceiling = _mm512_set1_pd(19999.0), one = _mm512_set1_pd(1.0), twoPi = _mm512_set1_pd(kTwoPi);
    long i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 semis = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(m + i), top), bottom);
        const __m256i whole = _mm256_cvttps_epi32(_mm256_floor_ps(semis));
        const __m256 w = _mm256_sub_ps(semis, _mm256_cvtepi32_ps(whole));
        const __m256i at = _mm256_add_epi32(whole, centre);
        const __m256i next = _mm256_min_epi32(_mm256_add_epi32(at, _mm256_set1_epi32(1)), last);
        const bool oneEntry = sameIndex8(at);
        const __m256 ratio = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(oneF, w), gatherF8(pitch, at, oneEntry)),
                                           _mm256_mul_ps(w, gatherF8(pitch, next, oneEntry)));

        __m512d f = _mm512_mul_pd(_mm512_maskz_cvtps_pd(0xff, ratio), cut);
        f = _mm512_maskz_max_pd(0xff, f, minHz);
        const __mmask8 low = _mm512_cmp_pd_mask(f, ten, _CMP_LT_OQ);
        const __m512d fc = _mm512_maskz_min_pd(0xff, _mm512_maskz_max_pd(0xff, f, ten), ceiling);
        const __mmask8 below100 = _mm512_cmp_pd_mask(fc, hundred, _CMP_LT_OQ);
        const __mmask8 below1000 = _mm512_cmp_pd_mask(fc, thousand, _CMP_LT_OQ);
        const __m512d scale = _mm512_mask_blend_pd(
            below100, _mm512_mask_blend_pd(below1000, _mm512_set1_pd(0.001), _mm512_set1_pd(0.01)),
            _mm512_set1_pd(0.1));
        const __m512d offset = _mm512_mask_blend_pd(
            below100, _mm512_mask_blend_pd(below1000, _mm512_set1_pd(17.0), _mm512_set1_pd(8.0)),
            _mm512_set1_pd(-1.0));
        const __m512d scaled = _mm512_mul_pd(fc, scale);
        const __m256i wholeF = _mm512_maskz_cvttpd_epi32(0xff, scaled);
        const __m512d t = _mm512_sub_pd(scaled, _mm512_maskz_cvtepi32_pd(0xff, wholeF));
        const __m512d u = _mm512_sub_pd(one, t);
        const __m256i j = _mm256_add_epi32(wholeF, _mm512_maskz_cvttpd_epi32(0xff, offset));
        const bool oneCell = sameIndex8(j);

        const __m512d hz = _mm512_add_pd(_mm512_mul_pd(u, gatherD8(rows.designHz, j, oneCell)),
                                         _mm512_mul_pd(t, gatherD8(rows.designHz + 1, j, oneCell)));
        const __m512d fb =
            _mm512_add_pd(_mm512_mul_pd(u, _mm512_maskz_cvtps_pd(0xff, gatherF8(rows.feedback, j, oneCell))),
                          _mm512_mul_pd(t, _mm512_maskz_cvtps_pd(0xff, gatherF8(rows.feedback + 1, j, oneCell))));
        const __m512d gn =
            _mm512_add_pd(_mm512_mul_pd(u, _mm512_maskz_cvtps_pd(0xff, gatherF8(rows.gain, j, oneCell))),
                          _mm512_mul_pd(t, _mm512_maskz_cvtps_pd(0xff, gatherF8(rows.gain + 1, j, oneCell))));
        _mm512_storeu_pd(designW + i, _mm512_mul_pd(_mm512_mask_blend_pd(low, hz, f), twoPi));
        _mm512_storeu_pd(feedback + i, _mm512_mask_blend_pd(low, fb, one));
        _mm512_storeu_pd(gain + i, _mm512_mask_blend_pd(low, gn, one));
    }
    // The rest four at a time, then one by one.
    lookupAvx2(n - i, m + i, cutOff, rows, pitch, designW + i, feedback + i, gain + i);
}
#endif
} // namespace

static_assert(kLanes % kVecLanes == 0, "lanes come in whole vectors");

Kernels baseKernels() { return {runBase, lookupBase, coefficientsBase}; }

Kernels selectKernels()
{
#if defined(__x86_64__) && defined(__GNUC__)
    switch (kleo::WidestKernels())
    {
    case kleo::KernelLevel::kAvx512: return {runAvx512, lookupAvx512, coefficientsAvx512};
    case kleo::KernelLevel::kAvx2: return {runAvx2, lookupAvx2, coefficientsAvx2};
    default: break;
    }
#endif
    return {runBase, lookupBase, coefficientsBase};
}

RowSet rowsFor(float r)
{
    RowSet s{};
    int lower = static_cast<int>(r / kRowStep);
    if (r >= 4.0f || lower >= kRows - 1)
    {
        for (int j = 0; j < kColumns; ++j)
            s.designHz[j] = kDesignHz[kRows - 1][j];
        s.feedback = kFeedback[kRows - 1];
        s.gain = kGain[kRows - 1];
        return s;
    }
    lower = std::max(lower, 0);
    const double wLower = ((lower + 1) * static_cast<double>(kRowStep) - r) * 2.0;
    const double wUpper = 1.0 - wLower;
    for (int j = 0; j < kColumns; ++j)
        s.designHz[j] = wLower * kDesignHz[lower][j] + wUpper * kDesignHz[lower + 1][j];
    s.feedback = kFeedback[lower];
    s.gain = kGain[lower];
    return s;
}

LaneBlock::~LaneBlock() { delete[] storage_; }

bool LaneBlock::allocate(long n)
{
    delete[] storage_;
    const size_t each = static_cast<size_t>(n) * kRowStride;
    storage_ = new (std::nothrow) double[each * 5]();
    if (storage_ == nullptr)
        return false;
    paddedFrom_ = -1;
    paddedLength_ = -1;
    x = storage_;
    k = x + each;
    g = k + each;
    gain = g + each;
    feedback = gain + each;
    return true;
}

void LaneBlock::padFrom(int used, long n)
{
    if (used == paddedFrom_ && n == paddedLength_)
        return;
    paddedFrom_ = used;
    paddedLength_ = n;
    const int end = std::min(kLanes, (used + kPadLanes - 1) / kPadLanes * kPadLanes);
    for (long i = 0; i < n; ++i)
    {
        for (int l = used; l < end; ++l)
        {
            const long at = i * kRowStride + l;
            x[at] = 0.0;
            k[at] = 0.0;
            g[at] = 0.5;
            gain[at] = 1.0;
            feedback[at] = 0.0;
        }
    }
}
} // namespace kleo::filtre
