#include "CNoise.h"

#include "ModuleGeometry.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace
{
// Block and history lengths beyond this are not a configuration the engine makes; refusing
// them keeps the buffer arithmetic far from overflow.
constexpr long kMaxLength = 1 << 16;

// Slightly below 4, so the map stays chaotic without ever leaving (0, 1).
constexpr double kLogisticFactor = 4.0 * 0.9999999;
constexpr double kSeed = 0.1;

// DC blocker and level; the coefficients are the single-precision values.
constexpr float kDcKeep = 0.99f;
constexpr float kDcTake = 0.01f;
constexpr float kOutputScale = 0.25f;

constexpr long kDefaultBlock = 44;
constexpr long kDefaultHistory = 12;

long clampLong(long x, long lo, long hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
} // namespace

CNoise::~CNoise()
{
    Fin();
}

long CNoise::Init(ParamNoise* record, long mode, float sampleRate)
{
    Fin();
    kleo::BlockGeometry shape{1, kDefaultBlock, kDefaultHistory};
    if (!kleo::ReadBlockGeometry(record, mode == kInit, {kVoices, 1, kMaxLength}, shape))
        return 1;
    const long n = shape.blockLength;
    const long g = shape.history;

    m_voiceCount = shape.voices;
    m_blockLength = n;
    m_history = g;
    ChgtFreq(sampleRate);

    m_bufferLength = g + kVoices + n;
    m_buffer = new (std::nothrow) float[static_cast<size_t>(m_bufferLength)];
    if (m_buffer == nullptr)
    {
        Fin();
        return 1;
    }
    std::fill(m_buffer, m_buffer + m_bufferLength, 0.0f);

    for (int v = 0; v < kVoices; ++v)
    {
        BufferAudio& out = m_outputs[v];
        out = BufferAudio{};
        out.kind = BufferAudio::kSamples;
        out.history = g;
        out.length = n;
        // Voice v starts v samples before the newest block: it hears the stream v samples late.
        out.samples = m_buffer + g + kVoices - v;
        m_voiceUsers[v] = 0;
        m_voiceValue[v] = 18;
    }
    m_users = 0;
    m_needsClearing = false;
    m_x = kSeed;
    std::fill(std::begin(m_pink), std::end(m_pink), 0.0);
    m_dc = 0.0;
    m_type = kWhite;
    return 0;
}

void CNoise::ChgtFreq(float sampleRate)
{
    // The noise does not depend on the rate; it is kept for the common module interface.
    if (sampleRate > 0.0f)
    {
        m_sampleRate = sampleRate;
        m_samplePeriod = 1.0f / sampleRate;
    }
}

long CNoise::Parametrage(ParamNoise* record, long code)
{
    if (record == nullptr)
        return 0;
    switch (code)
    {
    case kCodeVoiceCount:
        m_voiceCount = clampLong(static_cast<long>(record->voiceCount), 0, kVoices);
        break;
    case kCodeVoiceValue:
    {
        const long v = clampLong(static_cast<long>(record->voice), 0, std::max(m_voiceCount - 1, 0L));
        m_voiceValue[v] = record->voiceValue;
        break;
    }
    case kCodeNoiseType:
        m_type = record->noiseType;
        break;
    default:
        break;
    }
    return 0;
}

void CNoise::Render(float* out, long count)
{
    for (long i = 0; i < count; ++i)
    {
        m_x = kLogisticFactor * m_x * (1.0 - m_x);
        const double w = 2.0 * m_x - 1.0;
        float value;
        if (m_type == kWhite)
        {
            m_dc = kDcKeep * m_dc + kDcTake * w;
            value = static_cast<float>((w - m_dc) * kOutputScale);
        }
        else
        {
            // Seven one-pole sections whose sum falls 3 dB per octave. The first section's
            // weight is deliberately small: it thins the lowest octaves, which the DC blocker
            // below removes anyway.
            double* b = m_pink;
            b[0] = 0.99886 * b[0] + 0.00555179 * w;
            b[1] = 0.99332 * b[1] + 0.0750759 * w;
            b[2] = 0.969 * b[2] + 0.153852 * w;
            b[3] = 0.8665 * b[3] + 0.3104856 * w;
            b[4] = 0.55 * b[4] + 0.5329522 * w;
            b[5] = -0.7616 * b[5] - 0.016898 * w;
            const float p = static_cast<float>((b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w) *
                                               kOutputScale);
            b[6] = 0.115926 * w;
            m_dc = kDcKeep * m_dc + kDcTake * p;
            value = static_cast<float>((p - m_dc) * kOutputScale);
        }
        out[i] = value;
    }
}

void CNoise::GestionNoise()
{
    if (m_buffer == nullptr)
        return;
    if (m_users <= 0)
    {
        if (m_needsClearing)
        {
            std::fill(m_buffer, m_buffer + m_bufferLength, 0.0f);
            m_needsClearing = false;
        }
        return;
    }
    // Keep the last G + 32 samples: they are the history of voice 0 and the lag of the others.
    const long keep = m_history + kVoices;
    std::copy(m_buffer + m_blockLength, m_buffer + m_blockLength + keep, m_buffer);
    Render(m_buffer + keep, m_blockLength);
}

BufferAudio* CNoise::GetAdrOutput(long voice)
{
    if (m_buffer == nullptr)
        return nullptr;
    const long v = clampLong(voice, 0, kVoices - 1);
    ++m_voiceUsers[v];
    ++m_users;
    return &m_outputs[v];
}

void CNoise::LibereAdrOutput(long voice)
{
    const long v = clampLong(voice, 0, kVoices - 1);
    if (m_voiceUsers[v] <= 0)
        return;
    --m_voiceUsers[v];
    if (--m_users <= 0)
    {
        m_users = 0;
        m_needsClearing = true;
    }
}

void CNoise::Fin()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_bufferLength = 0;
    for (auto& out : m_outputs)
        out = BufferAudio{};
    std::fill(std::begin(m_voiceUsers), std::end(m_voiceUsers), 0L);
    m_users = 0;
    m_needsClearing = false;
}
