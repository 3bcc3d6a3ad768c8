#include "CChorus.h"

#include "KleoTables.h"
#include "OnePole.h"
#include "SilenceLevel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
constexpr float kSmoothingMs = 4.0f;
constexpr float kStartRate = 0.015f;
// LFO 2 runs at rate / sqrt 2 and LFO 3 an octave below it, so the taps never line up.
constexpr float kRatio2 = 0.707106f;
constexpr float kRatio3 = 0.707106f * 0.5f;
// The stereo offset swings over 0 .. 2 x 50 x spread ms.
constexpr float kSpreadMs = 50.0f;
// The LFO multiplier reaches 4^depth, depth at most 1.
constexpr float kMostMultiplier = 4.0f;

float SmoothingCoefficient(float samplesPerMs)
{
    return static_cast<float>(kleo::OnePoleCoefficient(kSmoothingMs * samplesPerMs));
}

// One-pole step that lands on the target once within kSnap of it. Without the landing a
// value smoothed towards 1 stalls short of it once the step rounds away, and one smoothed
// towards 0 ends as a denormal that every sample then multiplies by.
constexpr float kSnap = 1e-4f;  // -80 dB of a gain, 0.1 microsecond of a delay
inline void Smooth(float& v, float target, float k)
{
    v -= (v - target) * k;
    if (std::fabs(v - target) <= kSnap)
        v = target;
}
} // namespace

long CChorus::Init(ParamChorus* record)
{
    if (record == nullptr)
        return 1;
    m_fs = record->sampleRate > 0.0f ? record->sampleRate : 44100.0f;
    m_S = m_fs * 0.001f;
    m_blockLength = static_cast<long>(record->blockLength);
    m_k = SmoothingCoefficient(m_S);
    m_wet = m_wetTarget = 0.5f;
    m_dry = m_dryTarget = 0.5f;
    m_depth = m_depthTarget = 0.5f;
    m_base = m_baseTarget = 5.0f;
    m_taps = 1;
    m_mult[0] = m_mult[1] = m_mult[2] = 0.0f;
    m_spread = 0.1f;
    m_offsetL = m_offsetR = 0.0f;
    m_quietRun.SetCleared();

    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kSpline;
    for (auto& line : m_line)
    {
        if (line.Init(m_fs, kLineMs) != 0)
        {
            Fin();
            return 1;
        }
        line.Parametrage(&mode, CGestionFifo::kCodeMode);
    }

    ParamLfoSin lfo;
    lfo.rate = kStartRate;
    lfo.sampleRate = m_fs;
    lfo.samplesPerCall = 1;  // advanced once per sample
    if (record->sineTable != nullptr)
    {
        lfo.sineTable = record->sineTable;
        lfo.sineTableSize = record->sineTableSize;
    }
    else
    {
        lfo.sineTable = kleo::SharedTables::get().sine;
        lfo.sineTableSize = kleo::kSineTableSize;
    }
    // Init leaves an LFO at its own default rate: the start rate is set explicitly.
    for (CLfoSin* l : {&m_lfo[0], &m_lfo[1], &m_lfo[2], &m_stereoLfo})
    {
        if (l->Init(&lfo, 0) != 0)
        {
            Fin();
            return 1;
        }
        l->Parametrage(&lfo, CLfoSin::kCodeRate);
    }
    return 0;
}

long CChorus::Parametrage(ParamChorus* record, long code)
{
    if (record == nullptr || code != kCodeSettings)
        return 0;
    // A dry/wet outside 0..1 would amplify; a NaN would stay in the smoothed mix for good.
    const float wet = std::isnan(record->dryWet) ? 0.0f : std::clamp(record->dryWet, 0.0f, 1.0f);
    m_wetTarget = wet;
    m_dryTarget = 1.0f - wet;
    m_taps = record->type <= 0 ? 1 : (record->type >= 2 ? 3 : 2);
    m_baseTarget = record->baseDelayMs;
    // The multiplier table covers 4^-1 .. 4^1: depth x LFO value must stay within -1..1.
    float depth = record->depth;
    if (depth > 1.0f)
        depth = 1.0f;
    else if (depth < -1.0f)
        depth = -1.0f;
    else if (std::isnan(depth))
        depth = 0.0f;
    m_depthTarget = depth;

    ParamLfoSin lfo;
    lfo.rate = record->rate;
    m_lfo[0].Parametrage(&lfo, CLfoSin::kCodeRate);
    lfo.rate = record->rate * kRatio2;
    m_lfo[1].Parametrage(&lfo, CLfoSin::kCodeRate);
    lfo.rate = record->rate * kRatio3;
    m_lfo[2].Parametrage(&lfo, CLfoSin::kCodeRate);
    m_spread = 0.25f * record->spread;
    lfo.rate = record->stereoRate;
    m_stereoLfo.Parametrage(&lfo, CLfoSin::kCodeRate);
    return 0;
}

void CChorus::Traitement(float* inLeft, float* inRight, float* outLeft, float* outRight, long count)
{
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr || count <= 0)
        return;
    CGestionFifo& lineL = m_line[0];
    CGestionFifo& lineR = m_line[1];
    const float k = m_k;
    const long taps = m_taps;
    // The running values live in locals for the block (the output may be the input, so the
    // members could not stay in registers across its stores).
    float wet = m_wet, dry = m_dry, depth = m_depth, base = m_base;
    float mult0 = m_mult[0], mult1 = m_mult[1], mult2 = m_mult[2];
    float offsetL = m_offsetL, offsetR = m_offsetR;
    CLfoSin lfo0 = m_lfo[0], lfo1 = m_lfo[1], lfo2 = m_lfo[2], stereo = m_stereoLfo;
    float peak = 0.0f;
    for (long i = 0; i < count; ++i)
    {
        Smooth(wet, m_wetTarget, k);
        Smooth(dry, m_dryTarget, k);
        Smooth(depth, m_depthTarget, k);
        Smooth(base, m_baseTarget, k);

        const float inL = inLeft[i], inR = inRight[i];
        const float x = (inL + inR) * 0.5f;
        lineL.EntreeFifo(x);
        lineR.EntreeFifo(x);
        peak = std::max(peak, std::fabs(x));

        // Each multiplier is updated after its taps are read: a tap uses the previous
        // sample's LFO value.
        float sumL = lineL.SortieFifo(base * mult0 + offsetL);
        float sumR = lineR.SortieFifo(base * mult0 + offsetR);
        if (taps >= 2)
        {
            sumL += lineL.SortieFifo(base * mult1 + offsetL);
            sumR += lineR.SortieFifo(base * mult1 + offsetR);
            if (taps >= 3)
            {
                sumL += lineL.SortieFifo(base * mult2 + offsetL);
                sumR += lineR.SortieFifo(base * mult2 + offsetR);
                lfo2.GestionLfo();
                mult2 = lfo2.SortieLfoPuissance(depth);
            }
            lfo1.GestionLfo();
            mult1 = lfo1.SortieLfoPuissance(depth);
        }
        lfo0.GestionLfo();
        mult0 = lfo0.SortieLfoPuissance(depth);

        outLeft[i] = inL * dry + sumL * wet;
        outRight[i] = inR * dry + sumR * wet;

        stereo.GestionLfo();
        const float v = stereo.GetValeur();
        const float r = kSpreadMs * m_spread;
        offsetL = v * r + r;
        offsetR = r - v * r;
    }
    m_wet = wet;
    m_dry = dry;
    m_depth = depth;
    m_base = base;
    m_mult[0] = mult0;
    m_mult[1] = mult1;
    m_mult[2] = mult2;
    m_offsetL = offsetL;
    m_offsetR = offsetR;
    m_lfo[0] = lfo0;
    m_lfo[1] = lfo1;
    m_lfo[2] = lfo2;
    m_stereoLfo = stereo;
    m_quietRun.Note(peak, count);
}

bool CChorus::IsSilent() const
{
    // The longest tap: the base delay at the LFO's widest, plus the stereo offset's widest.
    const float longestMs =
        std::max(std::max(m_base, m_baseTarget), 0.0f) * kMostMultiplier + 2.0f * kSpreadMs * std::fabs(m_spread);
    return m_quietRun.Covers(static_cast<long>(longestMs * m_S));
}

void CChorus::PassSilence(long count)
{
    if (count <= 0)
        return;
    m_line[0].AdvanceSilence(count);
    m_line[1].AdvanceSilence(count);
    m_wet = m_wetTarget;
    m_dry = m_dryTarget;
    m_depth = m_depthTarget;
    m_base = m_baseTarget;
    // The LFOs run on, as Traitement runs them: the next sound meets the sweep where it would
    // have been.
    m_lfo[0].Advance(count);
    m_mult[0] = m_lfo[0].SortieLfoPuissance(m_depth);
    if (m_taps >= 2)
    {
        m_lfo[1].Advance(count);
        m_mult[1] = m_lfo[1].SortieLfoPuissance(m_depth);
    }
    if (m_taps >= 3)
    {
        m_lfo[2].Advance(count);
        m_mult[2] = m_lfo[2].SortieLfoPuissance(m_depth);
    }
    m_stereoLfo.Advance(count);
    const float v = m_stereoLfo.GetValeur();
    const float r = kSpreadMs * m_spread;
    m_offsetL = v * r + r;
    m_offsetR = r - v * r;
    m_quietRun.NoteSilence(count);
}

void CChorus::ReStart()
{
    m_line[0].ReInitFifo();
    m_line[1].ReInitFifo();
    m_quietRun.SetCleared();
}

void CChorus::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_fs = sampleRate;
    m_S = m_fs * 0.001f;
    m_k = SmoothingCoefficient(m_S);
    m_line[0].ChgtFreq(m_fs);
    m_line[1].ChgtFreq(m_fs);
    for (auto& l : m_lfo)
        l.ChgtFreq(m_fs);
    m_stereoLfo.ChgtFreq(m_fs);
}

long CChorus::SizeForRate(float sampleRate)
{
    ChgtFreq(sampleRate);
    const long a = m_line[0].SizeForRate(sampleRate);
    const long b = m_line[1].SizeForRate(sampleRate);
    return (a | b) != 0 ? 1 : 0;
}

void CChorus::Fin()
{
    m_line[0].Fin();
    m_line[1].Fin();
    for (auto& l : m_lfo)
        l.Fin();
    m_stereoLfo.Fin();
}

long CChorus::AllocationFifo()
{
    const long a = m_line[0].AllocationFifo();
    const long b = m_line[1].AllocationFifo();
    return (a | b) != 0 ? 1 : 0;
}

void CChorus::LiberationFifo()
{
    m_line[0].LiberationFifo();
    m_line[1].LiberationFifo();
}
