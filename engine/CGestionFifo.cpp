#include "CGestionFifo.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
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
