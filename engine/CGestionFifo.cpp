#include "CGestionFifo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define KLEO_FIFO_PAGES 1
#endif

namespace
{
// Beyond this the request is a mistake, not a delay; Init refuses it.
constexpr double kMaxCapacity = 1 << 27;

// A buffer of zeros that costs nothing until written. Anonymous pages from the system are zeros
// by definition and taken only when first written; the heap would hand back memory that others
// wrote (so it would have to be zeroed, all of it, which also makes it resident), since it keeps
// large blocks once it has been asked for them.
float* AllocateZeroed(std::size_t count, std::size_t& bytes)
{
#ifdef KLEO_FIFO_PAGES
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    bytes = (count * sizeof(float) + page - 1) / page * page;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
    {
        bytes = 0;
        return nullptr;
    }
    return static_cast<float*>(p);
#else
    bytes = count * sizeof(float);
    return static_cast<float*>(std::calloc(count, sizeof(float)));
#endif
}

void Release(float* buffer, std::size_t bytes)
{
    if (buffer == nullptr)
        return;
#ifdef KLEO_FIFO_PAGES
    munmap(buffer, bytes);
#else
    (void) bytes;
    std::free(buffer);
#endif
}
} // namespace

CGestionFifo::~CGestionFifo()
{
    Fin();
}

long CGestionFifo::CapacityFor(float samplesPerMs, float maxDelayMs)
{
    // Room for the longest delay at this rate, plus the samples the spline and all-pass
    // read-outs look behind and a few more so that the float samples-per-ms cannot round it
    // short.
    const double ms = (maxDelayMs > 0.0f && std::isfinite(maxDelayMs)) ? maxDelayMs : 0.0;
    constexpr double kSpare = 8.0;
    const double capacity = std::ceil(ms * static_cast<double>(samplesPerMs)) + kReadGuard + kSpare;
    return capacity > kMaxCapacity ? 0 : static_cast<long>(capacity);
}

long CGestionFifo::Init(float sampleRate, float maxDelayMs)
{
    Fin();
    m_fs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    m_S = m_fs * 0.001f;
    m_maxDelayMs = maxDelayMs;
    m_capacity = CapacityFor(m_S, maxDelayMs);
    m_allPassState = 0.0f;
    m_mode = kSpline;
    m_write = m_capacity;
    m_newest = m_capacity;
    return AllocationFifo();
}

long CGestionFifo::SizeForRate(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return 0;
    ChgtFreq(sampleRate);
    const long capacity = CapacityFor(m_S, m_maxDelayMs);
    if (m_buffer == nullptr || capacity == m_capacity)
        return 0;
    if (capacity <= 0)
        return 1;
    std::size_t bytes = 0;
    float* buffer = AllocateZeroed(2 * static_cast<std::size_t>(capacity), bytes);
    if (buffer == nullptr)
        return 1;
    Release(m_buffer, m_bytes);
    m_buffer = buffer;
    m_bytes = bytes;
    m_capacity = capacity;
    m_write = capacity;
    m_newest = capacity;
    m_silent = true;
    m_allPassState = 0.0f;
    return 0;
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
    if (m_buffer != nullptr && !m_silent)
    {
        // The samples written since the first sound cover that many places of the ring from
        // m_soundFrom (all of it after a whole lap), in both copies; the rest holds zeros already
        // (pages never written among them, which stay so).
        const long since = m_laps * m_capacity + (m_write - m_capacity) - m_soundFrom;
        const long written = std::min(since, m_capacity);
        const long first = std::min(written, m_capacity - m_soundFrom);
        for (long base : {0L, m_capacity})
        {
            std::fill(m_buffer + base + m_soundFrom, m_buffer + base + m_soundFrom + first, 0.0f);
            std::fill(m_buffer + base, m_buffer + base + (written - first), 0.0f);
        }
    }
    m_silent = true;
}

void CGestionFifo::Fin()
{
    LiberationFifo();
}

void CGestionFifo::LiberationFifo()
{
    Release(m_buffer, m_bytes);
    m_buffer = nullptr;
    m_bytes = 0;
}

long CGestionFifo::AllocationFifo()
{
    if (m_buffer != nullptr)
        return 0;
    if (m_capacity <= 0)
        return 1;
    m_buffer = AllocateZeroed(2 * static_cast<std::size_t>(m_capacity), m_bytes);
    m_silent = true;
    return m_buffer != nullptr ? 0 : 1;
}

float CGestionFifo::GetDelaiMax() const
{
    return static_cast<float>(m_capacity - kReadGuard) / m_S;
}

void CGestionFifo::AdvanceSilence(long count)
{
    // A line that holds only silence reads as silence wherever its taps are: nothing moves.
    if (m_buffer == nullptr || m_silent || count <= 0)
        return;
    for (long left = count; left > 0;)
    {
        const long run = std::min(left, 2 * m_capacity - m_write);
        std::fill(m_buffer + m_write, m_buffer + m_write + run, 0.0f);
        std::fill(m_buffer + m_write - m_capacity, m_buffer + m_write - m_capacity + run, 0.0f);
        m_write += run;
        left -= run;
        m_newest = m_write - 1;
        if (m_write >= 2 * m_capacity)
        {
            m_write = m_capacity;
            ++m_laps;
        }
    }
    m_zerosIn = std::min(m_zerosIn + count, m_capacity);
    if (m_zerosIn >= m_capacity)
        m_silent = true;
}

float CGestionFifo::SortieFifoLineaire(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    long j = BaseIndex(delayMs, f);
    const float* b = Source(j);
    return ReadLinear(b, j, f);
}

float CGestionFifo::SortieFifoTronc(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    long j = BaseIndex(delayMs, f);
    const float* b = Source(j);
    return ReadTruncated(b, j);
}

float CGestionFifo::SortieFifoSpline(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    long j = BaseIndex(delayMs, f);
    const float* b = Source(j);
    return ReadSpline(b, j, f);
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
    long j = BaseIndex(delayMs, f);
    const float* b = Source(j);
    return ReadAllPass(b, j, f);
}
