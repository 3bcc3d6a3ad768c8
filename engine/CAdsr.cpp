// How this file works
//   State per voice: the segment state (idle, gate on, attack, decay, sustain, released,
//     finished), the level reached (double), the attack, decay and sustain settings and the
//     one-pole coefficients made from them (base, and with this block's modulation), the peak
//     of the current attack, and the output block with its history.
//   One block (GestionAdsr), for each voice up to the voice count (or the highest one still
//     moving): 1) the trigger's gate turns it on (or retriggers it) and off; 2) the modulation
//     slots' first samples move sustain, attack and decay, and give the coefficients in force;
//     3) the state picks the segment to render: attack aims at kind x peak (1.5 for the filter
//     envelope, 1.05 else) and ends at the peak; decay aims 0.2 x peak below the sustain and
//     ends on it; release aims as far below 0 and ends at 0 (finished); each end snaps the
//     level and hands the rest of the block on; 4) voices with a segment run side by side,
//     one lane each.
//   Invariants: the level never creeps towards an end (it is aimed past it and snapped within
//     the 0.001 threshold), so it never sinks into denormals; a gate on from rest gives one
//     block of silence first; a retrigger attacks towards 1 + 0.45 x the level it starts from;
//     a finished voice outputs silence from the next block on; the history never outgrows the
//     block.
//   Constants that shape the sound (change only with a render diff): kMinAttackMs,
//     kMinDecayMs, kMinModulatedDecayMs, kMaxShortReleaseMs, the attack factors (1.5, 1.05),
//     the undershoot (0.2), the threshold (10^-3), the retrigger peak (0.45), the modulation
//     scales (1000 ms and 5000 ms per unit).
#include "CAdsr.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
// Segment being rendered inside one block; kFlat holds the level the segment ended on.
enum Segment { kSegAttack, kSegDecay, kSegRelease, kSegFlat };

// Smallest attack and decay the envelope allows, in ms. The attack floor is compared in
// double but applied as its float value.
constexpr double kMinAttackMs = 0.3;
constexpr double kMinDecayMs = 3.5;
constexpr double kMinModulatedDecayMs = 1.0;
constexpr double kMaxShortReleaseMs = 50.0;
constexpr float kHistoryFlush = 1e-20f;

// A non-finite setting or modulation sum would leave the level NaN for good (no end test is
// ever met again), so it falls back to a harmless value on receipt.
inline double finiteOr(double x, double fallback) { return std::isfinite(x) ? x : fallback; }
} // namespace

CAdsr::CAdsr()
{
    for (int v = 0; v < kMaxVoices; ++v)
    {
        state_[v] = kIdle;
        out_[v] = 0.0;
        lastGate_[v] = 0;
        refill_[v] = 0;
        holding_[v] = 0;
        attackMs_[v] = 1.0f;
        decayMs_[v] = 1.0f;
        sustain_[v] = 0.0f;
        baseAttack_[v] = baseDecay_[v] = baseShortRelease_[v] = 1.0f;
        effAttack_[v] = effDecay_[v] = effRelease_[v] = 1.0f;
        effSustain_[v] = 0.0f;
        peak_[v] = 1.0f;
        trigger_[v] = nullptr;
    }
}

CAdsr::~CAdsr() { Fin(); }

long CAdsr::clampVoice(long voice) { return std::clamp<long>(voice, 0, kMaxVoices - 1); }

int CAdsr::modIndex(long kind)
{
    switch (kind)
    {
    case kModSustain: return kSus;
    case kModAttack: return kAtt;
    case kModDecay: return kDec;
    case kModLevel: return kLev;
    default: return -1;
    }
}

float CAdsr::coefficient(double ms) const
{
    return static_cast<float>(kleo::OnePoleCoefficient(ms * static_cast<double>(samplesPerMs_)));
}

long CAdsr::Init(ParamAdsr* p, long code, float sampleRate)
{
    Fin();
    if (code == kCodeVoiceCount && p != nullptr)
    {
        voiceCount_ = std::clamp<long>(static_cast<long>(p->voiceCount), 0, kMaxVoices);
        n_ = static_cast<long>(p->blockLength);
        kind_ = static_cast<long>(p->kind);
        g_ = static_cast<long>(p->history);
    }
    else
    {
        voiceCount_ = 1;
        n_ = 44;
        g_ = 12;
        kind_ = 0;
    }
    // The history is refilled from the end of the block, so it cannot be longer than it.
    if (n_ < 1 || g_ < 0 || g_ > n_ || n_ > 1 << 16)
        return 1;

    fs_ = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 44100.0f;
    samplesPerMs_ = fs_ / 1000.0f;
    invFs_ = 1.0f / fs_;
    attackFactor_ = kind_ == kFilterEnvelope ? 1.5f : 1.05f;
    threshold_ = static_cast<float>(std::pow(10.0, -3.0));
    undershoot_ = 0.2f;
    releaseSwitch_ = 1;
    holdPedal_ = 0;
    on_ = pendingClear_ = users_ = 0;

    const long stride = g_ + n_;
    storage_ = new (std::nothrow) float[static_cast<size_t>(stride) * kMaxVoices];
    if (storage_ == nullptr)
    {
        Fin();
        return 1;
    }
    std::fill(storage_, storage_ + stride * kMaxVoices, 0.0f);

    for (int v = 0; v < kMaxVoices; ++v)
    {
        state_[v] = kIdle;
        out_[v] = 0.0;
        lastGate_[v] = 0;
        refill_[v] = 0;
        holding_[v] = 0;
        attackMs_[v] = decayMs_[v] = 1.0f;
        sustain_[v] = 0.0f;
        baseAttack_[v] = baseDecay_[v] = baseShortRelease_[v] = 1.0f;
        effAttack_[v] = effDecay_[v] = effRelease_[v] = 1.0f;
        effSustain_[v] = 0.0f;
        peak_[v] = 1.0f;
        trigger_[v] = nullptr;
        for (auto& kind : mod_)
            kind[v] = ModSlots{};

        BufferAudio& o = output_[v];
        o = BufferAudio{};
        o.samples = storage_ + v * stride + g_;
        o.history = g_;
        o.length = n_;
        o.kind = BufferAudio::kSamples;
    }
    return 0;
}

void CAdsr::Fin()
{
    delete[] storage_;
    storage_ = nullptr;
    for (auto& o : output_)
        o.samples = nullptr;
}

void CAdsr::computeBase(int v)
{
    const double a = attackMs_[v] < kMinAttackMs ? static_cast<double>(static_cast<float>(kMinAttackMs))
                                                 : attackMs_[v];
    baseAttack_[v] = coefficient(a);
    const double d = decayMs_[v];
    if (d < kMinDecayMs)
    {
        baseDecay_[v] = coefficient(kMinDecayMs);
        baseShortRelease_[v] = coefficient(kMinDecayMs);
    }
    else
    {
        baseDecay_[v] = coefficient(d);
        baseShortRelease_[v] = coefficient(std::clamp(0.1 * d, kMinDecayMs, kMaxShortReleaseMs));
    }
}

long CAdsr::Parametrage(ParamAdsr* p, long code)
{
    if (p == nullptr)
        return 0;
    switch (code)
    {
    case kCodeTimes:
    {
        const long v = clampVoice(static_cast<long>(p->voice));
        attackMs_[v] = static_cast<float>(finiteOr(p->attackMs, 0.0));
        decayMs_[v] = static_cast<float>(finiteOr(p->decayMs, 0.0));
        sustain_[v] = static_cast<float>(finiteOr(p->sustain, 0.0));
        holding_[v] = p->releaseMs < 0.0f ? 1 : 0;
        computeBase(static_cast<int>(v));
        break;
    }
    case kCodeVoiceIdle:
        state_[clampVoice(static_cast<long>(p->voice))] = kIdle;
        break;
    case kCodeVoiceCount:
        voiceCount_ = std::clamp<long>(static_cast<long>(p->voiceCount), 0, kMaxVoices);
        break;
    case kCodeGateOn:
        if (on_)
            gateOn(static_cast<int>(clampVoice(static_cast<long>(p->voice))));
        break;
    default:
        break;
    }
    return 0;
}

void CAdsr::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    fs_ = sampleRate;
    samplesPerMs_ = fs_ / 1000.0f;
    invFs_ = 1.0f / fs_;
    // Every rate-dependent coefficient follows the new rate, the short release included.
    for (int v = 0; v < kMaxVoices; ++v)
        computeBase(v);
}

void CAdsr::ReleaseOn(long flag)
{
    if (flag != releaseSwitch_)
        std::fill(std::begin(holding_), std::end(holding_), 0);
    releaseSwitch_ = flag;
}

void CAdsr::HoldPedal(long flag) { holdPedal_ = flag; }

long CAdsr::SortieEtat(long voice) const
{
    if (!on_ || voice < 0 || voice >= kMaxVoices)
        return kIdle;
    return state_[voice];
}

float CAdsr::SortieEnveloppeAdsr(long voice) const
{
    if (voice < 0 || voice >= kMaxVoices)
        return 0.0f;
    return static_cast<float>(out_[voice]);
}

long CAdsr::OnOff() const { return on_; }

BufferAudio* CAdsr::GetAdrOutput(long voice)
{
    if (voice < 0 || voice >= kMaxVoices)
        return nullptr;
    on_ = 1;
    pendingClear_ = 1;
    ++users_;
    return &output_[voice];
}

void CAdsr::LibereAdrOutput(long voice)
{
    if (--users_ <= 0)
        on_ = 0;
}

long CAdsr::SetAdrBufferTrigg(long kind, BufferAudio* source, long voice, long)
{
    if (kind == kInputTrigger && voice >= 0 && voice < kMaxVoices)
        trigger_[voice] = source;
    return 0;
}

void CAdsr::LibereAdrTrigg(long kind, long voice, long)
{
    if (kind == kInputTrigger && voice >= 0 && voice < kMaxVoices)
        trigger_[voice] = nullptr;
}

long CAdsr::SetAdrModulation(long kind, BufferAudio* source, long voice, long id)
{
    const int k = modIndex(kind);
    if (k < 0 || voice < 0 || voice >= kMaxVoices)
        return 1;
    return mod_[k][voice].attach(source, id) ? 0 : 1;
}

void CAdsr::LibereAdrModulation(long kind, long voice, long id)
{
    const int k = modIndex(kind);
    if (k < 0 || voice < 0 || voice >= kMaxVoices)
        return;
    mod_[k][voice].release(id);
}

void CAdsr::NoteOn(long voice) { gateOn(static_cast<int>(clampVoice(voice))); }

void CAdsr::NoteOff(long voice) { gateOff(static_cast<int>(clampVoice(voice))); }

void CAdsr::gateOn(int v)
{
    state_[v] = state_[v] == kIdle ? kGateOn : kAttack;
    // A retriggered voice attacks towards a peak raised by its current level.
    peak_[v] = static_cast<float>(1.0 + 0.45 * out_[v]);
}

void CAdsr::gateOff(int v) { state_[v] = kReleased; }

void CAdsr::gate(int v)
{
    const BufferAudio* t = trigger_[v];
    if (t == nullptr || t->kind != BufferAudio::kGates || t->elements == nullptr)
        return;
    const GateRecord& r = *t->gates();
    if (r.gate != lastGate_[v] || r.retrigger == 1)
    {
        if (r.gate == 1)
            gateOn(v);
        else if (r.gate == 0)
            gateOff(v);
    }
    lastGate_[v] = r.gate;
}

void CAdsr::modulate(int v)
{
    double sum[kModKinds];
    for (int k = 0; k < kModKinds; ++k)
    {
        double s = 0.0;
        const ModSlots& m = mod_[k][v];
        if (m.count > 0)
            for (int i = 0; i < kSlots; ++i)
                if (m.source[i] != nullptr && m.source[i]->samples != nullptr)
                    s += m.source[i]->samples[0];
        sum[k] = finiteOr(s, 0.0);
    }

    effSustain_[v] = sum[kSus] != 0.0 ? static_cast<float>(sustain_[v] * (1.0 + sum[kSus])) : sustain_[v];

    if (sum[kAtt] != 0.0)
    {
        double a = attackMs_[v] + 1000.0 * sum[kAtt];
        if (a < kMinAttackMs)
            a = static_cast<float>(kMinAttackMs);
        effAttack_[v] = coefficient(a);
    }
    else
        effAttack_[v] = baseAttack_[v];

    if (sum[kDec] != 0.0)
    {
        const double d = decayMs_[v] + 5000.0 * sum[kDec];
        effDecay_[v] = coefficient(d < kMinModulatedDecayMs ? kMinModulatedDecayMs : d);
    }
    else
        effDecay_[v] = baseDecay_[v];

    // Level inputs (kind 7) are accepted and counted but do not scale the envelope: it
    // always runs between 0 and its peak P.
    effRelease_[v] = releaseSwitch_ ? effDecay_[v] : baseShortRelease_[v];
}

void CAdsr::renderVoices(const int* voices, const int* segments, int count)
{
    switch (count)
    {
    case 1: renderLanes<1>(voices, segments); break;
    case 2: renderLanes<2>(voices, segments); break;
    case 3: renderLanes<3>(voices, segments); break;
    default: renderLanes<kLanes>(voices, segments); break;
    }
}

// Every lane runs the segments of one voice: each segment runs until its end test is met, then
// hands the rest of the block to the next (attack to decay, decay or release to a flat level);
// a voice changes segment at most twice per block. Once every lane is flat the rest of the
// block is filled.
template <int L>
void CAdsr::renderLanes(const int* voices, const int* segments)
{
    float* cur[L];
    double y[L], c[L], target[L], peak[L], sustain[L], decayTarget[L];
    bool holds[L];
    int segment[L];
    const double thr = threshold_;
    int active = 0;
    for (int l = 0; l < L; ++l)
    {
        const int v = voices[l];
        cur[l] = output_[v].samples;
        if (g_ > 0)
        {
            std::memmove(cur[l] - g_, cur[l] + n_ - g_, static_cast<size_t>(g_) * sizeof(float));
            if (std::fabs(cur[l][-1]) < kHistoryFlush)
                cur[l][-1] = 0.0f;
        }
        peak[l] = peak_[v];
        sustain[l] = effSustain_[v];
        decayTarget[l] = sustain[l] - undershoot_ * peak[l];
        holds[l] = holding_[v] != 0 || holdPedal_ != 0;
        y[l] = out_[v];
        c[l] = 0.0;
        target[l] = y[l];
        segment[l] = segments[l];
        switch (segment[l])
        {
        case kSegAttack: c[l] = effAttack_[v]; target[l] = peak[l] * attackFactor_; break;
        case kSegDecay: c[l] = effDecay_[v]; target[l] = decayTarget[l]; break;
        case kSegRelease: c[l] = effRelease_[v]; target[l] = 0.0 - undershoot_ * peak[l]; break;
        default: break;
        }
        if (segment[l] != kSegFlat)
            ++active;
    }

    long i = 0;
    for (; i < n_ && active > 0; ++i)
    {
        for (int l = 0; l < L; ++l)
        {
            switch (segment[l])
            {
            case kSegAttack:
                y[l] += c[l] * (target[l] - y[l]);
                if (y[l] > peak[l] - thr)
                {
                    state_[voices[l]] = kDecay;
                    y[l] = peak[l];
                    segment[l] = kSegDecay;
                    c[l] = effDecay_[voices[l]];
                    target[l] = decayTarget[l];
                }
                cur[l][i] = static_cast<float>(y[l]);
                break;
            case kSegDecay:
                y[l] += c[l] * (target[l] - y[l]);
                if (y[l] < sustain[l] + thr)
                {
                    state_[voices[l]] = holds[l] ? kReleased : kSustain;
                    y[l] = sustain[l];
                    segment[l] = kSegFlat;
                    --active;
                }
                cur[l][i] = static_cast<float>(y[l]);
                break;
            case kSegRelease:
                y[l] += c[l] * (target[l] - y[l]);
                if (y[l] < thr)
                {
                    state_[voices[l]] = kFinished;
                    y[l] = 0.0;
                    segment[l] = kSegFlat;
                    --active;
                }
                cur[l][i] = static_cast<float>(y[l]);
                break;
            default:
                cur[l][i] = static_cast<float>(y[l]);
                break;
            }
        }
    }
    for (int l = 0; l < L; ++l)
    {
        const float flat = static_cast<float>(y[l]);
        std::fill(cur[l] + i, cur[l] + n_, flat);
        out_[voices[l]] = y[l];
    }
}

int CAdsr::prepareVoice(int v)
{
    int segment = -1;
    switch (state_[v])
    {
    case kIdle:
        if (refill_[v])
        {
            out_[v] = 0.0;
            refill_[v] = 0;
            std::fill(output_[v].samples - g_, output_[v].samples + n_, 0.0f);
        }
        return -1;
    case kGateOn:
        state_[v] = kAttack;
        // One block of silence from rest: the attack starts with the next.
        segment = out_[v] == 0.0 ? kSegFlat : kSegAttack;
        break;
    case kAttack: segment = kSegAttack; break;
    case kDecay:
    case kSustain: segment = kSegDecay; break;
    case kReleased: segment = holding_[v] == 0 && holdPedal_ == 0 ? kSegRelease : kSegDecay; break;
    case kFinished:
        // The block that ended the release may still hold its last non-zero samples; a
        // finished envelope reads as silence from the next block on.
        if (out_[v] != 0.0 || output_[v].samples[n_ - 1] != 0.0f || output_[v].samples[0] != 0.0f)
        {
            out_[v] = 0.0;
            segment = kSegFlat;
        }
        break;
    default: break;
    }
    refill_[v] = 1;
    return segment;
}

void CAdsr::GestionAdsr()
{
    if (storage_ == nullptr)
        return;
    if (!on_)
    {
        if (pendingClear_)
        {
            pendingClear_ = 0;
            std::fill(storage_, storage_ + (g_ + n_) * kMaxVoices, 0.0f);
            std::fill(std::begin(state_), std::end(state_), kIdle);
        }
        return;
    }

    long count = voiceCount_;
    for (long v = kMaxVoices - 1; v >= count; --v)
    {
        if (state_[v] != kFinished && state_[v] != kIdle)
        {
            count = v + 1;
            break;
        }
    }
    // Voices are independent of each other: the ones with a segment to render are gathered
    // into groups rendered side by side.
    int group[kLanes], segments[kLanes];
    int grouped = 0;
    for (int v = 0; v < count; ++v)
    {
        gate(v);
        modulate(v);
        const int segment = prepareVoice(v);
        if (segment < 0)
            continue;
        group[grouped] = v;
        segments[grouped++] = segment;
        if (grouped == kLanes)
        {
            renderVoices(group, segments, grouped);
            grouped = 0;
        }
    }
    if (grouped > 0)
        renderVoices(group, segments, grouped);
}
