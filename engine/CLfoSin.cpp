/*
 * Prepares a sine oscillator whose per-call stepping and table reads are inline in the header.
 * Init chooses the tables and the number of samples one call stands for, then ChgtFreq turns that
 * number and the sample rate into the step time by which the phase advances. Parametrage changes
 * only the rate, so the phase runs on without a jump.
 */
#include "CLfoSin.h"

#include "KleoTables.h"

#include <array>
#include <cmath>

namespace
{
// entry i = 4^((2i - R)/R): entry 0 is 1/4, entry R/2 is 1, entry R is 4. One entry past R
// keeps the interpolation at the top end inside the table.
const float* ExponentialTable()
{
    // Filled on the first call and shared by every instance afterwards.
    static const std::array<float, CLfoSin::kExpTableSize> table = [] {
        std::array<float, CLfoSin::kExpTableSize> t{};
        const double r = CLfoSin::kExpRange;
        for (int i = 0; i < CLfoSin::kExpTableSize; ++i)
            t[i] = static_cast<float>(std::pow(4.0, (2.0 * i - r) / r));
        return t;
    }();
    return table.data();
}
} // namespace

long CLfoSin::Init(const ParamLfoSin* record, long code)
{
    Fin();
    float fs = record ? record->sampleRate : 44100.0f;
    if (!(fs > 0.0f) || !std::isfinite(fs))
        fs = 44100.0f;
    long perCall = record ? static_cast<long>(record->samplesPerCall) : 44;
    if (perCall < 1)
        perCall = 1;

    if (record && record->sineTable && record->sineTableSize > 1)
    {
        sine_ = record->sineTable;
        sineSize_ = static_cast<long>(record->sineTableSize);
    }
    else
    {
        sine_ = kleo::SharedTables::get().sine;
        sineSize_ = kleo::kSineTableSize;
    }
    exp_ = ExponentialTable();

    samplesPerCall_ = perCall;
    // Must follow the assignment of samplesPerCall_, which the step time divides by the rate: 44
    // samples at 44100 Hz give about 0.998 ms.
    ChgtFreq(fs);
    rate_ = 0.1f;
    phase_ = 0.0f;
    value_ = sine_[0];
    return 0;
}

long CLfoSin::Parametrage(const ParamLfoSin* record, long code)
{
    if (!record || code != kCodeRate)
        return 0;
    const float rate = record->rate;
    if (std::isnan(rate) || std::isinf(rate))
        return 0;
    // Zero and negative rates end up at the floor, so the phase never runs backwards.
    rate_ = rate < kMinRate ? kMinRate : rate;
    return 0;
}

void CLfoSin::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
    stepTime_ = static_cast<float>(samplesPerCall_) / sampleRate;
}

void CLfoSin::Fin()
{
    // Both tables are process-wide and immutable; nothing here owns memory.
    sine_ = nullptr;
    sineSize_ = 0;
    exp_ = nullptr;
}
