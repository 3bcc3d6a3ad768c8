#include "CSuperMixe.h"

#include "ModuleGeometry.h"
#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
// Block lengths outside this range are not a configuration the engine makes; refusing them
// keeps every "second sample" read and history move inside the buffers.
constexpr long kMaxBlock = 1 << 16;
// A voice's block tells whether it still sounds by its second sample (GestionSuperMixe), so a
// block holds two at least; the amplifier and the noise, which read no such sample, take one.
constexpr long kMinBlock = 2;

// A ramp closer than this to its target jumps onto it.
constexpr float kRampSnap = 1e-4f;
// Levels in force below this are flushed so a ramp down never runs into denormals.
constexpr float kLevelFloor = 1e-12f;
// Sum of the modulation slots is held here; the gain is 10^(2s), so +/-44 dB at most.
constexpr float kModulationLimit = 1.1f;
constexpr float kOverloadThreshold = 0.9f;
constexpr float kExternalClamp = 4.0f;

// Initial and after-rate-change time constants of the level ramp (ms).
constexpr float kRampInitMs = 2.0f;
constexpr float kRampRateChangeMs = 5.0f;

long clampIndex(long x, long hi)
{
    return x < 0 ? 0 : (x > hi ? hi : x);
}
} // namespace

CSuperMixe::CSuperMixe() = default;

CSuperMixe::~CSuperMixe()
{
    Fin();
}

float CSuperMixe::RampCoefficient(float sampleRate, float milliseconds)
{
    return static_cast<float>(kleo::OnePoleCoefficient(milliseconds * sampleRate / 1000.0));
}

long CSuperMixe::Init(ParamSuperMixe* record, long mode, float sampleRate)
{
    Fin();
    kleo::BlockGeometry shape{kVoices, 44, 9};
    if (!kleo::ReadBlockGeometry(record, mode == kInit, {kVoices, kMinBlock, kMaxBlock}, shape) ||
        !(sampleRate > 0.0f))
        return 1;
    const long n = shape.blockLength;
    const long g = shape.history;

    m_voiceCount = shape.voices;
    m_blockLength = n;
    m_history = g;
    m_sampleRate = sampleRate;
    m_rampCoefficient = RampCoefficient(sampleRate, kRampInitMs);
    m_allVoices = false;
    m_overload = 0;

    const long span = g + n;
    m_storage = new (std::nothrow) float[static_cast<size_t>(kChannels * kVoices * span)];
    if (m_storage == nullptr)
    {
        Fin();
        return 1;
    }
    std::fill(m_storage, m_storage + kChannels * kVoices * span, 0.0f);

    for (int c = 0; c < kChannels; ++c)
    {
        Channel& ch = m_channels[c];
        ch.users = 0;
        ch.needsClearing = false;
        ch.addToPrevious = false;
        ch.waveShaperOn = false;
        if (ch.shaper.Init(sampleRate) != 0)
        {
            Fin();
            return 1;
        }
        for (int v = 0; v < kVoices; ++v)
        {
            Voice& vo = ch.voices[v];
            vo = Voice{};
            BufferAudio& out = vo.output;
            out.constant = 1;
            out.controller = 0;
            out.samples = m_storage + (c * kVoices + v) * span + g;
            out.history = g;
            out.length = n;
            out.elements = nullptr;
            out.kind = BufferAudio::kSamples;
        }
    }
    m_initialised = true;
    return 0;
}

void CSuperMixe::Fin()
{
    m_initialised = false;
    for (Channel& ch : m_channels)
    {
        ch.shaper.Fin();
        ch.users = 0;
        ch.needsClearing = false;
        for (Voice& vo : ch.voices)
        {
            vo.input = nullptr;
            vo.modulation.clear();
            vo.output.samples = nullptr;
        }
    }
    delete[] m_storage;
    m_storage = nullptr;
}

void CSuperMixe::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    m_sampleRate = sampleRate;
    m_rampCoefficient = RampCoefficient(sampleRate, kRampRateChangeMs);
    for (Channel& ch : m_channels)
        ch.shaper.ChgtFreq(sampleRate);
}

long CSuperMixe::Parametrage(ParamSuperMixe* record, long code)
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
        const long v = clampIndex(static_cast<long>(record->voice), kVoices - 1);
        for (Channel& ch : m_channels)
        {
            Voice& vo = ch.voices[v];
            if (vo.state == kPlaying && record->voiceState == kIdle)
                ClearOutput(vo.output);
            vo.state = record->voiceState;
        }
        break;
    }
    case kLevel:
    {
        // A NaN level would stay in the level in force for good.
        if (!std::isfinite(record->level))
            break;
        const long c = clampIndex(static_cast<long>(record->channel), kChannels - 1);
        const long v = clampIndex(static_cast<long>(record->voice), kVoices - 1);
        m_channels[c].voices[v].level = record->level;
        break;
    }
    case kAddToPrevious:
    {
        const long c = clampIndex(static_cast<long>(record->channel), kChannels - 1);
        if (c > 0)
            m_channels[c].addToPrevious = record->addToPrevious != 0;
        break;
    }
    case kWaveShaper:
    {
        const long c = clampIndex(static_cast<long>(record->channel), kChannels - 1);
        m_channels[c].waveShaperOn = record->waveShaper != 0;
        break;
    }
    case kAllVoicesOn:
        m_allVoices = true;
        break;
    case kAllVoicesOff:
        m_allVoices = false;
        break;
    default:
        break;
    }
    return 0;
}

BufferAudio* CSuperMixe::GetAdrOutput(long channel, long voice)
{
    if (!m_initialised)
        return nullptr;
    Channel& ch = m_channels[clampIndex(channel, kChannels - 1)];
    ++ch.users;
    ch.needsClearing = true;
    return &ch.voices[clampIndex(voice, kVoices - 1)].output;
}

void CSuperMixe::LibereAdrOutput(long channel, long voice)
{
    Channel& ch = m_channels[clampIndex(channel, kChannels - 1)];
    if (ch.users > 0)
        --ch.users;
}

long CSuperMixe::SetAdrBufferInput(long channel, BufferAudio* input, long voice)
{
    m_channels[clampIndex(channel, kChannels - 1)].voices[clampIndex(voice, kVoices - 1)].input =
        input;
    return 0;
}

void CSuperMixe::LibereAdrInput(long channel, long voice)
{
    m_channels[clampIndex(channel, kChannels - 1)].voices[clampIndex(voice, kVoices - 1)].input =
        nullptr;
}

long CSuperMixe::SetAdrBufferModulation(long channel, BufferAudio* modulation, long voice,
                                        long key)
{
    if (modulation == nullptr)
        return 1;
    Voice& vo = m_channels[clampIndex(channel, kChannels - 1)].voices[clampIndex(voice, kVoices - 1)];
    return vo.modulation.attach(modulation, key) ? 0 : 1;
}

void CSuperMixe::LibereAdrMod(long channel, long voice, long key)
{
    Voice& vo = m_channels[clampIndex(channel, kChannels - 1)].voices[clampIndex(voice, kVoices - 1)];
    vo.modulation.release(key);
}

long CSuperMixe::GetPick()
{
    const long r = m_overload;
    m_overload = 0;
    return r;
}

float CSuperMixe::GetLevelInForce(long channel, long voice) const
{
    return m_channels[clampIndex(channel, kChannels - 1)]
        .voices[clampIndex(voice, kVoices - 1)]
        .levelInForce;
}

bool CSuperMixe::IsActive(int channel) const
{
    if (m_channels[channel].users > 0)
        return true;
    for (int d = channel; d > 0 && m_channels[d].addToPrevious; --d)
    {
        if (m_channels[d - 1].users > 0)
            return true;
    }
    return false;
}

int CSuperMixe::ChainHead(int channel) const
{
    int d = channel;
    while (d > 0 && m_channels[d].addToPrevious)
        --d;
    return d;
}

void CSuperMixe::ClearOutput(BufferAudio& out)
{
    if (out.samples != nullptr)
        std::fill(out.samples - m_history, out.samples + m_blockLength, 0.0f);
}

float CSuperMixe::GestionModulation(const Voice& v) const
{
    bool attached = false;
    float s = 0.0f;
    for (const BufferAudio* m : v.modulation.source)
    {
        if (m != nullptr)
        {
            attached = true;
            s += m->samples[0];
        }
    }
    if (!attached)
        return 1.0f;
    if (std::isnan(s))
        s = 0.0f;
    s = std::clamp(s, -kModulationLimit, kModulationLimit);
    return std::pow(10.0f, 2.0f * s);
}

inline float CSuperMixe::LevelTarget(const Voice& v, float gain) const
{
    return std::max(0.0f, v.level * gain);
}

inline bool CSuperMixe::Glides(const Voice& v, float target) const
{
    return std::fabs(v.levelInForce - target) > kRampSnap;
}

// Writes level-scaled input into the output. Away from its target the level in force glides
// there sample by sample (one-pole, coefficient k); once close it jumps, so a settled level
// costs one multiply per sample.
void CSuperMixe::TraitEntree(Voice& v, float gain)
{
    const float target = LevelTarget(v, gain);
    if (Glides(v, target))
    {
        Voice* one[1] = {&v};
        GlideLanes<1>(one, &target);
    }
    else
        Scale(v, target);
}

inline void CSuperMixe::Scale(Voice& v, float target)
{
    const float* __restrict in = v.input->samples;
    float* __restrict out = v.output.samples;
    const long n = m_blockLength;
    for (long i = 0; i < n; ++i)
        out[i] = in[i] * target;
    v.levelInForce = target;
}

// Each lane runs exactly the one-voice glide; the lanes only interleave independent chains.
template <int L>
void CSuperMixe::GlideLanes(Voice* const* voices, const float* targets)
{
    const long n = m_blockLength;
    const float k = m_rampCoefficient;
    const float* in[L];
    float* out[L];
    float level[L], target[L];
    for (int l = 0; l < L; ++l)
    {
        in[l] = voices[l]->input->samples;
        out[l] = voices[l]->output.samples;
        level[l] = voices[l]->levelInForce;
        target[l] = targets[l];
    }
    for (long i = 0; i < n; ++i)
    {
        for (int l = 0; l < L; ++l)
        {
            level[l] += k * (target[l] - level[l]);
            out[l][i] = level[l] * in[l][i];
        }
    }
    for (int l = 0; l < L; ++l)
        voices[l]->levelInForce = level[l] < kLevelFloor ? 0.0f : level[l];
}

void CSuperMixe::GlideVoices(Voice* const* voices, const float* targets, int count)
{
    switch (count)
    {
    case 1: GlideLanes<1>(voices, targets); break;
    case 2: GlideLanes<2>(voices, targets); break;
    case 3: GlideLanes<3>(voices, targets); break;
    case 4: GlideLanes<4>(voices, targets); break;
    case 5: GlideLanes<5>(voices, targets); break;
    case 6: GlideLanes<6>(voices, targets); break;
    case 7: GlideLanes<7>(voices, targets); break;
    case kLanes: GlideLanes<kLanes>(voices, targets); break;
    default: break;
    }
}

// The external input comes from the host at any level: it is watched for overload and held
// to +/-4 so a hot input cannot blow up the filter behind it.
void CSuperMixe::TraitEntreePick(Voice& v, float gain)
{
    TraitEntree(v, gain);
    float* out = v.output.samples;
    bool over = false;
    for (long i = 0; i < m_blockLength; ++i)
    {
        const float o = out[i];
        over |= o > kOverloadThreshold;
        out[i] = std::clamp(o, -kExternalClamp, kExternalClamp);
    }
    if (over)
        m_overload = 1;
}

// The shaper and the chain sum, once the voice's scaled input is in its output.
inline void CSuperMixe::FinishVoice(int channel, long voice, int head, bool sumLive)
{
    Channel& ch = m_channels[channel];
    BufferAudio& out = ch.voices[voice].output;
    const BufferAudio* in = ch.voices[voice].input;
    const long n = m_blockLength;
    if (ch.waveShaperOn && in->constant == 0)
        ch.shaper.Traitement(out.samples, n, voice);
    if (head != channel && sumLive)
    {
        BufferAudio& sum = m_channels[head].voices[voice].output;
        float* __restrict s = sum.samples;
        const float* __restrict o = out.samples;
        for (long i = 0; i < n; ++i)
            s[i] += o[i];
        if (sum.constant == 1)
            sum.constant = in->constant;
    }
}

void CSuperMixe::GestionSuperMixe()
{
    if (!m_initialised)
        return;
    const long n = m_blockLength;
    const long g = m_history;

    bool active[kChannels];
    for (int c = 0; c < kChannels; ++c)
        active[c] = IsActive(c);

    for (int c = 0; c < kChannels; ++c)
    {
        Channel& ch = m_channels[c];
        if (!active[c])
        {
            if (ch.needsClearing)
            {
                for (int v = 0; v < kVoices; ++v)
                {
                    ClearOutput(ch.voices[v].output);
                    ch.voices[v].levelInForce = ch.voices[v].level;
                    ch.shaper.ReInit(v);
                }
                ch.needsClearing = false;
            }
            continue;
        }

        // The running sum of a chain lives in its head's output. A head that renders nothing
        // this block has no reader, so later channels do not pile their output into it.
        const int head = ChainHead(c);
        const bool isHead = head == c;
        const bool sumLive = active[head];

        // Voices are independent of each other (each has its own buffers and shaper history),
        // so gliding ones are gathered into groups rendered side by side.
        Voice* gliding[kLanes];
        long glideVoice[kLanes];
        float glideTarget[kLanes];
        int glided = 0;
        auto flushGlides = [&] {
            GlideVoices(gliding, glideTarget, glided);
            for (int l = 0; l < glided; ++l)
                FinishVoice(c, glideVoice[l], head, sumLive);
            glided = 0;
        };

        for (long v = 0; v < m_voiceCount; ++v)
        {
            Voice& vo = ch.voices[v];
            BufferAudio& out = vo.output;
            if (!m_allVoices && vo.state != kPlaying)
            {
                if (out.samples[1] != 0.0f)
                {
                    ClearOutput(out);
                    if (ch.waveShaperOn)
                        ch.shaper.ReInit(v);
                    vo.levelInForce = vo.level;
                }
                continue;
            }

            std::memmove(out.samples - g, out.samples + n - g, static_cast<size_t>(g) * sizeof(float));

            const BufferAudio* in = vo.input;
            if (in != nullptr && in->samples != nullptr && vo.level != 0.0f)
            {
                out.constant = in->constant;
                const float gain = GestionModulation(vo);
                if (c == kExternalChannel)
                    TraitEntreePick(vo, gain);
                else
                {
                    const float target = LevelTarget(vo, gain);
                    if (Glides(vo, target))
                    {
                        // Finished when its group of gliding voices is rendered.
                        gliding[glided] = &vo;
                        glideVoice[glided] = v;
                        glideTarget[glided] = target;
                        if (++glided == kLanes)
                            flushGlides();
                        continue;
                    }
                    Scale(vo, target);
                }
                FinishVoice(c, v, head, sumLive);
            }
            else
            {
                std::fill(out.samples, out.samples + n, 0.0f);
                if (isHead)
                    out.constant = 1;
            }
        }
        if (glided > 0)
            flushGlides();
    }
}
