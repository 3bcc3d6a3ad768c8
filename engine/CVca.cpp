#include "CVca.h"

#include "ModuleGeometry.h"
#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr long kMaxBlock = 1 << 16;

constexpr double kModulationMs = 5.0;
constexpr float kModulationLimit = 1.1f;
// Amplitude modulation law: a = (sqrt(20) - 20^-3) * m + 20^-3, so m = 1 lifts the
// gain factor (1 + a) to about 1 + sqrt(20).
const float kModulationSlope = std::sqrt(20.0f) - 1.0f / 8000.0f;
constexpr float kModulationBase = 1.0f / 8000.0f;
constexpr float kMasterFloor = 1e-8f;
constexpr float kModulationFloor = 1e-11f;
// Per-voice filter states are flushed below this once per block: far above the denormal
// range, far below anything audible.
constexpr float kStateFloor = 1e-20f;
// The soft clip drives the shaper at a quarter of the level and scales back up by four,
// so the curve bends only well above full scale.
constexpr float kSoftClipDrive = 0.25f;
constexpr float kSoftClipMakeUp = 4.0f;

long clampIndex(long x, long hi)
{
    return x < 0 ? 0 : (x > hi ? hi : x);
}

inline float flushState(float s)
{
    // NaN fails the comparison too, so a poisoned state restarts from rest.
    return std::fabs(s) >= kStateFloor && std::fabs(s) < INFINITY ? s : 0.0f;
}

inline float clampUnit(float e)
{
    return e > 0.0f ? (e < 1.0f ? e : 1.0f) : 0.0f;  // NaN gives 0
}
} // namespace

CVca::CVca() = default;

CVca::~CVca()
{
    Fin();
}

// Every rate-dependent coefficient is derived here, at Init and at every rate change, so the
// DC tracker (about 15 Hz) and the low-passed copy (about 127 Hz) keep their corners.
void CVca::SetRateCoefficients()
{
    const double samplesPerMs = m_sampleRate / 1000.0;
    m_modCoefficient = static_cast<float>(kleo::OnePoleCoefficient(kModulationMs * samplesPerMs));
    m_modBlockCoefficient = static_cast<float>(
        kleo::OnePoleCoefficient(kModulationMs * samplesPerMs, static_cast<double>(m_blockLength)));
    m_dcA = static_cast<float>(std::pow(10.0, -40.0 / m_sampleRate));
    m_dcB = 1.0f - m_dcA;
    // Bilinear one-pole with tan(pi fc / fs) = 400 / fs, i.e. fc close to 400/pi Hz.
    const double k1 = 1.0 - m_sampleRate / 400.0;
    m_lowK1 = static_cast<float>(k1);
    m_lowK2 = static_cast<float>(1.0 / (2.0 - k1));
}

long CVca::Init(ParamVca* record, long mode, float sampleRate)
{
    Fin();
    kleo::BlockGeometry shape{kVoices, 44, 9};
    if (!kleo::ReadBlockGeometry(record, mode == kInit, {kVoices, 1, kMaxBlock}, shape) ||
        !(sampleRate > 0.0f))
        return 1;
    const long n = shape.blockLength;
    const long g = shape.history;

    m_voiceCount = shape.voices;
    m_blockLength = n;
    m_history = g;
    m_sampleRate = sampleRate;
    SetRateCoefficients();
    m_masterTarget = 1.0f;
    m_masterGain = 1.0f;
    m_valueA = 0.0f;
    m_softClip = false;
    m_users = 0;
    m_inputs = 0;
    m_needsClearing = false;

    const long span = g + n;
    const size_t total = static_cast<size_t>(2 * kVoices * span + kLanes * n);
    m_storage = new (std::nothrow) float[total];
    if (m_storage == nullptr || m_shaper.Init(sampleRate) != 0)
    {
        Fin();
        return 1;
    }
    std::fill(m_storage, m_storage + total, 0.0f);
    for (int v = 0; v < kVoices; ++v)
    {
        Voice& vo = m_voices[v];
        vo = Voice{};
        BufferAudio* outs[2] = {&vo.output, &vo.outputLowPassed};
        for (int k = 0; k < 2; ++k)
        {
            BufferAudio& b = *outs[k];
            b.constant = 0;
            b.controller = 0;
            b.samples = m_storage + (2 * v + k) * span + g;
            b.history = g;
            b.length = n;
            b.elements = nullptr;
            b.kind = BufferAudio::kSamples;
        }
    }
    m_gain = m_storage + 2 * kVoices * span;
    m_initialised = true;
    return 0;
}

void CVca::Fin()
{
    m_initialised = false;
    m_shaper.Fin();
    for (Voice& vo : m_voices)
    {
        vo.input = nullptr;
        vo.envelope = nullptr;
        vo.modulation.clear();
        vo.output.samples = nullptr;
        vo.outputLowPassed.samples = nullptr;
    }
    delete[] m_storage;
    m_storage = nullptr;
    m_gain = nullptr;
    m_users = 0;
    m_inputs = 0;
}

void CVca::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_sampleRate = sampleRate;
    SetRateCoefficients();
    m_shaper.ChgtFreq(sampleRate);
}

long CVca::Parametrage(ParamVca* record, long code)
{
    if (record == nullptr)
        return 0;
    switch (code)
    {
    case kVoiceCount:
        m_voiceCount = clampIndex(static_cast<long>(record->voiceCount), kVoices);
        break;
    case kVoiceState:
    {
        Voice& vo = m_voices[clampIndex(static_cast<long>(record->voice), kVoices - 1)];
        if (vo.state == kPlaying && record->voiceState == kIdle)
        {
            ClearBuffer(vo.output);
            ClearBuffer(vo.outputLowPassed);
        }
        vo.state = record->voiceState;
        break;
    }
    case kMasterLevel:
        // A NaN target would stick in the master gain.
        if (std::isfinite(record->level))
        {
            m_masterTarget = 0.5f * record->level;
            // The block-by-block approach keeps a level change from clicking in a voice that
            // sounds. With none sounding there is nothing to click, and approached, the new
            // level would reach a note played at once only some 20 ms late: a new instance
            // (gain 1) given a sound of level 0.1 played that sound's first note up to 17 dB
            // too loud.
            if (std::none_of(std::begin(m_voices), std::end(m_voices),
                             [](const Voice& vo) { return vo.state == kPlaying; }))
                m_masterGain = m_masterTarget < kMasterFloor ? 0.0f : m_masterTarget;
        }
        break;
    case kValuePair:
    {
        Voice& vo = m_voices[clampIndex(static_cast<long>(record->voice), kVoices - 1)];
        vo.amount = record->amount;
        vo.amount2 = record->amount2;
        break;
    }
    case kValue:
        m_valueA = record->valueA;
        break;
    case kSoftClip:
        m_softClip = record->softClip != 0;
        break;
    default:  // kAllVoicesOn and kAllVoicesOff (operating variants) do not concern the amplifier
        break;
    }
    return 0;
}

BufferAudio* CVca::GetAdrOutput(long kind, long voice)
{
    if (!m_initialised || (kind != kOutputVoice && kind != kOutputLowPassed))
        return nullptr;
    Voice& vo = m_voices[clampIndex(voice, kVoices - 1)];
    ++m_users;
    m_needsClearing = true;
    return kind == kOutputVoice ? &vo.output : &vo.outputLowPassed;
}

void CVca::LibereAdrOutput(long kind, long voice)
{
    if ((kind == kOutputVoice || kind == kOutputLowPassed) && m_users > 0)
        --m_users;
}

long CVca::SetAdrBufferInput(long kind, BufferAudio* input, long voice)
{
    ++m_inputs;
    if (kind == kInputAudio)
        m_voices[clampIndex(voice, kVoices - 1)].input = input;
    return 0;
}

void CVca::LibereAdrInput(long kind, long voice)
{
    if (m_inputs > 0)
        --m_inputs;
    if (kind == kInputAudio)
        m_voices[clampIndex(voice, kVoices - 1)].input = nullptr;
}

long CVca::SetAdrModulation(long kind, BufferAudio* modulation, long voice, long key)
{
    Voice& vo = m_voices[clampIndex(voice, kVoices - 1)];
    if (kind == kModulationEnvelope)
    {
        vo.envelope = modulation;
        return 0;
    }
    if (kind != kModulationAmplitude || modulation == nullptr)
        return 1;
    return vo.modulation.attach(modulation, key) ? 0 : 1;
}

void CVca::LibereAdrModulation(long kind, long voice, long key)
{
    Voice& vo = m_voices[clampIndex(voice, kVoices - 1)];
    if (kind == kModulationEnvelope)
    {
        vo.envelope = nullptr;
        return;
    }
    if (kind != kModulationAmplitude)
        return;
    vo.modulation.release(key);
}

float CVca::GetDcState(long voice) const
{
    return m_voices[clampIndex(voice, kVoices - 1)].dc;
}

void CVca::ClearBuffer(BufferAudio& b)
{
    if (b.samples != nullptr)
        std::fill(b.samples - b.history, b.samples + b.length, 0.0f);
}

void CVca::ClearVoice(Voice& v, long voice)
{
    ClearBuffer(v.output);
    ClearBuffer(v.outputLowPassed);
    m_shaper.ReInit(voice);
    v.dc = 0.0f;
    v.previous = 0.0f;
    v.lowPassed = 0.0f;
}

// Fills the gain buffer: envelope (clamped to 0..1) times 1 + q, q gliding per sample towards
// the modulation target. Without modulation the target is 1, so the gain settles at twice
// the envelope; the master gain of half the level brings it back to envelope x level.
void CVca::TraitBufferModulation(Voice& v, float* __restrict gain)
{
    const long n = m_blockLength;
    const BufferAudio* env = v.envelope;
    if (env == nullptr || env->samples == nullptr)
        std::fill(gain, gain + n, 1.0f);
    else if (env->constant != 0)  // a control-rate envelope carries its value in sample 0
        std::fill(gain, gain + n, clampUnit(env->samples[0]));
    else
        for (long i = 0; i < n; ++i)
            gain[i] = clampUnit(env->samples[i]);

    float m = 0.0f;
    for (const BufferAudio* s : v.modulation.source)
    {
        if (s != nullptr)
            m += s->samples[0];
    }
    if (std::isnan(m))
        m = 0.0f;

    const float k = m_modCoefficient;
    float q = v.modulationGain;
    float target = 1.0f;
    if (m != 0.0f)
    {
        m = std::clamp(m, -kModulationLimit, kModulationLimit);
        target = kModulationSlope * m + kModulationBase;
    }
    if (target == 0.0f)
    {
        for (long i = 0; i < n; ++i)
        {
            q -= k * q;
            if (q < kModulationFloor)
                q = 0.0f;
            gain[i] *= q;
        }
    }
    else if (q + k * (target - q) == q)
    {
        // Settled: the glide no longer moves q in single precision, so every sample of the
        // block would see the same factor.
        const float f = 1.0f + q;
        for (long i = 0; i < n; ++i)
        {
            const float g = gain[i] * f;
            gain[i] = g < 0.0f ? 0.0f : g;
        }
    }
    else
    {
        for (long i = 0; i < n; ++i)
        {
            q += k * (target - q);
            const float g = gain[i] * (1.0f + q);
            gain[i] = g < 0.0f ? 0.0f : g;
        }
    }
    v.modulationGain = q;
}

void CVca::RenderVoices(const long* voices, int count)
{
    switch (count)
    {
    case 1: RenderLanes<1>(voices); break;
    case 2: RenderLanes<2>(voices); break;
    case 3: RenderLanes<3>(voices); break;
    default: RenderLanes<kLanes>(voices); break;
    }
}

// Each lane runs exactly the one-voice recursion: DC tracker, gain, low-passed copy.
template <int L>
void CVca::RenderLanes(const long* voices)
{
    const long n = m_blockLength;
    const long g = m_history;
    Voice* vo[L];
    const float* x[L];
    const float* gain[L];
    float* out[L];
    float* low[L];
    float dc[L], prev[L], lp[L];
    for (int l = 0; l < L; ++l)
    {
        Voice& v = m_voices[voices[l]];
        vo[l] = &v;
        float* gl = m_gain + l * n;
        TraitBufferModulation(v, gl);
        std::memmove(v.output.samples - g, v.output.samples + n - g, static_cast<size_t>(g) * sizeof(float));
        std::memmove(v.outputLowPassed.samples - g, v.outputLowPassed.samples + n - g,
                     static_cast<size_t>(g) * sizeof(float));
        x[l] = v.input->samples;
        gain[l] = gl;
        out[l] = v.output.samples;
        low[l] = v.outputLowPassed.samples;
        dc[l] = v.dc;
        prev[l] = v.previous;
        lp[l] = v.lowPassed;
    }

    const float a = m_dcA;
    const float b = m_dcB;
    const float k1 = m_lowK1;
    const float k2 = m_lowK2;
    if (!m_softClip)
    {
        const float master = m_masterGain;
        for (long i = 0; i < n; ++i)
        {
            for (int l = 0; l < L; ++l)
            {
                const float xi = x[l][i];
                dc[l] = a * dc[l] + b * xi;
                const float s = (xi - dc[l]) * gain[l][i] * master;
                lp[l] = (prev[l] + s - k1 * lp[l]) * k2;
                prev[l] = s;
                out[l][i] = s;
                low[l][i] = lp[l];
            }
        }
    }
    else
    {
        const float master = m_masterGain * kSoftClipDrive;
        for (long i = 0; i < n; ++i)
        {
            for (int l = 0; l < L; ++l)
            {
                const float xi = x[l][i];
                dc[l] = a * dc[l] + b * xi;
                out[l][i] = (xi - dc[l]) * gain[l][i] * master;
            }
        }
        for (int l = 0; l < L; ++l)
            m_shaper.Traitement(out[l], n, voices[l]);
        for (long i = 0; i < n; ++i)
        {
            for (int l = 0; l < L; ++l)
            {
                const float s = out[l][i] * kSoftClipMakeUp;
                lp[l] = (prev[l] + s - k1 * lp[l]) * k2;
                prev[l] = s;
                out[l][i] = s;
                low[l][i] = lp[l];
            }
        }
    }

    for (int l = 0; l < L; ++l)
    {
        vo[l]->dc = flushState(dc[l]);
        vo[l]->previous = flushState(prev[l]);
        vo[l]->lowPassed = flushState(lp[l]);
    }
}

void CVca::GestionVca()
{
    if (!m_initialised)
        return;
    if (!IsOn())
    {
        if (m_needsClearing)
        {
            for (long v = 0; v < kVoices; ++v)
                ClearVoice(m_voices[v], v);
            m_needsClearing = false;
        }
        return;
    }
    m_needsClearing = true;

    m_masterGain += m_modBlockCoefficient * (m_masterTarget - m_masterGain);
    if (m_masterGain < kMasterFloor)
        m_masterGain = 0.0f;

    // Voices are independent of each other (each has its own states, buffers and shaper
    // history), so playing ones are gathered into groups rendered side by side.
    long group[kLanes];
    int grouped = 0;
    for (long v = 0; v < m_voiceCount; ++v)
    {
        Voice& vo = m_voices[v];
        if (vo.state == kPlaying)
        {
            if (vo.input == nullptr || vo.input->samples == nullptr)
            {
                // Without input the voice is silent; the low-passed copy is cleared as well,
                // left alone it would repeat its last block.
                TraitBufferModulation(vo, m_gain);
                const long n = m_blockLength;
                const long g = m_history;
                std::memmove(vo.output.samples - g, vo.output.samples + n - g, static_cast<size_t>(g) * sizeof(float));
                std::memmove(vo.outputLowPassed.samples - g, vo.outputLowPassed.samples + n - g,
                             static_cast<size_t>(g) * sizeof(float));
                std::fill(vo.output.samples, vo.output.samples + n, 0.0f);
                std::fill(vo.outputLowPassed.samples, vo.outputLowPassed.samples + n, 0.0f);
                vo.dc = 0.0f;
                vo.previous = 0.0f;
                vo.lowPassed = 0.0f;
                continue;
            }
            group[grouped++] = v;
            if (grouped == kLanes)
            {
                RenderVoices(group, grouped);
                grouped = 0;
            }
        }
        else if (vo.dc != 0.0f)
            ClearVoice(vo, v);
    }
    if (grouped > 0)
        RenderVoices(group, grouped);
}
