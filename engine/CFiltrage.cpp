// How this file works
//   State per voice: the cut-off target and its smoothed value (Hz), the resonance and the
//     modulation depths, the ten section states (FiltreKernel.h: each section's previous input
//     and output, the filter input's last two values), the voice's output block with its
//     history. Shared by the voices: the drift and noise generators (logistic maps), the
//     design rows kept for the last resonance used, and the lanes the kernels run on.
//   One block (Filtrage): 1) for each playing voice, in voice order (the drift and noise
//     generators advance in that order): move the smoothed cut-off kSmoothing of the way to its
//     drifted target; sum the cut-off modulation per sample in semitones (envelope, modulation
//     mix, slots) and the resonance modulation; clamp the resonance to 0..kMaxResonance; look
//     up each sample's design frequency, feedback and gain (once when the modulation holds
//     still for the block) and turn them into section coefficients; add the resonance's
//     excitation and noise to the input; scatter all of it into the voice's lane; 2) run the
//     four-section recursion over every lane at once (the kernels); 3) take the states back,
//     flushing tiny ones to 0, and copy each lane to its voice's output.
//   Invariants: a voice that turns idle gets its output cleared once; a non-finite state
//     restarts its voice from rest with a silent block; states and outputs below kStateFlush /
//     kOutputFlush are 0, never denormals; the design frequency never falls to 0.
//   Constants that shape the sound (change only with a render diff): kEnvelopeSemitones,
//     kModMixSemitones, kSlotSemitones, kResonancePerUnit, kMaxResonance, kSmoothing, the
//     excitation amounts in prepareVoice (0.00125 r and 5e-5 r^4), the drift map's factors, and
//     the design tables (FiltreTables.cpp).
#include "CFiltrage.h"

#include "FiltreKernel.h"
#include "FiltreTables.h"
#include "KleoTables.h"
#include "ModulationSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
using kleo::filtre::kLanes;

constexpr float kMinCutOffHz = 10.0f;
constexpr float kMaxResonance = 4.0f;
constexpr float kEnvelopeSemitones = 108.0f;
constexpr float kModMixSemitones = -60.0f;
constexpr float kSlotSemitones = 108.0f;
constexpr float kResonancePerUnit = 4.0f;
constexpr float kJumpSemitones = 0.5f;  // larger steps between blocks are ramped
constexpr double kSmoothing = 0.9;      // share of the way to the target cut-off per block
constexpr double kStateFlush = 1e-20;
constexpr float kOutputFlush = 1e-30f;

inline float finiteOr(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// Logistic map step with the fixed points 0 and 1 pushed back into the open interval.
inline double logistic(double x, double r)
{
    x = 4.0 * r * x * (1.0 - x);
    if (x <= 0.0)
        x = 1e-6;
    else if (x >= 1.0)
        x = 0.999999;
    return x;
}
} // namespace

struct CFiltrage::Impl
{
    float fs = 44100.0f;
    long n = 44;
    long g = 9;
    float rampStep = 1.0f / 44.0f;
    long voiceCount = kMaxVoices;
    const float* pitch = nullptr;
    bool allVoices = false;

    double noiseX = 0.1;
    double driftX = 0.1;
    double drift = 0.0;
    double driftSmoothing = 2e-6;
    double driftDepth = 1.0;

    long users = 0;
    bool on = false;
    bool needsClear = false;

    long state[kMaxVoices];
    long lastState[kMaxVoices];
    float target[kMaxVoices];
    double smoothed[kMaxVoices];
    float resonance[kMaxVoices];
    float envAmount[kMaxVoices];
    float mixAmount[kMaxVoices];
    float lastMod[kMaxVoices];
    double stage[kMaxVoices][kleo::filtre::kStateCount];

    BufferAudio* input[kMaxVoices];
    BufferAudio* modMix[kMaxVoices];
    BufferAudio* envelope[kMaxVoices];
    ModulationSlots<BufferAudio, kSlots> cutOffMod[kMaxVoices];
    ModulationSlots<BufferAudio, kSlots> resonanceMod[kMaxVoices];

    float* outStorage = nullptr;
    BufferAudio output[kMaxVoices];
    float* modWork = nullptr;  // 2 history values, then N, in semitones
    // Per-sample section coefficients of the voices being filtered, one lane per voice, so
    // the recursion runs over all of them at once.
    kleo::filtre::LaneBlock* lanes = nullptr;
    float* laneOut = nullptr;
    kleo::filtre::Kernels kernels{};
    double* work = nullptr;  // six rows of N per-sample values used while preparing a voice
    kleo::filtre::RowSet rows{};  // the design rows for rowsResonance
    float rowsResonance = 0.0f;
    bool rowsValid = false;

    Impl() { reset(); }

    void reset()
    {
        noiseX = driftX = 0.1;
        drift = 0.0;
        driftSmoothing = 2e-6;
        driftDepth = 1.0;
        allVoices = false;
        users = 0;
        on = needsClear = false;
        voiceCount = kMaxVoices;
        for (int v = 0; v < kMaxVoices; ++v)
        {
            state[v] = lastState[v] = kIdle;
            target[v] = 1000.0f;
            smoothed[v] = 1000.0;
            resonance[v] = 1.0f;
            envAmount[v] = mixAmount[v] = lastMod[v] = 0.0f;
            std::fill(std::begin(stage[v]), std::end(stage[v]), 0.0);
            input[v] = modMix[v] = envelope[v] = nullptr;
            cutOffMod[v].clear();
            resonanceMod[v].clear();
        }
    }

    void clearOutput(int v)
    {
        if (outStorage != nullptr)
            std::fill(output[v].samples - g, output[v].samples + n, 0.0f);
    }

    // Fills the voice's lane; true when its feedback path is in use (resonance above 0).
    bool prepareVoice(int v, int lane, kleo::filtre::LaneBlock& block);
    void modulationBuffer(int v);
};

void CFiltrage::Impl::modulationBuffer(int v)
{
    float* m = modWork + 2;
    const long first = -2;
    bool smooth = true;
    const float last = lastMod[v];

    const BufferAudio* env = envelope[v];
    if (env != nullptr && env->samples != nullptr)
    {
        const float amount = envAmount[v];
        // A source without two history samples repeats its first sample backwards.
        for (long i = first; i < 0; ++i)
            m[i] = (env->history >= -i ? env->samples[i] : env->samples[0]) * amount;
        for (long i = 0; i < n; ++i)
            m[i] = env->samples[i] * amount;
        // The largest step, taken over the whole block so the loop vectorises.
        float step = std::fabs(m[0] - last);
        for (long i = 1; i < n; ++i)
        {
            const float d = std::fabs(m[i] - m[i - 1]);
            step = d > step ? d : step;
        }
        smooth = !(step > kJumpSemitones);
    }
    else
        std::fill(m + first, m + n, 0.0f);

    float s = 0.0f;
    for (const BufferAudio* slot : cutOffMod[v].source)
        if (slot != nullptr && slot->samples != nullptr)
            s += slot->samples[0] * kSlotSemitones;

    const BufferAudio* mix = modMix[v];
    if (mix != nullptr && mix->samples != nullptr)
    {
        const float amount = mixAmount[v];
        if (mix->constant == 0)
        {
            smooth = false;
            for (long i = first; i < 0; ++i)
                m[i] += (mix->history >= -i ? mix->samples[i] : mix->samples[0]) * amount;
            for (long i = 0; i < n; ++i)
                m[i] += mix->samples[i] * amount;
        }
        else
            s += mix->samples[0] * amount;
    }
    if (!std::isfinite(s))
        s = 0.0f;

    if (smooth)
    {
        for (long i = first; i < n; ++i)
            m[i] += s;
        if (std::fabs(m[0] - last) > kJumpSemitones && std::isfinite(m[0]))
        {
            const float step = (m[0] - last) * rampStep;
            for (long i = 0; i < n; ++i)
                m[i] = last + static_cast<float>(i + 1) * step;
            m[-1] = m[-2] = last;
        }
    }
    else if (s != 0.0f)
        for (long i = first; i < n; ++i)
            m[i] += s;

    // A NaN here would reach the table index and the section inputs.
    for (long i = first; i < n; ++i)
        m[i] = std::isfinite(m[i]) ? m[i] : 0.0f;
    lastMod[v] = m[n - 1];
}

bool CFiltrage::Impl::prepareVoice(int v, int lane, kleo::filtre::LaneBlock& block)
{
    using namespace kleo::filtre;

    // Drift: one step of a chaotic map per voice and block, smoothed heavily.
    driftX = logistic(driftX, 1.0);
    drift -= driftSmoothing * (drift - (1.0 - 2.0 * driftX));
    smoothed[v] -= kSmoothing * (smoothed[v] - target[v] * (1.0 + driftDepth * drift));
    if (!std::isfinite(smoothed[v]))
    {
        drift = 0.0;
        smoothed[v] = target[v];
    }

    BufferAudio* in = input[v];
    if (input[0] != nullptr && input[0]->controller == 1)
        in = input[0];
    float* out = output[v].samples;
    std::memmove(out - g, out + n - g, static_cast<size_t>(g) * sizeof(float));

    modulationBuffer(v);
    const float* m = modWork + 2;

    float resMod = 0.0f;
    for (const BufferAudio* slot : resonanceMod[v].source)
        if (slot != nullptr && slot->samples != nullptr)
            resMod += slot->samples[0];
    if (!std::isfinite(resMod))
        resMod = 0.0f;

    float r = resonance[v];
    if (resMod != 0.0f)
        r += kResonancePerUnit * resMod;
    float a, b;
    if (r > kMaxResonance)
    {
        r = kMaxResonance;
        a = 0.005f;
        b = 0.0128f;
    }
    else if (r <= 0.0f)
    {
        r = 0.0f;
        a = b = 0.0f;
    }
    else
    {
        a = 0.00125f * r;
        b = 5e-5f * r * r * r * r;
    }

    // Voices usually share their resonance: the interpolated rows are kept for the last one.
    if (!rowsValid || r != rowsResonance)
    {
        rows = rowsFor(r);
        rowsResonance = r;
        rowsValid = true;
    }
    const double cutOff = smoothed[v];
    const float* x = in->samples;

    // A cut-off modulation that holds still for the block (a settled envelope, no per-sample
    // modulation) needs its table values and section coefficients once; otherwise they are
    // computed per sample, in two passes without branches that run as vectors.
    long distinct = 1;
    while (distinct < n && m[distinct] == m[0])
        ++distinct;
    const long computed = distinct == n ? 1 : n;

    double* designW = work;
    double* feedbackT = work + n;
    double* gainT = work + 2 * n;
    kernels.lookup(computed, m, cutOff, rows, pitch, designW, feedbackT, gainT);

    double* kT = work + 3 * n;
    double* gT = work + 4 * n;
    double* cT = work + 5 * n;
    const double eightFs = 8.0 * static_cast<double>(fs);
    if (computed == 1)
        sectionCoefficients(1, r, eightFs, designW, feedbackT, gainT, kT, gT, cT);
    else
        kernels.coefficients(computed, r, eightFs, designW, feedbackT, gainT, kT, gT, cT);
    const long step = computed == n ? 1 : 0;

    // The sequential noise, and the scatter into the lane.
    for (long i = 0, c = 0; i < n; ++i, c += step)
    {
        double x0 = x[i];
        if (r != 0.0f)
        {
            noiseX = logistic(noiseX, 0.999);
            x0 += static_cast<double>(m[i] * a) + (2.0 * noiseX - 1.0) * static_cast<double>(b);
        }
        const long at = i * kleo::filtre::kRowStride + lane;
        block.x[at] = x0;
        block.k[at] = kT[c];
        block.g[at] = gT[c];
        block.gain[at] = gainT[c];
        block.feedback[at] = cT[c];
    }
    return r != 0.0f;
}

CFiltrage::CFiltrage() : impl_(new Impl) {}

CFiltrage::~CFiltrage()
{
    Fin();
    delete impl_;
}

long CFiltrage::Init(ParamFiltrage* p, long, long sampleRate)
{
    Fin();
    Impl& d = *impl_;
    d.reset();
    d.n = p != nullptr ? static_cast<long>(p->blockLength) : 44;
    d.g = p != nullptr ? static_cast<long>(p->history) : 9;
    if (d.n < 1 || d.g < 0 || d.g > d.n || d.n > 1 << 16)
        return 1;
    d.fs = sampleRate > 0 ? static_cast<float>(sampleRate) : 44100.0f;
    d.rampStep = 1.0f / static_cast<float>(d.n);
    d.pitch = p != nullptr && p->pitchTable != nullptr && p->pitchTableLength == kleo::kPitchTableSize
                  ? p->pitchTable
                  : kleo::SharedTables::get().pitch;

    d.kernels = kleo::filtre::selectKernels();

    const long stride = d.g + d.n;
    d.outStorage = new (std::nothrow) float[static_cast<size_t>(stride) * kMaxVoices]();
    d.modWork = new (std::nothrow) float[static_cast<size_t>(d.n + 2)]();
    d.lanes = new (std::nothrow) kleo::filtre::LaneBlock;
    d.laneOut = new (std::nothrow) float[static_cast<size_t>(d.n) * kLanes]();
    d.work = new (std::nothrow) double[static_cast<size_t>(d.n) * 6]();
    const bool ok = d.outStorage != nullptr && d.modWork != nullptr && d.lanes != nullptr &&
                    d.laneOut != nullptr && d.work != nullptr && d.lanes->allocate(d.n);
    if (!ok)
    {
        Fin();
        return 1;
    }
    for (int v = 0; v < kMaxVoices; ++v)
    {
        BufferAudio& o = d.output[v];
        o = BufferAudio{};
        o.samples = d.outStorage + v * stride + d.g;
        o.history = d.g;
        o.length = d.n;
        o.kind = BufferAudio::kSamples;
    }
    return 0;
}

void CFiltrage::Fin()
{
    Impl& d = *impl_;
    delete[] d.outStorage;
    delete[] d.modWork;
    delete d.lanes;
    delete[] d.laneOut;
    delete[] d.work;
    d.work = nullptr;
    d.outStorage = nullptr;
    d.modWork = nullptr;
    d.lanes = nullptr;
    d.laneOut = nullptr;
    for (auto& o : d.output)
        o.samples = nullptr;
}

void CFiltrage::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        impl_->fs = sampleRate;
}

long CFiltrage::Parametrage(ParamFiltrage* p, long code)
{
    if (p == nullptr)
        return 0;
    Impl& d = *impl_;
    const long v = std::clamp<long>(static_cast<long>(p->voice), 0, kMaxVoices - 1);
    switch (code)
    {
    case kCodeCutOffResonance:
    {
        // Written so that NaN lands on the floor too.
        d.target[v] = p->cutOff >= kMinCutOffHz ? std::min(p->cutOff, 1e9f) : kMinCutOffHz;
        const float r = finiteOr(p->resonance, p->resonance > 0.0f ? kMaxResonance : 0.0f);
        d.resonance[v] = std::min(r, kMaxResonance);
        break;
    }
    case kCodeVoiceState:
        if (d.state[v] == kPlaying && p->voiceState == kIdle)
            d.clearOutput(static_cast<int>(v));
        d.state[v] = static_cast<long>(p->voiceState);
        break;
    case kCodeEnvelopeAmount: d.envAmount[v] = finiteOr(p->envelopeAmount, 0.0f) * kEnvelopeSemitones; break;
    case kCodeModMixAmount: d.mixAmount[v] = finiteOr(p->modMixAmount, 0.0f) * kModMixSemitones; break;
    case kCodeVoiceCount: d.voiceCount = std::clamp<long>(static_cast<long>(p->voiceCount), 0, kMaxVoices); break;
    case kCodeAllVoicesOn: d.allVoices = true; break;
    case kCodeAllVoicesOff: d.allVoices = false; break;
    case kCodeDrift:
        d.driftDepth = finiteOr(p->driftDepth, 0.0f);
        d.driftSmoothing = finiteOr(p->driftSmoothing, 0.0f);
        break;
    default: break;
    }
    return 0;
}

void CFiltrage::Filtrage()
{
    Impl& d = *impl_;
    if (d.outStorage == nullptr)
        return;
    if (d.users <= 0)
    {
        if (d.needsClear)
        {
            std::fill(d.outStorage, d.outStorage + (d.g + d.n) * kMaxVoices, 0.0f);
            d.needsClear = false;
        }
        return;
    }

    int active[kMaxVoices];
    int count = 0;
    kleo::filtre::LaneBlock& block = *d.lanes;
    unsigned feedbackVectors = 0;
    for (int v = 0; v < d.voiceCount; ++v)
    {
        if (!d.allVoices && d.state[v] != kPlaying)
        {
            if (d.lastState[v] == kPlaying)
                d.clearOutput(v);
            d.lastState[v] = kIdle;
        }
        else if (d.input[v] != nullptr && d.input[v]->samples != nullptr)
        {
            // Generators and drift advance in voice order, so preparation stays sequential.
            if (d.prepareVoice(v, count, block))
                feedbackVectors |= 1u << (count / kleo::filtre::kVecLanes);
            active[count++] = v;
            d.lastState[v] = kPlaying;
        }
    }
    if (count == 0)
        return;

    block.padFrom(count, d.n);
    block.feedbackVectors = feedbackVectors;
    double st[kleo::filtre::kStateCount][kLanes] = {};
    for (int l = 0; l < count; ++l)
        for (int s = 0; s < kleo::filtre::kStateCount; ++s)
            st[s][l] = d.stage[active[l]][s];

    d.kernels.run(block, d.n, count, st, d.laneOut);

    for (int l = 0; l < count; ++l)
    {
        const int v = active[l];
        bool finite = true;
        for (int s = 0; s < kleo::filtre::kStateCount; ++s)
        {
            const double x = st[s][l];
            finite = finite && std::isfinite(x);
            // Decaying states would otherwise sink into denormals on silent input.
            d.stage[v][s] = std::fabs(x) < kStateFlush ? 0.0 : x;
        }
        float* out = d.output[v].samples;
        if (!finite)
        {
            // A non-finite input poisoned the voice: start it again from rest.
            std::fill(std::begin(d.stage[v]), std::end(d.stage[v]), 0.0);
            std::fill(out, out + d.n, 0.0f);
            continue;
        }
        for (long i = 0; i < d.n; ++i)
        {
            const float y = d.laneOut[i * kLanes + l];
            out[i] = std::fabs(y) < kOutputFlush ? 0.0f : y;
        }
    }
}

BufferAudio* CFiltrage::GetAdrOutput(long voice)
{
    if (voice < 0 || voice >= kMaxVoices)
        return nullptr;
    Impl& d = *impl_;
    ++d.users;
    d.on = true;
    d.needsClear = true;
    return &d.output[voice];
}

void CFiltrage::LibereAdrOutput(long voice)
{
    Impl& d = *impl_;
    if (--d.users <= 0)
    {
        d.users = 0;
        d.on = false;
    }
}

void CFiltrage::SetAdrBufferInput(BufferAudio* input, long voice)
{
    if (voice >= 0 && voice < kMaxVoices)
        impl_->input[voice] = input;
}

long CFiltrage::SetAdrBufferModulation(long kind, BufferAudio* source, long voice, long key)
{
    if (voice < 0 || voice >= kMaxVoices)
        return 1;
    Impl& d = *impl_;
    switch (kind)
    {
    case kInputModMix: d.modMix[voice] = source; return 0;
    case kInputEnvelope: d.envelope[voice] = source; return 0;
    case kInputCutOffSlot: return d.cutOffMod[voice].attach(source, key) ? 0 : 1;
    case kInputResonanceSlot: return d.resonanceMod[voice].attach(source, key) ? 0 : 1;
    default: return 1;
    }
}

void CFiltrage::LibereAdrInput(long kind, long voice, long key)
{
    if (voice < 0 || voice >= kMaxVoices)
        return;
    Impl& d = *impl_;
    switch (kind)
    {
    case kInputModMix: d.modMix[voice] = nullptr; return;
    case kInputEnvelope: d.envelope[voice] = nullptr; return;
    case kInputAudio: d.input[voice] = nullptr; return;
    case kInputCutOffSlot: d.cutOffMod[voice].release(key); return;
    case kInputResonanceSlot: d.resonanceMod[voice].release(key); return;
    default: return;
    }
}
