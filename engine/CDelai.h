#pragma once

#include "CGestionFifo.h"
#include "SilenceLevel.h"

#include <cstdint>

// Settings record of the stereo delay (one channel per command).
struct ParamDelaiSte
{
    float timeMs = 1000.0f;  // delay time without tempo sync
    float ratio = 1.0f;      // tempo ratio: >= 0 beats x ratio, < 0 one beat / -ratio
    float feedback = 0.0f;
    int64_t sync = 0;        // 1: the time follows tempo and ratio
    float tempo = 120.0f;    // BPM
    float wet = 1.0f;
};
using ParamDelai = ParamDelaiSte;

// Stereo delay: independent left and right lines with their own time and feedback, no
// cross-feedback. Gains and feedback are smoothed per sample (3 ms); a time change
// crossfades from the old tap to the new one instead of jumping.
class CDelai
{
public:
    static constexpr long kCodeLeft = 22;
    static constexpr long kCodeRight = 23;
    static constexpr long kCodeWet = 24;

    static constexpr float kMaxTimeMs = 5000.0f;
    static constexpr float kMaxFeedback = 0.99f;

    CDelai() = default;
    CDelai(const CDelai&) = delete;
    CDelai& operator=(const CDelai&) = delete;

    // Returns 0, or 1 when a line could not be allocated (both are freed then).
    long Init(float sampleRate, long blockLength);
    long Parametrage(ParamDelaiSte* record, long code);
    // The engine passes the same buffers as input and output (in place).
    void TraitementStereo(float* inLeft, float* inRight, float* outLeft, float* outRight, long count);
    // Whether everything the taps can reach went into the lines under kSilenceLevel: with silence
    // coming in, the output stays under it for good.
    bool IsSilent() const;
    // `count` samples of silence through the delay without computing them: the lines take zeros,
    // smoothed settings and a crossfade land where silence would have taken them.
    void PassSilence(long count);
    void ReStart();
    void ChgtFreq(float sampleRate);
    // ChgtFreq, and both lines sized for the rate (CGestionFifo::SizeForRate): allocates, so only
    // where the host sets the rate, never on the render thread. Returns 1 when a line kept its
    // old size.
    long SizeForRate(float sampleRate);
    void Fin();
    long AllocationFifo();
    void LiberationFifo();

    // State for inspection (tests, display).
    float GetTempsGauche() const { return m_time[0]; }
    float GetTempsDroit() const { return m_time[1]; }
    float GetTempsCibleGauche() const { return m_timeTarget[0]; }
    float GetTempsCibleDroit() const { return m_timeTarget[1]; }
    float GetFeedbackCibleGauche() const { return m_feedbackTarget[0]; }
    float GetFeedbackCibleDroit() const { return m_feedbackTarget[1]; }
    bool CrossfadeEnCours() const { return m_crossfade != 1.0f; }

private:
    void SetCanal(int channel, const ParamDelaiSte& record);

    float m_fs = 44100.0f;
    float m_S = 44.1f;
    long m_blockLength = 44;
    float m_k = 0.0f;  // per-sample smoothing coefficient, 3 ms

    float m_wet = 1.0f, m_wetTarget = 1.0f;
    float m_feedback[2] = {0.0f, 0.0f};
    float m_feedbackTarget[2] = {0.0f, 0.0f};
    float m_time[2] = {1000.0f, 1000.0f};
    float m_timeTarget[2] = {1000.0f, 1000.0f};
    float m_crossfade = 1.0f;  // 1: no crossfade running
    // What went into the lines since the last sample at or above kSilenceLevel.
    kleo::QuietRun m_quietRun;

    CGestionFifo m_line[2];
};
