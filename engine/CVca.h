#pragma once

#include "BufferAudio.h"
#include "CWaveShape.h"
#include "ModulationSlots.h"

#include <cstdint>

// Parameter record of the amplifier, filled by the engine; which fields a code reads is
// listed with CVca::Parametrage.
struct ParamVca
{
    int64_t voiceCount = 32;   // Init (mode 100), code 100
    int64_t blockLength = 44;  // N, Init
    int64_t history = 9;       // G, Init
    int64_t voice = 0;         // codes 101, 103
    int64_t voiceState = 18;   // code 101: 16 playing, 18 idle
    float level = 1.0f;        // code 102: master level
    float amount = 0.0f;       // code 103, first per-voice value (kept, not used)
    float amount2 = 0.0f;      // code 103, second per-voice value (kept, not used)
    float valueA = 0.0f;       // code 104 (kept, not used)
    int64_t softClip = 0;      // code 105: waveshaper switch
};

// The amplifier after the filter. Per voice it removes DC, multiplies by the amplifier
// envelope, the amplitude modulation and the master gain, optionally soft-clips, and
// provides a copy low-passed at about 127 Hz.
class CVca
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kModulationSlots = 6;

    static constexpr long kInit = 100;
    static constexpr long kVoiceCount = 100;
    static constexpr long kVoiceState = 101;
    static constexpr long kMasterLevel = 102;
    static constexpr long kValuePair = 103;
    static constexpr long kValue = 104;
    static constexpr long kSoftClip = 105;
    // The engine's operating variants, sent to every module; the amplifier has nothing to change.
    static constexpr long kAllVoicesOn = 112;
    static constexpr long kAllVoicesOff = 113;

    // Output kinds (GetAdrOutput), input kinds (SetAdrBufferInput, SetAdrModulation).
    static constexpr long kOutputVoice = 2;
    static constexpr long kOutputLowPassed = 3;
    static constexpr long kInputAudio = 1;
    static constexpr long kModulationAmplitude = 4;
    static constexpr long kModulationEnvelope = 5;

    static constexpr int64_t kPlaying = 16;
    static constexpr int64_t kIdle = 18;

    CVca();
    ~CVca();
    CVca(const CVca&) = delete;
    CVca& operator=(const CVca&) = delete;

    // mode 100 takes voice count, N and G from the record. 0 on success, 1 (after Fin) when
    // an allocation failed or N/G are unusable.
    long Init(ParamVca* record, long mode, float sampleRate);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamVca* record, long code);

    void GestionVca();

    // kind 2: the voice signal; kind 3: its low-passed copy; null for other kinds.
    BufferAudio* GetAdrOutput(long kind, long voice);
    void LibereAdrOutput(long kind, long voice);
    long SetAdrBufferInput(long kind, BufferAudio* input, long voice);
    void LibereAdrInput(long kind, long voice);
    // kind 5: the envelope input; kind 4: first free of six amplitude slots; other kinds 1.
    long SetAdrModulation(long kind, BufferAudio* modulation, long voice, long key);
    void LibereAdrModulation(long kind, long voice, long key);

    void Fin();

    // Inspection for the engine's diagnostics and tests.
    float GetMasterGain() const { return m_masterGain; }
    float GetMasterTarget() const { return m_masterTarget; }
    float GetDcState(long voice) const;
    bool IsOn() const { return m_users > 0 && m_inputs > 0; }

private:
    struct Voice
    {
        BufferAudio* input = nullptr;
        BufferAudio* envelope = nullptr;
        ModulationSlots<BufferAudio, kModulationSlots> modulation;
        int64_t state = kIdle;
        float modulationGain = 0.0f;
        float dc = 0.0f;
        float previous = 0.0f;
        float lowPassed = 0.0f;
        float amount = 0.0f;
        float amount2 = 0.0f;
        BufferAudio output;
        BufferAudio outputLowPassed;
    };

    void SetRateCoefficients();
    // Voices rendered side by side: their recursions are independent, so interleaving them
    // keeps the processor busy where one voice alone would wait on its own last sample.
    static constexpr int kLanes = 4;

    void TraitBufferModulation(Voice& v, float* gain);
    // Renders up to kLanes playing voices with their inputs attached, interleaved.
    void RenderVoices(const long* voices, int count);
    template <int L>
    void RenderLanes(const long* voices);
    void ClearVoice(Voice& v, long voice);
    static void ClearBuffer(BufferAudio& b);

    long m_blockLength = 44;
    long m_history = 9;
    long m_voiceCount = 32;
    float m_sampleRate = 44100.0f;
    float m_modCoefficient = 0.0f;       // 5 ms, per sample
    float m_modBlockCoefficient = 0.0f;  // 5 ms, per block
    float m_masterTarget = 1.0f;
    float m_masterGain = 1.0f;
    float m_dcA = 0.0f;
    float m_dcB = 0.0f;
    float m_lowK1 = 0.0f;
    float m_lowK2 = 0.0f;
    float m_valueA = 0.0f;
    bool m_softClip = false;
    CWaveShape m_shaper;
    long m_users = 0;
    long m_inputs = 0;
    bool m_needsClearing = false;
    bool m_initialised = false;
    float* m_storage = nullptr;
    float* m_gain = nullptr;  // kLanes rows of N: the gains of the voices being rendered
    Voice m_voices[kVoices];
};
