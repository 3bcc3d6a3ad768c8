#include "FiltreKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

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

// Sub-step input weights on (newest, previous, the one before) filter input: the three
// oversampled points between two samples, then the sample itself.
constexpr double kW[3][3] = {{-0.03125, 0.875, 0.28125}, {-0.125, 1.5, 0.125}, {-0.25125, 2.375, 0.03125}};

// Written once for scalars and for vectors of lanes. The polynomial is evaluated by
// Estrin's scheme: the arctangent sits on the feedback loop, so its latency counts.
template <typename T>
[[gnu::always_inline]] inline T atanOf(T x)
{
    const T a = x < 0.0 ? -x : x;
    const T lo = a < 1.0 ? a : 1.0;
    const T hi = a < 1.0 ? 1.0 : a;
    const T z = lo / hi;
    const T t = z * z;
    const T t2 = t * t;
    const T t4 = t2 * t2;
    const T t8 = t4 * t4;
    const T a0 = kAtan[0] + kAtan[1] * t;
    const T a1 = kAtan[2] + kAtan[3] * t;
    const T a2 = kAtan[4] + kAtan[5] * t;
    const T a3 = kAtan[6] + kAtan[7] * t;
    const T a4 = kAtan[8] + kAtan[9] * t;
    const T p = ((a0 + a1 * t2) + (a2 + a3 * t2) * t4 + a4 * t8) * z;
    const T folded = a > 1.0 ? kHalfPi - p : p;
    return x < 0.0 ? -folded : folded;
}

using Vec = double __attribute__((vector_size(kVecLanes * sizeof(double))));
using FVec = float __attribute__((vector_size(kVecLanes * sizeof(float))));

[[gnu::always_inline]] inline Vec load(const double* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The section recursion for NV vectors of lanes. Within a sub-step the vectors are
// independent, so the processor works on the others while each waits on its own chain of
// sections and its arctangent.
template <int NV>
[[gnu::always_inline]] inline void runBody(const LaneBlock& b, long n, LaneStates& st, float* out)
{
    Vec in[4][NV], y[4][NV], x1[NV], x2[NV];
    for (int v = 0; v < NV; ++v)
    {
        for (int s = 0; s < 4; ++s)
        {
            in[s][v] = load(&st[kIn1 + s][v * kVecLanes]);
            y[s][v] = load(&st[kOut1 + s][v * kVecLanes]);
        }
        x1[v] = load(&st[kX1][v * kVecLanes]);
        x2[v] = load(&st[kX2][v * kVecLanes]);
    }

    for (long i = 0; i < n; ++i)
    {
        Vec step[4][NV], k[NV], g[NV], C[NV], sum[NV];
        for (int v = 0; v < NV; ++v)
        {
            const long at = i * kRowStride + v * kVecLanes;
            const Vec x0 = load(b.x + at);
            const Vec L = load(b.gain + at);
            k[v] = load(b.k + at);
            g[v] = load(b.g + at);
            C[v] = load(b.feedback + at);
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
                // Without resonance C is 0 and the product vanishes exactly.
                Vec u = step[s][v] - C[v] * atanOf(y[3][v]);
                for (int sec = 0; sec < 4; ++sec)
                {
                    const Vec o = (u + in[sec][v] - k[v] * y[sec][v]) * g[v];
                    in[sec][v] = u;
                    y[sec][v] = o;
                    u = o;
                }
                sum[v] += u;
            }
        }
        for (int v = 0; v < NV; ++v)
        {
            const FVec f = __builtin_convertvector(0.5 * sum[v], FVec);
            std::memcpy(out + i * kLanes + v * kVecLanes, &f, sizeof f);
        }
    }

    for (int v = 0; v < NV; ++v)
    {
        for (int s = 0; s < 4; ++s)
        {
            std::memcpy(&st[kIn1 + s][v * kVecLanes], &in[s][v], sizeof(Vec));
            std::memcpy(&st[kOut1 + s][v * kVecLanes], &y[s][v], sizeof(Vec));
        }
        std::memcpy(&st[kX1][v * kVecLanes], &x1[v], sizeof(Vec));
        std::memcpy(&st[kX2][v * kVecLanes], &x2[v], sizeof(Vec));
    }
}

constexpr int vectorsFor(int used) { return (used + kVecLanes - 1) / kVecLanes; }

template <int... NV>
[[gnu::always_inline]] inline void dispatch(const LaneBlock& b, long n, int used, LaneStates& st, float* out,
                                            std::integer_sequence<int, NV...>)
{
    const int vectors = vectorsFor(used);
    ((vectors == NV + 1 ? runBody<NV + 1>(b, n, st, out) : void()), ...);
}

constexpr auto kAllCounts = std::make_integer_sequence<int, kLanes / kVecLanes>{};

void runBase(const LaneBlock& b, long n, int used, LaneStates& st, float* out)
{
    dispatch(b, n, used, st, out, kAllCounts);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void runAvx2(const LaneBlock& b, long n, int used, LaneStates& st, float* out)
{
    dispatch(b, n, used, st, out, kAllCounts);
}
#endif
} // namespace

static_assert(kLanes % kVecLanes == 0, "lanes come in whole vectors");

double feedbackAtan(double x) { return atanOf(x); }

LaneRunner selectRunner()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return runAvx2;
#endif
    return runBase;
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
    x = storage_;
    k = x + each;
    g = k + each;
    gain = g + each;
    feedback = gain + each;
    return true;
}

void LaneBlock::padFrom(int used, long n)
{
    const int end = std::min(kLanes, vectorsFor(used) * kVecLanes);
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
