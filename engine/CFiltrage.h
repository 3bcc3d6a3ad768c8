#pragma once

#include "BufferAudio.h"

#include <cstdint>

// Settings the engine hands to the low-pass filter.
struct ParamFiltrage
{
    int64_t voiceCount = 32;
    int64_t voice = 0;
    int64_t voiceState = 18;        // 16 playing, 18 idle
    float cutOff = 1000.0f;         // Hz, keyboard tracking already applied
    float resonance = 1.0f;         // 0..4
    float modMixAmount = 0.0f;      // code 7: becomes semitones per unit (x -60)
    float envelopeAmount = 0.0f;    // code 6: becomes semitones per unit (x 108)
    float driftSmoothing = 2e-6f;
    float driftDepth = 1.0f;
    // Read at Init only. The tangent and sine tables are accepted for symmetry with the
    // other modules; the filter uses the pitch table alone (entry i = 2^((i - 120)/12)).
    int64_t blockLength = 44;       // N
    int64_t history = 9;            // G
    const float* pitchTable = nullptr;
    int64_t pitchTableLength = 0;   // 241 expected; anything else makes the filter use its own
    float pitchTableRange = 0.0f;
    const float* tanTable = nullptr;
    int64_t tanTableLength = 0;
    float tanTableRange = 0.0f;
    const float* sineTable = nullptr;
    int64_t sineTableLength = 0;
    float sineTableRange = 0.0f;
};

// Resonant four-pole low-pass filter for up to 32 voices: four one-pole bilinear sections
// run as four sub-steps per sample with arctangent-saturated feedback, tuned by the design
// tables in FiltreTables.h.
class CFiltrage
{
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kSlots = 6;

    static constexpr long kPlaying = 16;
    static constexpr long kIdle = 18;

    // Parametrage codes.
    static constexpr long kCodeCutOffResonance = 3;
    static constexpr long kCodeVoiceState = 4;
    static constexpr long kCodeEnvelopeAmount = 6;
    static constexpr long kCodeModMixAmount = 7;
    static constexpr long kCodeVoiceCount = 8;
    static constexpr long kCodeAllVoicesOn = 9;
    static constexpr long kCodeAllVoicesOff = 10;
    static constexpr long kCodeDrift = 11;

    // Input kinds.
    static constexpr long kInputModMix = 16;
    static constexpr long kInputEnvelope = 18;
    static constexpr long kInputCutOffSlot = 20;
    static constexpr long kInputResonanceSlot = 21;
    static constexpr long kInputAudio = 23;

    CFiltrage();
    ~CFiltrage();
    CFiltrage(const CFiltrage&) = delete;
    CFiltrage& operator=(const CFiltrage&) = delete;

    long Init(ParamFiltrage* p, long unused, long sampleRate);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamFiltrage* p, long code);
    void Filtrage();
    BufferAudio* GetAdrOutput(long voice);
    void LibereAdrOutput(long voice);
    void SetAdrBufferInput(BufferAudio* input, long voice);
    long SetAdrBufferModulation(long kind, BufferAudio* source, long voice, long key);
    void LibereAdrInput(long kind, long voice, long key);
    void Fin();

private:
    struct Impl;
    Impl* impl_ = nullptr;
};
