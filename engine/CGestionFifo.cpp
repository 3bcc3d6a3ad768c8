#include "CGestionFifo.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Denormals and non-finite values never enter the line: with feedback around it, either
// would stay in the buffer for as long as the line is long.
inline float Sanitise(float x)
{
    const float a = std::fabs(x);
    return (a >= 1e-20f && a < 1e30f) ? x : 0.0f;
}

// Beyond this the request is a mistake, not a delay; Init refuses it.
constexpr double kMaxCapacity = 1 << 27;
} // namespace

CGestionFifo::~CGestionFifo()
{
    Fin();
}

long CGestionFifo::Init(float sampleRate, float maxDelayMs)
{
    Fin();
    m_fs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    m_S = m_fs * 0.001f;
    // Room for the longest delay at the highest supported rate (or at this one, when a host
    // runs faster still), plus the samples the spline and all-pass read-outs look behind and
    // a few more so that the float samples-per-ms of a later rate cannot round it short.
    const double perMs = std::max<double>(kSizingSamplesPerMs, m_S);
    const double ms = (maxDelayMs > 0.0f && std::isfinite(maxDelayMs)) ? maxDelayMs : 0.0;
    constexpr double kSpare = 8.0;
    const double capacity = std::ceil(ms * perMs) + kReadGuard + kSpare;
    if (capacity > kMaxCapacity)
        return 1;
    m_capacity = static_cast<long>(capacity);
    m_allPassState = 0.0f;
    m_mode = kSpline;
    m_write = m_capacity;
    m_newest = m_capacity;
    return AllocationFifo();
}

long CGestionFifo::Parametrage(ParamGestionFifo* record, long code)
{
    if (record != nullptr && code == kCodeMode)
        m_mode = static_cast<long>(record->mode);
    return 0;
}

void CGestionFifo::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_fs = sampleRate;
    m_S = m_fs * 0.001f;
}

void CGestionFifo::ReInitFifo()
{
    if (m_buffer != nullptr)
        std::fill(m_buffer, m_buffer + 2 * m_capacity, 0.0f);
}

void CGestionFifo::Fin()
{
    LiberationFifo();
}

void CGestionFifo::LiberationFifo()
{
    delete[] m_buffer;
    m_buffer = nullptr;
}

long CGestionFifo::AllocationFifo()
{
    if (m_buffer != nullptr)
        return 0;
    if (m_capacity <= 0)
        return 1;
    m_buffer = new (std::nothrow) float[2 * static_cast<size_t>(m_capacity)]();
    return m_buffer != nullptr ? 0 : 1;
}

float CGestionFifo::GetDelaiMax() const
{
    return static_cast<float>(m_capacity - kReadGuard) / m_S;
}

void CGestionFifo::EntreeFifo(float sample)
{
    if (m_buffer == nullptr)
        return;
    const float x = Sanitise(sample);
    m_buffer[m_write] = x;
    m_buffer[m_write - m_capacity] = x;
    m_newest = m_write;
    if (++m_write >= 2 * m_capacity)
        m_write = m_capacity;
}

long CGestionFifo::BaseIndex(float delayMs, float& frac) const
{
    float d = delayMs * m_S;
    const float longest = static_cast<float>(m_capacity - kReadGuard);
    if (!(d > 0.0f))  // negative or NaN
        d = 0.0f;
    else if (d > longest)
        d = longest;
    const long k = static_cast<long>(d);
    frac = d - static_cast<float>(k);
    // n >= C and k <= C - 3, so j - 2 >= 1: every read-out stays inside the buffer.
    return m_newest - k;
}

float CGestionFifo::ReadLinear(long j, float f) const
{
    if (j < 0)
        j += 2 * m_capacity;
    const float s0 = m_buffer[j];
    if (--j < 0)
        j += 2 * m_capacity;
    return f * m_buffer[j] + s0 * (1.0f - f);
}

float CGestionFifo::ReadTruncated(long j) const
{
    if (j < 0)
        j += 2 * m_capacity;
    return m_buffer[j];
}

float CGestionFifo::ReadSpline(long j, float f) const
{
    const double p0 = m_buffer[j];
    const double p1 = m_buffer[j - 1];
    const double p2 = m_buffer[j - 2];
    const double fd = f;
    const double g = 1.0 - fd;
    const double h = 1.0 + fd;
    // Negated quadratic B-spline weights: the tap comes out with inverted polarity.
    return static_cast<float>(-0.5 * g * g * p0 + (-0.5 * h * h + 1.5 * fd * fd) * p1 - 0.5 * fd * fd * p2);
}

float CGestionFifo::ReadAllPass(long j, float f)
{
    float y = (m_buffer[j] - m_allPassState) * (1.0f - f) + m_buffer[j - 1];
    if (!(std::fabs(y) >= 1e-20f && std::fabs(y) < 1e30f))
        y = 0.0f;
    m_allPassState = y;
    return y;
}

float CGestionFifo::SortieFifo(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    const long j = BaseIndex(delayMs, f);
    switch (m_mode)
    {
    case kTruncated: return ReadTruncated(j);
    case kAllPass: return ReadAllPass(j, f);
    case kSpline: return ReadSpline(j, f);
    default: return ReadLinear(j, f);
    }
}

float CGestionFifo::SortieFifoLineaire(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    const long j = BaseIndex(delayMs, f);
    return ReadLinear(j, f);
}

float CGestionFifo::SortieFifoTronc(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    const long j = BaseIndex(delayMs, f);
    return ReadTruncated(j);
}

float CGestionFifo::SortieFifoSpline(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    const long j = BaseIndex(delayMs, f);
    return ReadSpline(j, f);
}

float CGestionFifo::SortieFifoFIR(float delayMs)
{
    return SortieFifoLineaire(delayMs);
}

float CGestionFifo::SortieFifoPasseTout(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    const long j = BaseIndex(delayMs, f);
    return ReadAllPass(j, f);
}
