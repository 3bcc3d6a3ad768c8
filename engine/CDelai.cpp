/*
 * Runs two independent delay lines, left and right, whose delayed output feeds back into the same
 * line and is mixed with the dry input. Parametrage only writes targets; TraitementStereo moves
 * the working values towards them, on a short path when everything is settled and on a per-sample
 * path while something moves. Both paths report the peak written to the lines to the quiet run,
 * which IsSilent consults and PassSilence extends. Init comes first, since it sets the lines'
 * length and read-out mode.
 */
#include "CDelai.h"

#include "OnePole.h"
#include "SilenceLevel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Equals kMaxTimeMs, so the longest time SetCanal lets through matches the length requested for
// the lines.
constexpr float kLineMs = 5000.0f;
constexpr float kSmoothingMs = 3.0f;
constexpr float kMoveThreshold = 1e-4f;

// Takes samples per millisecond, so the smoothing lasts 3 ms at any rate: at 44.1 the time
// constant is 132.3 samples.
float SmoothingCoefficient(float samplesPerMs)
{
    return static_cast<float>(kleo::OnePoleCoefficient(kSmoothingMs * samplesPerMs));
}
} // namespace

// Values and targets start equal and the crossfade starts finished, so without new settings the
// first block takes the settled path.
long CDelai::Init(float sampleRate, long blockLength)
{
    m_fs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    m_S = m_fs * 0.001f;
    m_blockLength = blockLength;
    m_k = SmoothingCoefficient(m_S);
    m_wet = m_wetTarget = 1.0f;
    for (int c = 0; c < 2; ++c)
    {
        m_feedback[c] = m_feedbackTarget[c] = 0.0f;
        m_time[c] = m_timeTarget[c] = 1000.0f;
    }
    m_crossfade = 1.0f;
    m_quietRun.SetCleared();

    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kTruncated;
    for (auto& line : m_line)
    {
        if (line.Init(m_fs, kLineMs) != 0)
        {
            Fin();
            return 1;
        }
        line.Parametrage(&mode, CGestionFifo::kCodeMode);
    }
    return 0;
}

void CDelai::SetCanal(int c, const ParamDelaiSte& record)
{
    // Outside +-0.99 the loop gain reaches 1 and the echoes never die (or grow).
    const double fb = record.feedback;
    // A NaN fails both range comparisons and so reaches the isnan branch.
    if (fb > kMaxFeedback)
        m_feedbackTarget[c] = kMaxFeedback;
    else if (fb < -kMaxFeedback)
        m_feedbackTarget[c] = -kMaxFeedback;
    else if (std::isnan(fb))
        m_feedbackTarget[c] = 0.0f;
    else
        m_feedbackTarget[c] = record.feedback;

    float t = record.timeMs;
    // A tempo of 0 falls back to timeMs, which avoids the division. At 120 BPM a beat is 500 ms:
    // ratio 0.75 gives 375 ms, ratio -4 gives 125 ms.
    if (record.sync != 0 && record.tempo != 0.0f)
    {
        const float beat = 60000.0f / record.tempo;
        t = record.ratio >= 0.0f ? beat * record.ratio : beat / -record.ratio;
    }
    if (t > kMaxTimeMs)
        t = kMaxTimeMs;
    else if (!(t >= 0.0f))  // negative or NaN
        t = 0.0f;
    m_timeTarget[c] = t;
}

long CDelai::Parametrage(ParamDelaiSte* record, long code)
{
    if (record == nullptr)
        return 0;
    switch (code)
    {
    case kCodeLeft: SetCanal(0, *record); break;
    case kCodeRight: SetCanal(1, *record); break;
    // Held to 0..1 (beyond it the dry part turns negative and the mix amplifies); a NaN would
    // stay in the smoothed level until the next setting, so it counts as dry.
    case kCodeWet: m_wetTarget = std::isnan(record->wet) ? 0.0f : std::clamp(record->wet, 0.0f, 1.0f); break;
    default: break;
    }
    return 0;
}

void CDelai::TraitementStereo(float* inLeft, float* inRight, float* outLeft, float* outRight, long count)
{
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr || count <= 0)
        return;
    CGestionFifo& lineL = m_line[0];
    CGestionFifo& lineR = m_line[1];

    // Wet and feedback approach their targets gradually, so a small remainder counts as settled
    // and is snapped below. Times are compared exactly because they are never smoothed, only
    // replaced when a crossfade ends.
    const bool moving = std::fabs(m_wetTarget - m_wet) > kMoveThreshold ||
                        std::fabs(m_feedbackTarget[0] - m_feedback[0]) > kMoveThreshold ||
                        std::fabs(m_feedbackTarget[1] - m_feedback[1]) > kMoveThreshold ||
                        m_timeTarget[0] != m_time[0] || m_timeTarget[1] != m_time[1];

    if (!moving)
    {
        // A crossfade started by a gain or feedback move can be left short of its end when
        // that move settles first. The taps are identical here, so finish it: otherwise the
        // next time change would resume near x = 1 and jump to the new tap.
        m_crossfade = 1.0f;
        m_wet = m_wetTarget;
        m_feedback[0] = m_feedbackTarget[0];
        m_feedback[1] = m_feedbackTarget[1];
        const float wet = m_wet, dry = 1.0f - m_wet;
        const float fbL = m_feedback[0], fbR = m_feedback[1];
        const float tL = m_time[0], tR = m_time[1];
        float peak = 0.0f;
        for (long i = 0; i < count; ++i)
        {
            // Both inputs are copied before any output is written, because the buffers may be the
            // same.
            const float inL = inLeft[i], inR = inRight[i];
            const float dL = lineL.SortieFifo(tL);
            const float dR = lineR.SortieFifo(tR);
            const float wL = inL + dL * fbL;
            const float wR = inR + dR * fbR;
            lineL.EntreeFifo(wL);
            lineR.EntreeFifo(wR);
            // Measures what enters the lines, feedback included, rather than the output: with wet
            // at 0 the output can be silent while echoes still circulate.
            peak = std::max(peak, std::max(std::fabs(wL), std::fabs(wR)));
            outLeft[i] = dry * inL + dL * wet;
            outRight[i] = dry * inR + dR * wet;
        }
        m_quietRun.Note(peak, count);
        return;
    }

    // Starts a fade only from rest. One already running keeps its position across blocks, as it
    // must: 44 samples at 44.1 kHz is about 1 ms, less than the smoothing time.
    if (m_crossfade == 1.0f)
        m_crossfade = 0.0f;
    const float k = m_k;
    float peak = 0.0f;
    for (long i = 0; i < count; ++i)
    {
        m_wet -= (m_wet - m_wetTarget) * k;
        m_feedback[0] -= (m_feedback[0] - m_feedbackTarget[0]) * k;
        m_feedback[1] -= (m_feedback[1] - m_feedbackTarget[1]) * k;
        m_crossfade -= (m_crossfade - 1.0f) * k;
        const float x = m_crossfade;

        const float inL = inLeft[i], inR = inRight[i];
        // Both taps read the same line, weighted by x: at 0.25 the old time contributes 75 % and
        // the new one 25 %. The feedback takes this blend too.
        const float uL = lineL.SortieFifo(m_time[0]) * (1.0f - x) + lineL.SortieFifo(m_timeTarget[0]) * x;
        const float uR = lineR.SortieFifo(m_time[1]) * (1.0f - x) + lineR.SortieFifo(m_timeTarget[1]) * x;
        const float wL = inL + uL * m_feedback[0];
        const float wR = inR + uR * m_feedback[1];
        lineL.EntreeFifo(wL);
        lineR.EntreeFifo(wR);
        peak = std::max(peak, std::max(std::fabs(wL), std::fabs(wR)));
        outLeft[i] = (1.0f - m_wet) * inL + uL * m_wet;
        outRight[i] = (1.0f - m_wet) * inR + uR * m_wet;
    }
    m_quietRun.Note(peak, count);
    // The one-pole approach only creeps towards 1, so the fade is declared over above 0.99. Until
    // then m_time must keep the old tap, which the next block still reads.
    if (m_crossfade > 0.99f)
    {
        m_crossfade = 1.0f;
        m_time[0] = m_timeTarget[0];
        m_time[1] = m_timeTarget[1];
    }
}

bool CDelai::IsSilent() const
{
    // The oldest sample a tap reads lies its delay back.
    const float longest = std::max(std::max(m_time[0], m_time[1]), std::max(m_timeTarget[0], m_timeTarget[1]));
    // Old and target times both count, since a running crossfade reads both taps. A longest time
    // of 1000 ms at 44.1 kHz requires 44100 quiet samples.
    return m_quietRun.Covers(static_cast<long>(longest * m_S));
}

void CDelai::PassSilence(long count)
{
    if (count <= 0)
        return;
    m_line[0].AdvanceSilence(count);
    m_line[1].AdvanceSilence(count);
    // Times and crossfade have to land together: with m_time already at its target, the next block
    // has no fade left to run.
    m_wet = m_wetTarget;
    m_feedback[0] = m_feedbackTarget[0];
    m_feedback[1] = m_feedbackTarget[1];
    m_time[0] = m_timeTarget[0];
    m_time[1] = m_timeTarget[1];
    m_crossfade = 1.0f;
    m_quietRun.NoteSilence(count);
}

void CDelai::ReStart()
{
    m_line[0].ReInitFifo();
    m_line[1].ReInitFifo();
    // The quiet run describes the lines' content, so it is reset along with them. Settings and
    // their smoothing stay as they are.
    m_quietRun.SetCleared();
}

void CDelai::ChgtFreq(float sampleRate)
{
    // Written as a negation so that NaN is rejected along with zero and negative rates.
    if (!(sampleRate > 0.0f))
        return;
    m_fs = sampleRate;
    m_S = m_fs * 0.001f;
    // Delay times are held in milliseconds and need no conversion; the coefficient counts samples
    // and has to be recomputed.
    m_k = SmoothingCoefficient(m_S);
    m_line[0].ChgtFreq(m_fs);
    m_line[1].ChgtFreq(m_fs);
}

long CDelai::SizeForRate(float sampleRate)
{
    ChgtFreq(sampleRate);
    // Both calls run before the results are combined, so a failure on the left line doesn't keep
    // the right one from being sized.
    const long a = m_line[0].SizeForRate(sampleRate);
    const long b = m_line[1].SizeForRate(sampleRate);
    return (a | b) != 0 ? 1 : 0;
}

void CDelai::Fin()
{
    m_line[0].Fin();
    m_line[1].Fin();
}

long CDelai::AllocationFifo()
{
    const long a = m_line[0].AllocationFifo();
    const long b = m_line[1].AllocationFifo();
    return (a | b) != 0 ? 1 : 0;
}

void CDelai::LiberationFifo()
{
    m_line[0].LiberationFifo();
    m_line[1].LiberationFifo();
}
