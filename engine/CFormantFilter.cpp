#include "CFormantFilter.h"

#include "OnePole.h"

#include <cmath>

namespace
{
float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// State values closer to 0 than this are flushed; non-finite ones too, so a single bad
// input sample cannot stay in the recursion.
inline float Guard(float v)
{
    double d = (static_cast<double>(v) + 1e-28) - 1e-28;
    if (!(std::fabs(d) > 1e-27) || !std::isfinite(d))
        d = 0.0;
    return static_cast<float>(d);
}

constexpr float kTwoPi = 6.2831855f;
constexpr float kLn2 = 0.6931472f;
constexpr float kDryWetSmoothing = 0.01f;  // per block of 44 samples at 44.1 kHz
constexpr float kCoefSmoothing = 0.5f;     // per block of 44 samples at 44.1 kHz
// Band gain k is kBaseGain x kGainStep^k: 5, 3, 1.8, 1.08, 0.648.
constexpr float kBaseGain = 5.0f;
constexpr float kGainStep = 0.6f;
} // namespace

CFormantFilter::CFormantFilter()
{
    for (int k = 0; k < kBands; ++k)
    {
        m_frequency[k] = 20.0f;
        m_bandwidth[k].store(0.5f, std::memory_order_relaxed);
    }
}

void CFormantFilter::SetDryWet(float value)
{
    m_dryWetTarget.store(Clamp01(value), std::memory_order_relaxed);
}

void CFormantFilter::SetQ(float value)
{
    const float q = Clamp01(value);
    const float b = (1.0f - q) * 5.0f + 0.05f;
    for (auto& bw : m_bandwidth)
        bw.store(b, std::memory_order_relaxed);
}

void CFormantFilter::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_fs = sampleRate;
    m_invFs = 1.0f / sampleRate;
    m_dryWetSmoothing = kleo::BlockShareAtRate(kDryWetSmoothing, sampleRate);
    m_coefSmoothing = kleo::BlockShareAtRate(kCoefSmoothing, sampleRate);
}

void CFormantFilter::SetBandFrequency(int band, float hz)
{
    if (band >= 0 && band < kBands)
        m_frequency[band] = hz;
}

void CFormantFilter::DoComputeFilterCoefs(long band)
{
    if (band < 0 || band >= kBands)
        return;
    float w = kTwoPi * m_frequency[band] * m_invFs;
    // At 0 and at Nyquist sin(w) is 0 and the bandwidth term divides by it: keep the centre
    // strictly inside (0, pi). Vowel formants (<= 4950 Hz) only reach this below 10 kHz.
    constexpr float kMinW = 1e-4f;
    constexpr float kMaxW = 3.1415927f * 0.98f;
    if (!(w > kMinW))
        w = kMinW;
    else if (w > kMaxW)
        w = kMaxW;
    const float sn = std::sin(w);
    const float cs = std::cos(w);
    const float b = m_bandwidth[band].load(std::memory_order_relaxed);
    const float alpha = sn * static_cast<float>(std::sinh(static_cast<double>(kLn2 * b * 0.05f * w / sn)));
    const float norm = 1.0f + alpha;
    Coefs& c = m_target[band];
    c.b0 = alpha / norm;
    c.b1 = 0.0f;
    c.b2 = -alpha / norm;
    c.a1 = -2.0f * cs / norm;
    c.a2 = (1.0f - alpha) / norm;
}

void CFormantFilter::SmoothSettings()
{
    // Lands on the target once within 1e-5: a mix smoothed towards 0 would otherwise end as a
    // denormal that scales every band output.
    const float target = m_dryWetTarget.load(std::memory_order_relaxed);
    m_dryWet += (target - m_dryWet) * m_dryWetSmoothing;
    if (std::fabs(m_dryWet - target) <= 1e-5f)
        m_dryWet = target;

    for (int k = 0; k < kBands; ++k)
    {
        Coefs& c = m_coefs[k];
        const Coefs& t = m_target[k];
        c.b0 += (t.b0 - c.b0) * m_coefSmoothing;
        c.b1 += (t.b1 - c.b1) * m_coefSmoothing;
        c.b2 += (t.b2 - c.b2) * m_coefSmoothing;
        c.a1 += (t.a1 - c.a1) * m_coefSmoothing;
        c.a2 += (t.a2 - c.a2) * m_coefSmoothing;
    }
}

void CFormantFilter::PassSilence()
{
    SmoothSettings();
    for (auto& band : m_state)
        for (auto& s : band)
            s = State{};
}

void CFormantFilter::DoStereoProcess(float* left, float* right, long count)
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;
    for (auto& band : m_state)
        for (auto& s : band)
        {
            s.x1 = Guard(s.x1);
            s.x2 = Guard(s.x2);
            s.y1 = Guard(s.y1);
            s.y2 = Guard(s.y2);
        }

    SmoothSettings();
    const float m = m_dryWet;
    const float dry = 1.0f - m;

    float gain[kBands];
    gain[0] = kBaseGain * m;
    for (int k = 1; k < kBands; ++k)
        gain[k] = gain[k - 1] * kGainStep;

    // The ten recursions (five bands, two channels) run side by side, sample by sample, so
    // none waits on its own previous output alone; each channel's wet sum still takes the
    // bands in order.
    Coefs c[kBands];
    State sL[kBands], sR[kBands];
    for (int k = 0; k < kBands; ++k)
    {
        c[k] = m_coefs[k];
        sL[k] = m_state[k][0];
        sR[k] = m_state[k][1];
    }
    auto step = [](const Coefs& c, State& s, float x) {
        const float y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    };
    for (long i = 0; i < count; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];
        float wetL = 0.0f;
        float wetR = 0.0f;
        for (int k = 0; k < kBands; ++k)
        {
            wetL += step(c[k], sL[k], xL) * gain[k];
            wetR += step(c[k], sR[k], xR) * gain[k];
        }
        left[i] = dry * xL + wetL;
        right[i] = dry * xR + wetR;
    }
    for (int k = 0; k < kBands; ++k)
    {
        m_state[k][0] = sL[k];
        m_state[k][1] = sR[k];
    }
}
