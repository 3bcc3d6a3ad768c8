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
// the stream v samples later than voice 0 (at 44.1 kHz; as long later in time at any rate),
// so voices get differently timed noise from a single generator.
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
    // The longest lag of a voice behind voice 0 at the highest rate the engine takes (768 kHz).
    static constexpr long kMaxLag = 540;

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
    // Points each voice's output at its lag behind the newest block, for the rate in use.
    void PlaceVoices();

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

    // What makes the noise sound alike at every rate (ChgtFreq): each sample's share of the
    // level, so the level per hertz is that of 44.1 kHz; the low sections of the pink filter and
    // the DC blocker with their corners at the same frequencies.
    double m_density = 1.0;
    double m_pinkPole[5] = {};
    double m_pinkWeight[5] = {};
    double m_dcKeep = 0.0;
    double m_dcTake = 0.0;
    // Above 44.1 kHz the stream keeps to the band it has there: a fourth-order low-pass at
    // kBandTopHz (two biquad sections) takes off what a 44.1 kHz stream cannot hold, which a
    // soft clip or a filter wide open would otherwise fold or pass.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;
    };
    bool m_bandLimited = false;
    Section m_band[2];
};
