#pragma once

#include "BufferAudio.h"
#include "ModulationSlots.h"

#include <cstdint>

// Settings of the instrument LFO, filled by the engine. Which fields are read depends on the
// Parametrage code (see CLfo).
struct ParamLfo
{
    int64_t waveform = 64;               // code 1: one of CLfo::kWave... (64 sine)
    float freeRate = 0.1f;               // code 1: Hz, used without sync
    int64_t blockLength = 44;            // Init code 5: N
    int64_t historyLength = 12;          // Init code 5: G
    int64_t voiceState = 18;             // code 4: 16 = sounding
    int64_t voiceCount = 32;             // Init code 5, code 5
    int64_t voiceIndex = 0;              // code 4
    int64_t sync = 0;                    // code 1: 1 locks the rate to the tempo
    float tempo = 120.0f;                // code 1: BPM
    float ratio = 1.0f;                  // code 1: r >= 0 cycles per beat, r < 0 one cycle per -r beats
    int64_t sineTableSize = 0;           // Init: T; 0 with a null table uses the shared table
    const float* sineTable = nullptr;    // Init: T + 1 entries, entry T equal to entry 0
};

// The instrument LFO: one oscillator for all voices (no per-voice phase, no key retrigger),
// computed once per block. Its single value per block sits in samples[0] of its output.
// Rate and amount are modulated by per-voice inputs averaged over the sounding voices.
class CLfo
{
public:
    // Waveform codes. Square, noise and sample-and-hold are unipolar (0..A), the others
    // bipolar (-A..A).
    static constexpr long kWaveSine = 64;
    static constexpr long kWaveSquare = 65;
    static constexpr long kWaveSawUp = 66;
    static constexpr long kWaveSawDown = 67;
    static constexpr long kWaveTriangle = 68;
    static constexpr long kWaveNoise = 69;
    static constexpr long kWaveSampleHold = 70;

    // Parametrage codes.
    static constexpr long kCodeSettings = 1;     // waveform, rates, tempo sync
    static constexpr long kCodeVoiceState = 4;   // one voice's state (16 sounding)
    static constexpr long kCodeVoiceCount = 5;   // also the Init code that reads N, G, V

    // Output and input kinds.
    static constexpr long kOutputTrigger = 72;   // gate records: 1 while the ramp core falls
    static constexpr long kOutputLfo = 73;       // any kind other than 72 gives the LFO output
    static constexpr long kInputRate = 80;
    static constexpr long kInputAmount = 81;

    static constexpr int kMaxVoices = 32;
    static constexpr int kSlots = 6;
    static constexpr long kVoiceSounding = 16;

    // Returns 0, or 1 when an allocation failed (everything freed).
    long Init(const ParamLfo* record, long code, float sampleRate);
    long Parametrage(const ParamLfo* record, long code);
    void GestionLfo();
    void ChgtFreq(float sampleRate);

    BufferAudio* GetAdrOutput(long kind);
    void LibereAdrOutput(long kind);

    // Attaches a source to the first free of the voice's six slots of kind 80 (rate) or 81
    // (amount); a seventh is dropped. The identifier is the engine's source number.
    long SetAdrModulation(long kind, BufferAudio* source, long voice, long identifier);
    void LibereAdrModulation(long kind, long voice, long identifier);

    void Fin();

    long GetEtat();                 // 1 when a cycle started since the last call
    void ResetRetrigg();
    long OnOff() const { return on_; }
    const float* GetAdrTableSinus() const { return sine_; }
    long GetTailleTableSinus() const { return sineSize_; }

    // Current rate (Hz, modulation included) and amount, for inspection.
    float GetFrequence() const { return frequency_; }
    float GetAmplitude() const { return amount_; }

private:
    void NextRandom();  // one step of the logistic map
    using Slots = ModulationSlots<BufferAudio, kSlots>;

    float BaseFrequency() const;
    void SetFrequency(double f);
    void RecomputeShape();
    float ModulationSum(const Slots (&slots)[kMaxVoices]) const;
    void RunRampCore(double h);
    void ClearOutputs();

    float sampleRate_ = 0.0f;
    float msRate_ = 0.0f;             // samples per millisecond
    float inverseSampleRate_ = 0.0f;
    long blockLength_ = 0;
    long historyLength_ = 0;
    long voiceCount_ = 0;

    const float* sine_ = nullptr;
    long sineSize_ = 0;

    long waveform_ = kWaveSine;
    float freeRate_ = 0.1f;
    long sync_ = 0;
    float tempo_ = 120.0f;
    float ratio_ = 1.0f;

    float frequency_ = 0.1f;
    float period_ = 10.0f;            // for the ramp core
    float holdPeriod_ = 10.0f;        // for the sample-and-hold timer
    float shape_ = 0.5f;              // 0 for the sawtooths: the rise takes no time
    double fallRate_ = 0.0;
    double riseRate_ = 0.0;
    double riseEnd_ = 0.0;
    long dirty_ = 0;

    float phase_ = 0.0f;
    double ramp_ = 0.0;
    double shaped_ = 0.0;
    long rising_ = 0;

    double random_ = 0.1;
    // Time (s) since the random shape last moved on: it moves once per 44-sample block of
    // 44.1 kHz, so it draws the same values at every rate.
    double randomElapsed_ = 0.0;
    double randomFactor_ = 0.9999999;

    float holdElapsed_ = 0.0f;
    float held_ = 0.0f;

    long cycle_ = 0;

    float amount_ = 1.0f;
    float amountCoef_ = 0.0f;
    float voiceScale_ = 1.0f;
    long activeVoices_ = 0;
    long voiceActive_[kMaxVoices] = {};

    Slots rateSlots_[kMaxVoices];
    Slots amountSlots_[kMaxVoices];

    float* outputStorage_ = nullptr;
    GateRecord* gateStorage_ = nullptr;
    BufferAudio output_;
    BufferAudio trigger_;
    long on_ = 0;
    long pendingClear_ = 0;
    long consumers_ = 0;
    long triggerConsumers_ = 0;
};
