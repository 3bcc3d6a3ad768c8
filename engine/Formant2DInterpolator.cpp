/*
 * Blends the formants of five vowel points into the filter's band frequencies, weighted by how
 * near the listener lies to each. Once per block, UpdateBands turns the listener, adds modulation,
 * derives target weights, glides the smoothed weights towards them and sets the bands; only then
 * does the filter process the samples. The pad and LFO setters leave their results in atomics that
 * the next block picks up. While the switch is off, none of this advances.
 */
#include "Formant2DInterpolator.h"

#include "OnePole.h"

#include <cmath>
#include <cstring>

namespace
{
uint64_t PackPair(float a, float b)
{
    uint32_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return (static_cast<uint64_t>(ub) << 32) | ua;
}

void UnpackPair(uint64_t v, float& a, float& b)
{
    const uint32_t ua = static_cast<uint32_t>(v);
    const uint32_t ub = static_cast<uint32_t>(v >> 32);
    std::memcpy(&a, &ua, sizeof a);
    std::memcpy(&b, &ub, sizeof b);
}

// NaN fails the comparison and comes out as 0, so a NaN modulation sum cannot reach the weights.
float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

constexpr float kCentre = 0.5f;
constexpr float kLfoAngleScale = 0.02f;  // radians per block (44 samples at 44.1 kHz) for a rate value of 1

// Default vowel positions on the pad: A, E, I, O, U.
constexpr float kVowelPositions[5][2] = {{0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}};
} // namespace

// The initial rotation is cos 1 and sin 0, a turn of zero: an LFO switched on before its rate is
// set leaves the listener in place.
Formant2DInterpolator::Formant2DInterpolator() : m_rotation(PackPair(1.0f, 0.0f))
{
    for (int i = 0; i < kVowels; ++i)
    {
        m_points[i].SetFormantTemplate(i, 0);
        m_points[i].SetCoordinates(kVowelPositions[i][0], kVowelPositions[i][1]);
    }
    m_points[kListener].SetCoordinates(0.5f, 0.5f);
    UpdateRadius();
}

Formant2DPoint* Formant2DInterpolator::Point(long index)
{
    if (index < 0)
        return nullptr;
    return &m_points[index < kVowels ? index : kListener];
}

// Has to follow every listener move: UpdateBands scales the listener back to this radius, so a
// stale value would pull it to its former distance.
void Formant2DInterpolator::UpdateRadius()
{
    float x, y;
    m_points[kListener].PeekCoordinates(&x, &y);
    const float dx = x - kCentre, dy = y - kCentre;
    m_radius.store(std::sqrt(dx * dx + dy * dy), std::memory_order_relaxed);
}

void Formant2DInterpolator::SetPointCoordonates(long index, float x, float y)
{
    Formant2DPoint* p = Point(index);
    if (p == nullptr)
        return;
    p->SetCoordinates(x, y);
    m_dirty.store(true, std::memory_order_relaxed);
    if (p == &m_points[kListener])
        UpdateRadius();
}

void Formant2DInterpolator::SetPointX(long index, float x)
{
    Formant2DPoint* p = Point(index);
    if (p == nullptr)
        return;
    p->SetX(x);
    m_dirty.store(true, std::memory_order_relaxed);
    if (p == &m_points[kListener])
        UpdateRadius();
}

void Formant2DInterpolator::SetPointY(long index, float y)
{
    Formant2DPoint* p = Point(index);
    if (p == nullptr)
        return;
    p->SetY(y);
    m_dirty.store(true, std::memory_order_relaxed);
    if (p == &m_points[kListener])
        UpdateRadius();
}

bool Formant2DInterpolator::GetPointCoordonates(long index, float* x, float* y)
{
    Formant2DPoint* p = Point(index);
    if (p == nullptr)
        return false;
    return p->GetCoordinates(x, y);
}

bool Formant2DInterpolator::GetFormantPointRadius(float* radius)
{
    if (radius != nullptr)
        *radius = m_radius.load(std::memory_order_relaxed);
    return true;
}

void Formant2DInterpolator::SetLfoState(float value)
{
    m_lfoOn.store(value > 0.5f, std::memory_order_relaxed);
}

// The trigonometry is done once per rate change. A rate of 1 at scale 1 gives 0.02 radians per
// block, so a full turn takes about 314 blocks, or 0.31 s at 44.1 kHz.
void Formant2DInterpolator::SetLfoRate(float value)
{
    m_lfoRate.store(value, std::memory_order_relaxed);
    const float a = value * kLfoAngleScale * m_blockAngleScale.load(std::memory_order_relaxed);
    m_rotation.store(PackPair(std::cos(a), std::sin(a)), std::memory_order_relaxed);
}

void Formant2DInterpolator::SetEtat(long on)
{
    m_on.store(on, std::memory_order_relaxed);
    m_dirty.store(true, std::memory_order_relaxed);
}

void Formant2DInterpolator::SetNbrVoies(long voiceCount, long soundingVoices)
{
    // The voice count bounds the scan of m_mod, hence the clamp to its 32 entries. A sounding
    // count of 0 makes UpdateBands skip modulation, and with it the division by that count.
    m_voiceCount = voiceCount < 0 ? 0 : (voiceCount > kMaxVoices ? kMaxVoices : voiceCount);
    m_soundingVoices = soundingVoices < 0 ? 0 : soundingVoices;
}

long Formant2DInterpolator::SetAdrModulation(long kind, BufferAudio* source, long voice, long identifier)
{
    if ((kind != kKindX && kind != kKindY) || voice < 0 || voice >= kMaxVoices)
        return 1;
    const int k = kind == kKindX ? 0 : 1;
    if (!m_mod[k][voice].attach(source, identifier))
        return 1;
    ++m_modCount[k];
    m_dirty.store(true, std::memory_order_relaxed);
    return 0;
}

void Formant2DInterpolator::LibereAdrModulation(long kind, long voice, long identifier)
{
    if ((kind != kKindX && kind != kKindY) || voice < 0 || voice >= kMaxVoices)
        return;
    const int k = kind == kKindX ? 0 : 1;
    const int freed = m_mod[k][voice].release(identifier);
    m_modCount[k] = m_modCount[k] > freed ? m_modCount[k] - freed : 0;
}

void Formant2DInterpolator::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_fs = sampleRate;
    m_filter.ChgtFreq(sampleRate);
    // The vowel LFO turns, and the weights glide, in the time they take at 44.1 kHz.
    m_weightSmoothing = kleo::BlockShareAtRate(kWeightSmoothing, sampleRate);
    m_blockAngleScale.store(kleo::BlockAngleAtRate(1.0f, sampleRate), std::memory_order_relaxed);
    // Rebuilds the rotation from the unchanged rate. It must follow the store of
    // m_blockAngleScale, or the LFO would keep the angle of the previous sample rate.
    SetLfoRate(m_lfoRate.load(std::memory_order_relaxed));
}

// Takes the first sample of each source's buffer as its value for the whole block. found tells a
// sum that happens to be 0 from having no source.
float Formant2DInterpolator::ModulationSum(int k, bool& found) const
{
    float sum = 0.0f;
    found = false;
    if (m_modCount[k] == 0)
        return sum;
    for (long v = 0; v < m_voiceCount; ++v)
        for (const BufferAudio* source : m_mod[k][v].source)
            if (source != nullptr && source->samples != nullptr)
            {
                sum += source->samples[0];
                found = true;
            }
    return sum;
}

void Formant2DInterpolator::ComputeWeights(float xm, float ym)
{
    xm = Clamp01(xm);
    ym = Clamp01(ym);
    double w[kVowels];
    double sum = 0.0;
    for (int i = 0; i < kVowels; ++i)
    {
        float px, py;
        m_points[i].PeekCoordinates(&px, &py);
        const double dx = Clamp01(px) - xm;
        const double dy = Clamp01(py) - ym;
        // The 32nd power makes the nearest vowel dominate as soon as the listener is clearly
        // nearer to it than to the others.
        double v = 1.0 - (dx * dx + dy * dy) + 1e-18;
        v *= v;  // ^2
        v *= v;  // ^4
        v *= v;  // ^8
        v *= v;  // ^16
        v *= v;  // ^32
        v += 1e-18;
        if (std::fabs(v) <= 1e-27)
            v = 0.0;
        w[i] = v;
        sum += v;
    }
    for (int i = 0; i < kVowels; ++i)
        m_weights[i] = static_cast<float>(w[i] / sum);
}

void Formant2DInterpolator::DoStereoProcess(float* left, float* right, long count)
{
    // Listener changes made while the filter is off are kept: switching it on continues from
    // wherever the listener was put last.
    if (m_on.load(std::memory_order_relaxed) == 0)
        return;
    UpdateBands();
    m_filter.DoStereoProcess(left, right, count);
}

void Formant2DInterpolator::PassSilence()
{
    if (m_on.load(std::memory_order_relaxed) == 0)
        return;
    UpdateBands();
    m_filter.PassSilence();
}

void Formant2DInterpolator::UpdateBands()
{

    Formant2DPoint& listener = m_points[kListener];
    float x, y;
    listener.PeekCoordinates(&x, &y);
    float dx = x - kCentre;
    float dy = y - kCentre;
    if (m_lfoOn.load(std::memory_order_relaxed))
    {
        float c, s;
        UnpackPair(m_rotation.load(std::memory_order_relaxed), c, s);
        // dy uses the new dx: this form keeps the rotation from spiralling out.
        dx = dx * c - s * dy;
        dy = dy * c + s * dx;
        m_displayChanged.store(true, std::memory_order_relaxed);
    }
    const float r = std::sqrt(dx * dx + dy * dy);
    // Restores the distance that the rotation step alone does not keep exactly. At the centre r is
    // 0, and the factor 1 avoids dividing by it.
    const float f = r == 0.0f ? 1.0f : m_radius.load(std::memory_order_relaxed) / r;
    m_x = dx * f + kCentre;
    m_y = dy * f + kCentre;
    // The next block turns on from this stored point. The call also clamps it, refreshes m_radius
    // and marks the weights for recomputation.
    SetPointCoordonates(kListener, m_x, m_y);

    m_xm = m_x;
    m_ym = m_y;
    if (m_soundingVoices != 0)
    {
        const float n = static_cast<float>(m_soundingVoices);
        bool foundX = false, foundY = false;
        // Two sounding voices with offsets 0.2 and 0.4 shift x by 0.3. The offset stays out of the
        // stored point, so it does not build up over the blocks.
        m_xm = Clamp01(m_x + ModulationSum(0, foundX) / n);
        m_ym = Clamp01(m_y + ModulationSum(1, foundY) / n);
        if (foundX || foundY)
            m_dirty.store(true, std::memory_order_relaxed);
    }

    // Clearing the flag before computing lets a point moved meanwhile by another thread raise it
    // again for the next block.
    if (m_dirty.exchange(false, std::memory_order_relaxed))
    {
        m_displayChanged.store(true, std::memory_order_relaxed);
        ComputeWeights(m_xm, m_ym);
    }

    for (int i = 0; i < kVowels; ++i)
    {
        // With a share of 0.9, a weight going from 0 to 1 passes 0.9, then 0.99. The state feeds
        // on itself, so a NaN would stay for good without the reset below.
        float s = m_smoothed[i] + (m_weights[i] - m_smoothed[i]) * m_weightSmoothing;
        if (std::isnan(s))
            s = 1.0f;
        m_smoothed[i] = s;
    }
    // Band frequencies are the weighted means of the vowels' formants.
    for (int k = 0; k < CFormantFilter::kBands; ++k)
    {
        float hz = 0.0f;
        for (int j = 0; j < kVowels; ++j)
            hz += m_smoothed[j] * m_points[j].GetFormant(k);
        m_filter.SetBandFrequency(k, hz);
        m_filter.DoComputeFilterCoefs(k);
    }
}
