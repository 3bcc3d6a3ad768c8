#pragma once

#include "KleoTables.h"

#include <cmath>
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
    // `calls` calls of GestionLfo with no value read between them (the chorus passing silence).
    void Advance(long calls);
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

    void ReadValue();
};

// Once per sample in the chorus, so inline.
inline void CLfoSin::GestionLfo()
{
    if (!sine_)
        return;
    const float size = static_cast<float>(sineSize_);
    phase_ += size * stepTime_ * rate_;
    if (phase_ > size - 1.0f)
        phase_ = kleo::WrapTablePhase(phase_, size);
    ReadValue();
}

inline void CLfoSin::Advance(long calls)
{
    if (!sine_ || calls <= 0)
        return;
    // Step by step, as GestionLfo steps: the phase lands on the very value the calls would have
    // left (a sum in one go rounds elsewhere, and a chorus's comb moves with the smallest shift).
    const float size = static_cast<float>(sineSize_);
    for (long i = 0; i < calls; ++i)
    {
        phase_ += size * stepTime_ * rate_;
        if (phase_ > size - 1.0f)
            phase_ = kleo::WrapTablePhase(phase_, size);
    }
    ReadValue();
}

inline void CLfoSin::ReadValue()
{
    if (!std::isfinite(phase_))
        phase_ = 0.0f;
    // Truncation, not floor: a phase just below 0 reads entry 0 and extrapolates towards
    // entry 1, which is the sine's own slope there.
    const long i = static_cast<long>(phase_);
    const float frac = phase_ - static_cast<float>(i);
    value_ = sine_[i] * (1.0f - frac) + sine_[i + 1] * frac;
}

inline float CLfoSin::SortieLfoPuissance(float depth) const
{
    if (!exp_)
        return 1.0f;
    // The table spans exponents -1..1 only; the chorus keeps depth in 0..1, anything else is
    // held at the ends rather than read outside the table.
    float x = depth * value_;
    if (std::isnan(x))
        x = 0.0f;
    else if (x < -1.0f)
        x = -1.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const float y = x * kExpHalfRange + kExpHalfRange;
    const long i = static_cast<long>(y);
    const long j = i < kExpRange ? i : kExpRange;
    const float frac = y - static_cast<float>(i);
    return (1.0f - frac) * exp_[j] + frac * exp_[j + 1];
}
