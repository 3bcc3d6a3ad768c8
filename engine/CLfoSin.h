#pragma once

#include <cstdint>

// Settings of a CLfoSin, filled by its owner (the chorus).
struct ParamLfoSin
{
    float rate = 0.1f;                   // Hz (code 113)
    float sampleRate = 44100.0f;         // Init
    int64_t samplesPerCall = 44;         // Init: how many samples one GestionLfo call stands for
    int64_t sineTableSize = 0;           // Init: T; 0 with a null table uses the shared table
    const float* sineTable = nullptr;    // Init: T + 1 entries, entry T equal to entry 0
};

// Plain sine LFO advanced once per call, plus an exponential multiplier 4^(depth x value)
// that turns the current value into a delay-time factor between 1/4 and 4.
class CLfoSin
{
public:
    static constexpr long kCodeRate = 113;
    static constexpr int kExpTableSize = 8192;
    static constexpr int kExpRange = 8190;              // R: entries 0..R cover 4^-1..4^1
    static constexpr float kExpHalfRange = 4095.0f;     // R / 2, offset and scale of the lookup
    static constexpr float kMinRate = 1e-6f;

    // Returns 0, or 1 when the object could not be set up (everything freed).
    long Init(const ParamLfoSin* record, long code);
    long Parametrage(const ParamLfoSin* record, long code);
    void GestionLfo();
    // 4^(depth x current value), read from the exponential table.
    float SortieLfoPuissance(float depth) const;
    void ChgtFreq(float sampleRate);
    void Fin();

    float GetValeur() const { return value_; }
    float GetFrequence() const { return rate_; }

private:
    float sampleRate_ = 0.0f;
    float inverseSampleRate_ = 0.0f;
    float stepTime_ = 0.0f;       // seconds per call
    long samplesPerCall_ = 0;
    float rate_ = 0.0f;
    float phase_ = 0.0f;          // in table entries, 0..T-1
    float value_ = 0.0f;
    const float* sine_ = nullptr;
    long sineSize_ = 0;
    const float* exp_ = nullptr;  // shared, kExpTableSize entries
};
