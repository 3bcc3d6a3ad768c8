#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Settings record of a delay line. The first field is carried for the owner's convenience
// and is not read by the line.
struct ParamGestionFifo
{
    int64_t unused = 0;
    int64_t mode = 4;  // read-out mode, see CGestionFifo
};

// Single-channel audio delay line with fractional taps read at delays in milliseconds.
//
// The buffer holds two copies of the last C samples (a write goes to index a and a - C), so
// a tap reaching back up to C samples from the newest one is a straight index, never a
// modulo. C holds the longest delay at the rate the line is sized for: Init's, then the rate
// SizeForRate is given when the host sets one (it allocates, so never on the render thread).
// ChgtFreq alone never reallocates: taps are clamped to what the buffer holds.
//
// Memory: the buffer comes as whole pages straight from the system, which read as zeros and
// cost nothing until written, so Init zeroes nothing and a line nobody writes (an effect that
// is off, or fed only silence) takes no memory. ReInitFifo zeroes only what was written since
// the line last held only silence.
class CGestionFifo
{
public:
    // Read-out modes (code 2 of Parametrage). Any other value reads as linear.
    static constexpr long kLinear = 1;
    static constexpr long kAllPass = 2;
    static constexpr long kLinearToo = 3;
    static constexpr long kSpline = 4;     // negated quadratic B-spline, delayed by D + 0.5
    static constexpr long kTruncated = 5;

    static constexpr long kCodeMode = 2;

    CGestionFifo() = default;
    ~CGestionFifo();
    CGestionFifo(const CGestionFifo&) = delete;
    CGestionFifo& operator=(const CGestionFifo&) = delete;

    // Returns 0, or 1 when the buffer could not be allocated (nothing is held then).
    long Init(float sampleRate, float maxDelayMs);
    long Parametrage(ParamGestionFifo* record, long code);
    void ChgtFreq(float sampleRate);
    // ChgtFreq, and a buffer that holds the longest delay at that rate: a new one, all zeros,
    // when the capacity changes (the delayed signal is dropped); the same one otherwise.
    // Returns 1, keeping the old buffer, when the new one cannot be allocated. Allocates: not on
    // the render thread.
    long SizeForRate(float sampleRate);
    void ReInitFifo();
    void Fin();
    void LiberationFifo();
    long AllocationFifo();

    void EntreeFifo(float sample);
    float SortieFifo(float delayMs);
    // `count` samples of silence in, as EntreeFifo(0) would take them, without a call per sample:
    // zeros where the writes go, and once a whole line of them has gone in, nothing at all.
    void AdvanceSilence(long count);

    float SortieFifoLineaire(float delayMs);
    float SortieFifoTronc(float delayMs);
    float SortieFifoSpline(float delayMs);
    float SortieFifoFIR(float delayMs);
    float SortieFifoPasseTout(float delayMs);

    long GetCapacite() const { return m_capacity; }
    long GetMode() const { return m_mode; }
    // Longest tap (ms) the line can read at the current sample rate.
    float GetDelaiMax() const;

private:
    // Split a delay into the base index j and the fraction f, with the delay clamped to
    // 0 .. capacity - kReadGuard samples (a NaN delay reads at 0).
    long BaseIndex(float delayMs, float& frac) const;
    void Advance();
    // What a tap at base index j reads: the buffer, or, while the line holds only silence, a few
    // zeros of our own (j moved onto them), so that a line nobody wrote is never read either:
    // some systems (virtual machines without a shared zero page) make a page read for the first
    // time resident just as a write does.
    const float* Source(long& j) const;
    float ReadLinear(const float* b, long j, float f) const;
    float ReadTruncated(const float* b, long j) const;
    float ReadSpline(const float* b, long j, float f) const;
    float ReadAllPass(const float* b, long j, float f);

    // Denormals and non-finite values never enter the line: with feedback around it, either
    // would stay in the buffer for as long as the line is long.
    static float Sanitise(float x)
    {
        const float a = std::fabs(x);
        return (a >= 1e-20f && a < 1e30f) ? x : 0.0f;
    }

    // Capacity for the longest delay at the current rate, or 0 when the request is not a delay.
    static long CapacityFor(float samplesPerMs, float maxDelayMs);

    // The spline and all-pass read-outs look up to two samples behind the base index.
    static constexpr long kReadGuard = 3;
    static constexpr float kSilence[kReadGuard] = {};

    float m_fs = 44100.0f;
    float m_S = 44.1f;
    float m_maxDelayMs = 0.0f;
    long m_capacity = 0;
    float* m_buffer = nullptr;
    std::size_t m_bytes = 0;  // of the pages holding the buffer
    // Whether every sample of the buffer is zero (nothing but silence came since it was made or
    // last cleared); otherwise where the first sound went (mirror index) and how often the
    // write index has wrapped since: what was written, counted without a cost per sample.
    bool m_silent = true;
    long m_soundFrom = 0;
    long m_laps = 0;
    // Zeros AdvanceSilence wrote since the last EntreeFifo: a whole line of them is silence.
    long m_zerosIn = 0;
    long m_write = 0;   // a, runs over C .. 2C - 1; its mirror is a - C
    long m_newest = 0;  // n
    long m_mode = kSpline;
    float m_allPassState = 0.0f;
};

// The per-sample entry and read-outs, inline so the effects' sample loops keep them in registers.
inline void CGestionFifo::EntreeFifo(float sample)
{
    if (m_buffer == nullptr)
        return;
    const float x = Sanitise(sample);  // never -0
    if (m_silent)
    {
        // Silence into a line that holds only silence writes nothing: a line fed silence (a
        // plug-in left alone, an effect on with nothing to play) takes no memory.
        if (x == 0.0f)
        {
            Advance();
            return;
        }
        m_silent = false;
        m_soundFrom = m_write - m_capacity;
        m_laps = 0;
    }
    m_zerosIn = 0;
    m_buffer[m_write] = x;
    m_buffer[m_write - m_capacity] = x;
    Advance();
}

inline void CGestionFifo::Advance()
{
    m_newest = m_write;
    if (++m_write >= 2 * m_capacity)
    {
        m_write = m_capacity;
        ++m_laps;
    }
}

inline const float* CGestionFifo::Source(long& j) const
{
    if (!m_silent)
        return m_buffer;
    j = kReadGuard - 1;
    return kSilence;
}

inline long CGestionFifo::BaseIndex(float delayMs, float& frac) const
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

inline float CGestionFifo::ReadLinear(const float* b, long j, float f) const
{
    if (j < 0)
        j += 2 * m_capacity;
    const float s0 = b[j];
    if (--j < 0)
        j += 2 * m_capacity;
    return f * b[j] + s0 * (1.0f - f);
}

inline float CGestionFifo::ReadTruncated(const float* b, long j) const
{
    if (j < 0)
        j += 2 * m_capacity;
    return b[j];
}

inline float CGestionFifo::ReadSpline(const float* b, long j, float f) const
{
    const double p0 = b[j];
    const double p1 = b[j - 1];
    const double p2 = b[j - 2];
    const double fd = f;
    const double g = 1.0 - fd;
    const double h = 1.0 + fd;
    // Negated quadratic B-spline weights: the tap comes out with inverted polarity.
    return static_cast<float>(-0.5 * g * g * p0 + (-0.5 * h * h + 1.5 * fd * fd) * p1 - 0.5 * fd * fd * p2);
}

inline float CGestionFifo::ReadAllPass(const float* b, long j, float f)
{
    float y = (b[j] - m_allPassState) * (1.0f - f) + b[j - 1];
    if (!(std::fabs(y) >= 1e-20f && std::fabs(y) < 1e30f))
        y = 0.0f;
    m_allPassState = y;
    return y;
}

inline float CGestionFifo::SortieFifo(float delayMs)
{
    if (m_buffer == nullptr)
        return 0.0f;
    float f = 0.0f;
    long j = BaseIndex(delayMs, f);
    const float* b = Source(j);
    switch (m_mode)
    {
    case kTruncated: return ReadTruncated(b, j);
    case kAllPass: return ReadAllPass(b, j, f);
    case kSpline: return ReadSpline(b, j, f);
    default: return ReadLinear(b, j, f);
    }
}
