#pragma once

#include "BufferAudio.h"

#include <cstdint>

// Parameter record of the noise source, filled by the engine.
struct ParamNoise
{
    int64_t voiceCount = 32;   // Init (mode 36), code 36
    int64_t blockLength = 44;  // N, Init (mode 36)
    int64_t history = 9;       // G, Init (mode 36)
    int64_t voice = 0;         // code 38
    int64_t voiceValue = 18;   // code 38: the voice state (stored, not used)
    int64_t noiseType = 3;     // code 39: 3 white, anything else pink (the engine sends 5)
};

// The engine's noise: one chaotic stream serving every voice, white or pink. Voice v reads
// the stream v samples later than voice 0, so voices get differently timed noise from a
// single generator.
class CNoise
{
public:
    static constexpr int kVoices = 32;
    static constexpr long kInit = 36;
    static constexpr long kCodeVoiceCount = 36;
    static constexpr long kCodeVoiceValue = 38;
    static constexpr long kCodeNoiseType = 39;
    static constexpr int64_t kWhite = 3;
    static constexpr int64_t kPink = 5;

    CNoise() = default;
    ~CNoise();
    CNoise(const CNoise&) = delete;
    CNoise& operator=(const CNoise&) = delete;

    // Mode 36 takes voice count, N and G from the record (else 1 voice, N 44, G 12).
    // 0 on success, 1 (everything freed) when the buffer cannot be allocated or N/G are unusable.
    long Init(ParamNoise* record, long mode, float sampleRate);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamNoise* record, long code);

    // Renders one block (when at least one output has a user).
    void GestionNoise();

    BufferAudio* GetAdrOutput(long voice);
    void LibereAdrOutput(long voice);

    void Fin();

    // Inspection for tests and diagnostics.
    int64_t GetNoiseType() const { return m_type; }
    long GetVoiceCount() const { return m_voiceCount; }
    bool IsOn() const { return m_users > 0; }

private:
    void Render(float* out, long count);

    float m_sampleRate = 44100.0f;
    float m_samplePeriod = 1.0f / 44100.0f;
    long m_blockLength = 44;
    long m_history = 12;
    long m_voiceCount = 1;
    int64_t m_type = kWhite;

    float* m_buffer = nullptr;  // G + 32 + N samples; the newest N at the end
    long m_bufferLength = 0;
    BufferAudio m_outputs[kVoices];
    int64_t m_voiceValue[kVoices] = {};
    long m_voiceUsers[kVoices] = {};
    long m_users = 0;
    bool m_needsClearing = false;

    // Chaotic source and filter states in double: a single-precision logistic map falls
    // into a short cycle that is audible as a pitched buzz.
    double m_x = 0.1;
    double m_pink[7] = {};
    double m_dc = 0.0;
};
