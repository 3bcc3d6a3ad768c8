#pragma once

#include "BufferAudio.h"
#include "ModulationSlots.h"

#include <cstdint>

// Settings the engine hands to an envelope object. Times are milliseconds, levels 0..1.
struct ParamAdsr
{
    int64_t voiceCount = 32;
    int64_t blockLength = 44;   // N
    int64_t kind = 2;           // CAdsr::kFilterEnvelope or CAdsr::kAmplifierEnvelope
    int64_t history = 9;        // G, samples kept in front of each output block
    float attackMs = 1.0f;
    float decayMs = 1.0f;
    float releaseMs = 1.0f;     // only its sign is read: negative holds released notes
    float unused1 = 0.0f;       // carried by the command record, not read by the envelope
    float unused2 = 1.0f;
    float sustain = 0.0f;
    int64_t voice = 0;
};

// One envelope generator per voice for up to 32 voices. Every segment is a one-pole
// approach aimed past its end level, so it reaches that level in finite time and snaps to
// it; the output never creeps asymptotically (and never into denormals).
class CAdsr
{
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kSlots = 6;  // modulation sources per kind and voice

    // Envelope kinds given at Init.
    static constexpr long kFilterEnvelope = 1;
    static constexpr long kAmplifierEnvelope = 2;

    // Per-voice state codes; the engine compares SortieEtat with these values.
    static constexpr long kGateOn = 65;    // gate on from idle, attack starts now or next block
    static constexpr long kAttack = 66;
    static constexpr long kDecay = 67;
    static constexpr long kSustain = 68;
    static constexpr long kReleased = 70;  // gate off, or holding at the sustain level
    static constexpr long kFinished = 72;
    static constexpr long kIdle = 73;

    // Parametrage codes.
    static constexpr long kCodeGateOn = 50;
    static constexpr long kCodeVoiceCount = 52;  // also the Init code that reads the record
    static constexpr long kCodeVoiceIdle = 53;
    static constexpr long kCodeTimes = 54;

    // Input kinds.
    static constexpr long kInputTrigger = 1;
    static constexpr long kModSustain = 3;
    static constexpr long kModAttack = 4;
    static constexpr long kModDecay = 5;
    static constexpr long kModLevel = 7;

    CAdsr();
    ~CAdsr();
    CAdsr(const CAdsr&) = delete;
    CAdsr& operator=(const CAdsr&) = delete;

    long Init(ParamAdsr* p, long code, float sampleRate);
    long Parametrage(ParamAdsr* p, long code);
    void GestionAdsr();
    void ChgtFreq(float sampleRate);
    void ReleaseOn(long flag);
    void HoldPedal(long flag);
    long SortieEtat(long voice) const;
    float SortieEnveloppeAdsr(long voice) const;
    long OnOff() const;
    BufferAudio* GetAdrOutput(long voice);
    void LibereAdrOutput(long voice);
    long SetAdrBufferTrigg(long kind, BufferAudio* source, long voice, long unused);
    void LibereAdrTrigg(long kind, long voice, long unused);
    long SetAdrModulation(long kind, BufferAudio* source, long voice, long id);
    void LibereAdrModulation(long kind, long voice, long id);
    void Fin();
    void NoteOn(long voice);
    void NoteOff(long voice);

private:
    enum ModKind { kSus = 0, kAtt = 1, kDec = 2, kLev = 3, kModKinds = 4 };

    using ModSlots = ModulationSlots<BufferAudio, kSlots>;

    static int modIndex(long kind);
    static long clampVoice(long voice);
    float coefficient(double ms) const;
    void computeBase(int v);
    void gate(int v);
    void modulate(int v);
    // Decides the voice's segment for this block (and the state changes that come first);
    // returns -1 when nothing is rendered.
    int prepareVoice(int v);
    // Renders voices side by side, each from its own segment: their one-pole recursions are
    // independent, so interleaving them keeps the processor busy where one voice would wait.
    static constexpr int kLanes = 4;
    void renderVoices(const int* voices, const int* segments, int count);
    template <int L>
    void renderLanes(const int* voices, const int* segments);
    void gateOn(int v);
    void gateOff(int v);

    float fs_ = 44100.0f;
    float samplesPerMs_ = 44.1f;
    float invFs_ = 1.0f / 44100.0f;
    long voiceCount_ = 32;
    long n_ = 44;
    long g_ = 12;
    long kind_ = 0;
    float attackFactor_ = 1.05f;
    float threshold_ = 0.001f;
    float undershoot_ = 0.2f;
    long releaseSwitch_ = 1;
    long holdPedal_ = 0;
    long on_ = 0;
    long pendingClear_ = 0;
    long users_ = 0;

    long state_[kMaxVoices];
    double out_[kMaxVoices];
    int64_t lastGate_[kMaxVoices];
    long refill_[kMaxVoices];
    long holding_[kMaxVoices];
    float attackMs_[kMaxVoices];
    float decayMs_[kMaxVoices];
    float sustain_[kMaxVoices];
    float baseAttack_[kMaxVoices];
    float baseDecay_[kMaxVoices];
    float baseShortRelease_[kMaxVoices];
    float effAttack_[kMaxVoices];
    float effDecay_[kMaxVoices];
    float effRelease_[kMaxVoices];
    float effSustain_[kMaxVoices];
    float peak_[kMaxVoices];

    float* storage_ = nullptr;  // kMaxVoices buffers of G + N floats
    BufferAudio output_[kMaxVoices];
    BufferAudio* trigger_[kMaxVoices];
    ModSlots mod_[kModKinds][kMaxVoices];
};
