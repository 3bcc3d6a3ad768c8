#include "CNoise.h"

#include "ModuleGeometry.h"

#include <algorithm>
#include <cmath>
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
// The rate the generator was drawn at, and its pink filter's low sections there: pole and weight
// of each (a sum falling 3 dB per octave).
constexpr double kDesignRate = 44100.0;
constexpr double kPinkPoles[5] = {0.99886, 0.99332, 0.969, 0.8665, 0.55};
constexpr double kPinkWeights[5] = {0.00555179, 0.0750759, 0.153852, 0.3104856, 0.5329522};
// The top of the band a stream keeps at any rate above 44.1 kHz (that rate's own limit).
constexpr double kBandTopHz = 20000.0;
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
    ChgtFreq(static_cast<float>(kDesignRate));
    ChgtFreq(sampleRate);

    m_bufferLength = g + kMaxLag + n;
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
        m_voiceUsers[v] = 0;
        m_voiceValue[v] = 18;
    }
    PlaceVoices();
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
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    m_sampleRate = sampleRate;
    m_samplePeriod = 1.0f / sampleRate;
    // The generator was drawn at 44.1 kHz. At another rate a sample stands for a different
    // share of a second: the same level per sample would spread the same power over a wider
    // band (3.4 dB less below 20 kHz at 96 kHz), and a one-pole section's corner would move
    // with the rate. At 44.1 kHz every value below is the one drawn there.
    const double r = kDesignRate / static_cast<double>(sampleRate);
    m_density = r == 1.0 ? 1.0 : std::sqrt(1.0 / r);
    for (int i = 0; i < 5; ++i)
    {
        const double pole = r == 1.0 ? kPinkPoles[i] : std::pow(kPinkPoles[i], r);
        m_pinkPole[i] = pole;
        m_pinkWeight[i] = r == 1.0 ? kPinkWeights[i] : kPinkWeights[i] * (1.0 - pole) / (1.0 - kPinkPoles[i]);
    }
    m_dcKeep = r == 1.0 ? static_cast<double>(kDcKeep) : std::pow(static_cast<double>(kDcKeep), r);
    m_dcTake = r == 1.0 ? static_cast<double>(kDcTake) : 1.0 - m_dcKeep;
    m_bandLimited = sampleRate > 1.1 * kDesignRate;
    if (m_bandLimited)
    {
        // Butterworth: the two sections' Q of a fourth-order response.
        const double qs[2] = {0.54119610, 1.30656296};
        const double w = 2.0 * 3.14159265358979323846 * kBandTopHz / static_cast<double>(sampleRate);
        for (int k = 0; k < 2; ++k)
        {
            const double alpha = std::sin(w) / (2.0 * qs[k]);
            const double c = std::cos(w);
            const double a0 = 1.0 + alpha;
            Section& s = m_band[k];
            s.b0 = (1.0 - c) / 2.0 / a0;
            s.b1 = (1.0 - c) / a0;
            s.b2 = s.b0;
            s.a1 = -2.0 * c / a0;
            s.a2 = (1.0 - alpha) / a0;
            s.z1 = s.z2 = 0.0;
        }
    }
    PlaceVoices();
}

void CNoise::PlaceVoices()
{
    if (m_buffer == nullptr)
        return;
    // Voice v starts v samples of 44.1 kHz before the newest block: it hears the stream that
    // much later, and lowpassed noise from two voices is as alike at every rate.
    const double perVoice = static_cast<double>(m_sampleRate) / kDesignRate;
    for (int v = 0; v < kVoices; ++v)
    {
        const long lag = std::min(kMaxLag, static_cast<long>(std::lround(v * perVoice)));
        m_outputs[v].samples = m_buffer + m_history + kMaxLag - lag;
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
        const double w = (2.0 * m_x - 1.0) * m_density;
        float value;
        if (m_type == kWhite)
        {
            m_dc = m_dcKeep * m_dc + m_dcTake * w;
            value = static_cast<float>((w - m_dc) * kOutputScale);
        }
        else
        {
            // Seven one-pole sections whose sum falls 3 dB per octave. The first section's
            // weight is deliberately small: it thins the lowest octaves, which the DC blocker
            // below removes anyway. The last two and the direct term shape the top octave.
            double* b = m_pink;
            for (int k = 0; k < 5; ++k)
                b[k] = m_pinkPole[k] * b[k] + m_pinkWeight[k] * w;
            b[5] = -0.7616 * b[5] - 0.016898 * w;
            const float p = static_cast<float>((b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w) *
                                               kOutputScale);
            b[6] = 0.115926 * w;
            m_dc = m_dcKeep * m_dc + m_dcTake * p;
            value = static_cast<float>((p - m_dc) * kOutputScale);
        }
        if (m_bandLimited)
        {
            double x = value;
            for (Section& s : m_band)
            {
                // Transposed direct form II.
                const double y = s.b0 * x + s.z1;
                s.z1 = s.b1 * x - s.a1 * y + s.z2;
                s.z2 = s.b2 * x - s.a2 * y;
                x = y;
            }
            value = static_cast<float>(x);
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
    // Keep the last G + kMaxLag samples: the history of voice 0 and the lag of the others.
    const long keep = m_history + kMaxLag;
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
