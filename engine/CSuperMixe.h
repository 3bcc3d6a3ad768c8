#pragma once

#include "BufferAudio.h"
#include "CWaveShape.h"
#include "ModulationSlots.h"

#include <cstdint>

// Parameter record of the mixer, filled by the engine; which fields a code reads is listed
// with CSuperMixe::Parametrage.
struct ParamSuperMixe
{
    int64_t voiceCount = 32;   // Init (mode 116), code 116
    int64_t blockLength = 44;  // N, Init
    int64_t history = 9;       // G, Init
    int64_t voice = 0;         // codes 118, 119
    int64_t channel = 0;       // codes 119, 121, 128
    int64_t voiceState = 18;   // code 118: 16 playing, 18 idle
    float level = 0.0f;        // code 119
    int64_t addToPrevious = 0; // code 121
    int64_t waveShaper = 0;    // code 128
};

// The engine's mixer: eight channels for 32 voices. Each channel scales its input by a
// per-voice level and a modulated gain through a gain ramp, may soft-clip it, and either
// writes its own output (a chain head) or adds into the output of the chain's head.
class CSuperMixe
{
public:
    static constexpr int kChannels = 8;
    static constexpr int kVoices = 32;
    static constexpr int kModulationSlots = 6;
    static constexpr int kExternalChannel = 4;  // clamped and watched for overload

    static constexpr long kInit = 116;
    static constexpr long kVoiceCount = 116;
    static constexpr long kVoiceState = 118;
    static constexpr long kLevel = 119;
    static constexpr long kAddToPrevious = 121;
    static constexpr long kWaveShaper = 128;
    static constexpr long kAllVoicesOn = 129;
    static constexpr long kAllVoicesOff = 130;

    static constexpr int64_t kPlaying = 16;
    static constexpr int64_t kIdle = 18;

    CSuperMixe();
    ~CSuperMixe();
    CSuperMixe(const CSuperMixe&) = delete;
    CSuperMixe& operator=(const CSuperMixe&) = delete;

    // mode 116 takes voice count, N and G from the record. 0 on success, 1 (after Fin) when
    // an allocation failed or N/G are unusable.
    long Init(ParamSuperMixe* record, long mode, float sampleRate);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamSuperMixe* record, long code);

    void GestionSuperMixe();

    BufferAudio* GetAdrOutput(long channel, long voice);
    void LibereAdrOutput(long channel, long voice);
    long SetAdrBufferInput(long channel, BufferAudio* input, long voice);
    void LibereAdrInput(long channel, long voice);
    // Takes the first free of the channel's six slots of the voice; 1 when all are taken.
    long SetAdrBufferModulation(long channel, BufferAudio* modulation, long voice, long key);
    // Frees every slot of the channel and voice that holds key.
    void LibereAdrMod(long channel, long voice, long key);

    // The overload flag of the external-input channel, read and cleared.
    long GetPick();

    void Fin();

    // Inspection for the engine's diagnostics and tests.
    float GetLevelInForce(long channel, long voice) const;
    float GetRampCoefficient() const { return m_rampCoefficient; }
    long GetVoiceCount() const { return m_voiceCount; }

private:
    struct Voice
    {
        BufferAudio* input = nullptr;
        ModulationSlots<BufferAudio, kModulationSlots> modulation;
        BufferAudio output;
        float level = 0.0f;
        float levelInForce = 0.0f;
        int64_t state = kIdle;
    };

    struct Channel
    {
        long users = 0;
        bool needsClearing = false;
        bool addToPrevious = false;
        bool waveShaperOn = false;
        CWaveShape shaper;
        Voice voices[kVoices];
    };

    // Voices whose level glides are rendered this many side by side: the glide is a chain
    // from one sample to the next, and one voice alone waits on it at every sample.
    static constexpr int kLanes = 8;

    static float RampCoefficient(float sampleRate, float milliseconds);
    bool IsActive(int channel) const;
    int ChainHead(int channel) const;
    float GestionModulation(const Voice& v) const;
    float LevelTarget(const Voice& v, float gain) const;
    bool Glides(const Voice& v, float target) const;
    void TraitEntree(Voice& v, float gain);
    void Scale(Voice& v, float target);
    void TraitEntreePick(Voice& v, float gain);
    template <int L>
    void GlideLanes(Voice* const* voices, const float* targets);
    void GlideVoices(Voice* const* voices, const float* targets, int count);
    void FinishVoice(int channel, long voice, int head, bool sumLive);
    void ClearOutput(BufferAudio& out);

    long m_blockLength = 44;
    long m_history = 9;
    long m_voiceCount = 32;
    float m_sampleRate = 44100.0f;
    float m_rampCoefficient = 0.0f;
    bool m_allVoices = true;
    long m_overload = 0;
    bool m_initialised = false;
    float* m_storage = nullptr;
    Channel m_channels[kChannels];
};
