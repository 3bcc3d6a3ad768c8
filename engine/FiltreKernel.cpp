#include "FiltreKernel.h"

#include <algorithm>
#include <cmath>
#include <new>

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

inline double atanLane(double x)
{
    const double a = x < 0.0 ? -x : x;
    const double lo = a < 1.0 ? a : 1.0;
    const double hi = a < 1.0 ? 1.0 : a;
    const double z = lo / hi;
    const double t = z * z;
    double p = kAtan[9];
    p = p * t + kAtan[8];
    p = p * t + kAtan[7];
    p = p * t + kAtan[6];
    p = p * t + kAtan[5];
    p = p * t + kAtan[4];
    p = p * t + kAtan[3];
    p = p * t + kAtan[2];
    p = p * t + kAtan[1];
    p = p * t + kAtan[0];
    p *= z;
    const double folded = a > 1.0 ? kHalfPi - p : p;
    return x < 0.0 ? -folded : folded;
}

// Sub-step input weights on (newest, previous, the one before) filter input: the three
// oversampled points between two samples, then the sample itself.
constexpr double kW[3][3] = {{-0.03125, 0.875, 0.28125}, {-0.125, 1.5, 0.125}, {-0.25125, 2.375, 0.03125}};
} // namespace

double feedbackAtan(double x) { return atanLane(x); }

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
    const size_t each = static_cast<size_t>(n) * kLanes;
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
    for (long i = 0; i < n; ++i)
    {
        for (int l = used; l < kLanes; ++l)
        {
            const long at = i * kLanes + l;
            x[at] = 0.0;
            k[at] = 0.0;
            g[at] = 0.5;
            gain[at] = 1.0;
            feedback[at] = 0.0;
        }
    }
}

void runLanes(const LaneBlock& b, long n, double (&st)[kStateCount][kLanes], float* out)
{
    double in[4][kLanes], y[4][kLanes], x1[kLanes], x2[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
        for (int s = 0; s < 4; ++s)
        {
            in[s][l] = st[kIn1 + s][l];
            y[s][l] = st[kOut1 + s][l];
        }
        x1[l] = st[kX1][l];
        x2[l] = st[kX2][l];
    }

    for (long i = 0; i < n; ++i)
    {
        const long base = i * kLanes;
        for (int l = 0; l < kLanes; ++l)
        {
            const double x0 = b.x[base + l];
            const double k = b.k[base + l];
            const double g = b.g[base + l];
            const double L = b.gain[base + l];
            const double C = b.feedback[base + l];
            double step[4];
            for (int s = 0; s < 3; ++s)
                step[s] = (kW[s][0] * x0 + kW[s][1] * x1[l] + kW[s][2] * x2[l]) * L;
            step[3] = x0 * L;
            x2[l] = x1[l];
            x1[l] = x0;

            double sum = 0.0;
            for (int s = 0; s < 4; ++s)
            {
                // Without resonance C is 0 and the product vanishes exactly.
                double u = step[s] - C * atanLane(y[3][l]);
                for (int sec = 0; sec < 4; ++sec)
                {
                    const double o = (u + in[sec][l] - k * y[sec][l]) * g;
                    in[sec][l] = u;
                    y[sec][l] = o;
                    u = o;
                }
                sum += u;
            }
            out[base + l] = static_cast<float>(0.5 * sum);
        }
    }

    for (int l = 0; l < kLanes; ++l)
    {
        for (int s = 0; s < 4; ++s)
        {
            st[kIn1 + s][l] = in[s][l];
            st[kOut1 + s][l] = y[s][l];
        }
        st[kX1][l] = x1[l];
        st[kX2][l] = x2[l];
    }
}
} // namespace kleo::filtre
