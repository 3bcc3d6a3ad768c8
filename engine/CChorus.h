#pragma once

#include "CGestionFifo.h"
#include "CLfoSin.h"
#include "SilenceLevel.h"

#include <cstdint>

// Settings record of the chorus (code 25).
struct ParamChorus
{
    float sampleRate = 44100.0f;
    int64_t blockLength = 44;
    int64_t type = 0;                  // 0, 1, 2: one, two or three taps per channel
    float rate = 0.5f;                 // Hz, LFO 1; LFO 2 and 3 run slower
    float depth = 0.5f;                // 0..1: taps swing between base / 4^depth and base x 4^depth
    float stereoRate = 0.02f;          // Hz, the LFO that moves the stereo offsets
    float spread = 0.25f;              // stereo offset swing: 0 .. 12.5 x spread ms
    float baseDelayMs = 20.0f;
    float dryWet = 0.5f;               // the wet share
    int64_t sineTableSize = 0;
    const float* sineTable = nullptr;  // T + 1 entries; null uses the engine's shared table
};

// Chorus on the mono sum of a stereo signal: one to three taps per channel, each at the base
// delay times an LFO-driven factor, plus a slow stereo offset opposite in the two channels.
// The taps use the spline read-out, so the wet signal comes out with inverted polarity.
class CChorus
{
public:
    static constexpr long kCodeSettings = 25;
    static constexpr float kLineMs = 1000.0f;

    CChorus() = default;
    CChorus(const CChorus&) = delete;
    CChorus& operator=(const CChorus&) = delete;

    // Returns 0, or 1 when a line or an LFO could not be set up (everything freed).
    long Init(ParamChorus* record);
    long Parametrage(ParamChorus* record, long code);
    // The engine passes the same buffers as input and output (in place).
    void Traitement(float* inLeft, float* inRight, float* outLeft, float* outRight, long count);
    // Whether everything the taps can reach went into the lines under kSilenceLevel: with silence
    // coming in, the output stays under it for good.
    bool IsSilent() const;
    // `count` samples of silence through the chorus without computing them: the lines take zeros,
    // smoothed settings land on their targets, the LFOs run on.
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

    long GetNbrTaps() const { return m_taps; }
    float GetWet() const { return m_wet; }
    float GetDry() const { return m_dry; }
    float GetDepth() const { return m_depth; }
    float GetDelaiBase() const { return m_base; }

private:
    float m_fs = 44100.0f;
    float m_S = 44.1f;
    long m_blockLength = 44;
    float m_k = 0.0f;  // per-sample smoothing coefficient, 4 ms

    float m_wet = 0.5f, m_wetTarget = 0.5f;
    float m_dry = 0.5f, m_dryTarget = 0.5f;
    float m_depth = 0.5f, m_depthTarget = 0.5f;
    float m_base = 5.0f, m_baseTarget = 5.0f;
    long m_taps = 1;

    CGestionFifo m_line[2];
    // LFO 1..3 drive the taps, the fourth the stereo offsets.
    CLfoSin m_lfo[3];
    CLfoSin m_stereoLfo;
    float m_mult[3] = {0.0f, 0.0f, 0.0f};
    float m_spread = 0.1f;
    float m_offsetL = 0.0f, m_offsetR = 0.0f;
    // What went into the lines since the last sample at or above kSilenceLevel.
    kleo::QuietRun m_quietRun;
};
