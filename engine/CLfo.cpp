#include "CLfo.h"

#include "KleoTables.h"
#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr long kDefaultBlock = 44;
constexpr long kDefaultHistory = 12;
constexpr float kDefaultSampleRate = 44100.0f;

// Lowest rate: a zero or negative rate (a sync ratio of 0, a bad record) holds the LFO
// nearly still instead of making the periods infinite.
constexpr double kMinFrequency = 1e-6;

// Modulation sums beyond one full-scale source are held there: 256^1 and 10^3 are the
// largest rate and amount factors, so the rate stays finite and the phase arithmetic bounded.
float ClampModulation(float x)
{
    if (std::isnan(x))
        return 0.0f;
    return std::clamp(x, -1.0f, 1.0f);
}

// The ramp lives in (-1, 1]: a value that fell below -1 gets whole multiples of 2 back. For
// a fall of less than 2 this is exactly r + 2 (r + 1 is exact there), and no step size loops.
double WrapRamp(double r)
{
    return 1.0 + std::fmod(r + 1.0, 2.0);   // fmod gives (-2, 0) for r < -1
}
} // namespace

long CLfo::Init(const ParamLfo* record, long code, float sampleRate)
{
    Fin();

    blockLength_ = kDefaultBlock;
    historyLength_ = kDefaultHistory;
    voiceCount_ = kMaxVoices;
    if (code == kCodeVoiceCount && record)
    {
        // One current and one history sample at least: the block value and the copy of the
        // previous one are always written.
        blockLength_ = std::max<long>(1, static_cast<long>(record->blockLength));
        historyLength_ = std::max<long>(1, static_cast<long>(record->historyLength));
        voiceCount_ = std::clamp<long>(static_cast<long>(record->voiceCount), 1, kMaxVoices);
    }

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

    sampleRate_ = kDefaultSampleRate;
    ChgtFreq(sampleRate);

    waveform_ = kWaveSine;
    freeRate_ = 0.1f;
    sync_ = 0;
    tempo_ = 120.0f;
    ratio_ = 1.0f;
    frequency_ = 0.1f;
    period_ = holdPeriod_ = 1.0f / frequency_;
    shape_ = 0.5f;
    fallRate_ = riseRate_ = riseEnd_ = 0.0;
    dirty_ = 0;
    phase_ = 0.0f;
    ramp_ = shaped_ = 0.0;
    rising_ = 0;
    random_ = static_cast<double>(0.1f);
    randomElapsed_ = 0.0;
    randomFactor_ = 0.9999999;
    holdElapsed_ = held_ = 0.0f;
    cycle_ = 0;
    amount_ = 1.0f;
    voiceScale_ = 1.0f;
    activeVoices_ = 0;
    std::fill(std::begin(voiceActive_), std::end(voiceActive_), 0L);
    for (auto* slots : {&rateSlots_, &amountSlots_})
        for (Slots& voice : *slots)
            voice.clear();
    on_ = pendingClear_ = consumers_ = triggerConsumers_ = 0;

    const long total = historyLength_ + blockLength_;
    outputStorage_ = new (std::nothrow) float[total]();
    gateStorage_ = new (std::nothrow) GateRecord[total]();
    if (!outputStorage_ || !gateStorage_)
    {
        Fin();
        return 1;
    }

    // One value per block in samples[0]: readers treat it as a control value.
    output_ = BufferAudio{};
    output_.constant = 1;
    output_.samples = outputStorage_ + historyLength_;
    output_.history = historyLength_;
    output_.length = blockLength_;
    output_.kind = BufferAudio::kSamples;

    trigger_ = BufferAudio{};
    trigger_.constant = 1;
    trigger_.elements = gateStorage_ + historyLength_;
    trigger_.history = historyLength_;
    trigger_.length = blockLength_;
    trigger_.kind = BufferAudio::kGates;
    return 0;
}

long CLfo::Parametrage(const ParamLfo* record, long code)
{
    if (!record)
        return 0;
    switch (code)
    {
    case kCodeSettings:
        waveform_ = static_cast<long>(record->waveform);
        freeRate_ = record->freeRate;
        tempo_ = record->tempo;
        ratio_ = record->ratio;
        sync_ = static_cast<long>(record->sync);
        dirty_ = 1;
        break;
    case kCodeVoiceState:
    {
        const long v = std::clamp<long>(static_cast<long>(record->voiceIndex), 0, kMaxVoices - 1);
        if (record->voiceState == kVoiceSounding)
        {
            if (!voiceActive_[v])
            {
                voiceActive_[v] = 1;
                activeVoices_ = std::min(activeVoices_ + 1, voiceCount_);
            }
        }
        else if (voiceActive_[v])
        {
            voiceActive_[v] = 0;
            if (--activeVoices_ < 0)
            {
                activeVoices_ = 0;
                voiceScale_ = 1.0f;
                break;
            }
        }
        voiceScale_ = activeVoices_ >= 1 ? 1.0f / static_cast<float>(activeVoices_) : 1.0f;
        break;
    }
    case kCodeVoiceCount:
        voiceCount_ = std::clamp<long>(static_cast<long>(record->voiceCount), 1, kMaxVoices);
        break;
    default:
        break;
    }
    return 0;
}

float CLfo::BaseFrequency() const
{
    if (!sync_)
        return freeRate_;
    if (ratio_ >= 0.0f)
        return ratio_ * tempo_ / 60.0f;
    return tempo_ / (-ratio_ * 60.0f);   // one cycle every -ratio beats
}

void CLfo::SetFrequency(double f)
{
    // Above half the sample rate nothing meaningful is left, and below the floor the periods
    // would stop being finite; NaN (a bad record) lands on the floor.
    const double top = 0.5 * sampleRate_;
    if (!(f >= kMinFrequency))
        f = kMinFrequency;
    else if (f > top)
        f = top;
    frequency_ = static_cast<float>(f);
    period_ = holdPeriod_ = 1.0f / frequency_;
}

void CLfo::RecomputeShape()
{
    shape_ = (waveform_ == kWaveSawUp || waveform_ == kWaveSawDown) ? 0.0f : 0.5f;
    const double a = shape_;
    const double f = frequency_;
    fallRate_ = 2.0 * f / (1.0 - a);
    // With no rise time (the sawtooths) the ramp is reset in the block its fall ends, so the
    // rise rate is never used; 0 keeps it finite.
    riseRate_ = a > 0.0 ? 2.0 * f / a : 0.0;
    riseEnd_ = 1.0 - fallRate_ * period_ * a;
    randomFactor_ = 0.5 * a + 0.749999;
    dirty_ = 0;
}

float CLfo::ModulationSum(const Slots (&slots)[kMaxVoices]) const
{
    float sum = 0.0f;
    for (long v = 0; v < voiceCount_; ++v)
        for (const BufferAudio* source : slots[v].source)
            if (source && source->samples)
                sum += source->samples[0];
    return sum;
}

void CLfo::RunRampCore(double h)
{
    ramp_ -= h * fallRate_;
    if (!rising_)
    {
        shaped_ = ramp_;
        if (ramp_ < -1.0)
        {
            cycle_ = 1;
            rising_ = 1;
            ramp_ = WrapRamp(ramp_);
        }
    }
    if (rising_)
    {
        shaped_ += h * riseRate_;
        if (ramp_ < riseEnd_)
        {
            rising_ = 0;
            ramp_ = 1.0 - riseEnd_ + ramp_;
            if (ramp_ < -1.0)
                ramp_ = WrapRamp(ramp_);
            shaped_ = ramp_;
        }
    }
    // The triangle may overshoot its peak by one block's step before turning; it is a
    // bipolar -1..1 shape, so it is held there.
    if (!(shaped_ >= -1.0))
        shaped_ = -1.0;
    else if (shaped_ > 1.0)
        shaped_ = 1.0;
    if (!std::isfinite(ramp_))
        ramp_ = 0.0;
}

void CLfo::NextRandom()
{
    random_ = 4.0 * randomFactor_ * random_ * (1.0 - random_);
    if (random_ == 0.0)
        random_ = 1e-6;
    else if (random_ == 1.0)
        random_ = 0.999999;
}

void CLfo::GestionLfo()
{
    if (!outputStorage_)
        return;
    if (!on_)
    {
        if (pendingClear_)
        {
            pendingClear_ = 0;
            ClearOutputs();
        }
        return;
    }

    // Logistic map: chaotic for the 0.999999 factor of the non-sawtooth shapes. The random shape
    // takes one step per block of 44.1 kHz, whatever the rate's block; the sample-and-hold one
    // step per hold. Both draw the same values at every rate.
    const double h = static_cast<double>(blockLength_) / sampleRate_;
    if (waveform_ == kWaveNoise)
    {
        // randomElapsed_: the time since the step last due; a step falls due at every
        // kRandomStep from the first block on.
        constexpr double kRandomStep = 44.0 / 44100.0;
        if (!(randomElapsed_ < 64.0 * kRandomStep))
            randomElapsed_ = kRandomStep;  // a rate no host uses: one step, never a long loop
        for (; randomElapsed_ >= 0.0; randomElapsed_ -= kRandomStep)
            NextRandom();
        randomElapsed_ += h;
    }

    const float p = ClampModulation(voiceScale_ * ModulationSum(rateSlots_));
    const float amountSum = ClampModulation(voiceScale_ * ModulationSum(amountSlots_));
    const float target = amountSum != 0.0f ? static_cast<float>(std::pow(10.0, 3.0 * amountSum)) : 1.0f;
    amount_ -= (amount_ - target) * amountCoef_;
    if (amount_ < 1e-20f)
        amount_ = 0.0f;

    const float base = BaseFrequency();
    if (p != 0.0f)
    {
        SetFrequency(static_cast<double>(base) * std::pow(256.0, static_cast<double>(p)));
        RecomputeShape();
        // Left set so that the first block without rate modulation returns to the base rate.
        dirty_ = 1;
    }
    else if (dirty_)
    {
        SetFrequency(base);
        RecomputeShape();
    }

    float* out = output_.samples;
    out[-1] = out[0];

    switch (waveform_)
    {
    case kWaveSine:
    {
        const float size = static_cast<float>(sineSize_);
        phase_ += static_cast<float>(size * h * frequency_);
        if (phase_ > size - 1.0f)
        {
            cycle_ = 1;
            phase_ = kleo::WrapTablePhase(phase_, size);
        }
        if (!std::isfinite(phase_))
            phase_ = 0.0f;
        // Truncation, not floor: a phase just below 0 reads entry 0 and extrapolates towards
        // entry 1, which is the sine's own slope there.
        const long i = static_cast<long>(phase_);
        const float frac = phase_ - static_cast<float>(i);
        out[0] = (sine_[i] * (1.0f - frac) + sine_[i + 1] * frac) * amount_;
        break;
    }
    case kWaveNoise:
        out[0] = static_cast<float>(random_) * amount_;
        break;
    case kWaveSampleHold:
        holdElapsed_ += static_cast<float>(h);
        if (holdElapsed_ > holdPeriod_)
        {
            cycle_ = 1;
            // The time past the hold's end counts towards the next: the holds keep their
            // length in time, not a whole number of blocks of the rate in use.
            holdElapsed_ = holdElapsed_ - holdPeriod_ < holdPeriod_ ? holdElapsed_ - holdPeriod_ : 0.0f;
            NextRandom();
            held_ = static_cast<float>(random_);
        }
        out[0] = held_ * amount_;
        break;
    default:
        break;
    }

    const bool rampWave = waveform_ >= kWaveSquare && waveform_ <= kWaveTriangle;
    if (rampWave || triggerConsumers_ > 0)
    {
        RunRampCore(h);
        switch (waveform_)
        {
        case kWaveSawUp:
            out[0] = static_cast<float>(-ramp_) * amount_;
            break;
        case kWaveSawDown:
            out[0] = static_cast<float>(ramp_) * amount_;
            break;
        case kWaveSquare:
            out[0] = static_cast<float>(rising_) * amount_;
            break;
        case kWaveTriangle:
            out[0] = static_cast<float>(shaped_) * amount_;
            break;
        default:
            break;
        }
        if (triggerConsumers_ > 0)
            trigger_.gates()[0].gate = rising_ ? 0 : 1;
    }
}

void CLfo::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    sampleRate_ = sampleRate;
    msRate_ = sampleRate / 1000.0f;
    inverseSampleRate_ = 1.0f / sampleRate;
    // 8 ms time constant, applied once per block.
    amountCoef_ = kleo::OnePoleCoefficientFloat(8.0f * msRate_, static_cast<float>(blockLength_));
}

BufferAudio* CLfo::GetAdrOutput(long kind)
{
    ++consumers_;
    on_ = 1;
    pendingClear_ = 1;
    if (kind == kOutputTrigger)
    {
        ++triggerConsumers_;
        return &trigger_;
    }
    return &output_;
}

void CLfo::LibereAdrOutput(long kind)
{
    if (kind == kOutputTrigger && triggerConsumers_ > 0)
        --triggerConsumers_;
    if (consumers_ > 0)
        --consumers_;
    if (consumers_ <= 0)
        on_ = 0;
}

long CLfo::SetAdrModulation(long kind, BufferAudio* source, long voice, long identifier)
{
    dirty_ = 1;
    Slots* slots = kind == kInputRate ? rateSlots_ : kind == kInputAmount ? amountSlots_ : nullptr;
    if (!slots || !source || voice < 0 || voice >= kMaxVoices)
        return 0;
    // A source beyond the six is dropped; the LFO answers 0 all the same.
    slots[voice].attach(source, identifier);
    return 0;
}

void CLfo::LibereAdrModulation(long kind, long voice, long identifier)
{
    dirty_ = 1;
    Slots* slots = kind == kInputRate ? rateSlots_ : kind == kInputAmount ? amountSlots_ : nullptr;
    if (!slots || voice < 0 || voice >= kMaxVoices)
        return;
    slots[voice].release(identifier);
}

void CLfo::ClearOutputs()
{
    const long total = historyLength_ + blockLength_;
    std::fill(outputStorage_, outputStorage_ + total, 0.0f);
    std::fill(gateStorage_, gateStorage_ + total, GateRecord{});
}

void CLfo::Fin()
{
    delete[] outputStorage_;
    delete[] gateStorage_;
    outputStorage_ = nullptr;
    gateStorage_ = nullptr;
    output_ = BufferAudio{};
    trigger_ = BufferAudio{};
    on_ = pendingClear_ = 0;
    // The sine table is either the caller's or the process-wide one: never ours to free.
    sine_ = nullptr;
    sineSize_ = 0;
}

long CLfo::GetEtat()
{
    const long cycle = cycle_;
    cycle_ = 0;
    return cycle;
}

void CLfo::ResetRetrigg()
{
    if (gateStorage_)
        trigger_.gates()[0].retrigger = 0;
}
