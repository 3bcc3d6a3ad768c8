#include "CAutomationRecorder.h"

#include "CurvePoints.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Curve points advanced per block at speed 1: 384 points in 16,000 blocks.
constexpr float kPointsPerBlock = 0.024f;
// Trail step period = this / sample rate (200 blocks at 44.1 kHz).
constexpr long kTrailPeriodScale = 8820000;
constexpr int kLastPoint = CAutomationRecorder::kPoints - 1;

bool validVoice(long v)
{
    return v >= 0 && v < CAutomationRecorder::kVoices;
}

// The display trail is read by the editor's thread while this one writes it.
using TrailEntry = std::atomic_ref<float>;

// A cleared trail holds no position (an idle voice, or one whose note just started).
void ClearTrail(float (&trail)[CAutomationRecorder::kTrail])
{
    for (float& entry : trail)
        TrailEntry(entry).store(CurvePoints::kNoPosition, std::memory_order_relaxed);
}
} // namespace

float CAutomationRecorder::GetRemanence(int voice, int i) const
{
    if (!validVoice(voice) || i < 0 || i >= kTrail)
        return CurvePoints::kNoPosition;
    return TrailEntry(const_cast<float&>(m_trail[voice][i])).load(std::memory_order_relaxed);
}

void CAutomationRecorder::ClearRemanence()
{
    for (auto& trail : m_trail)
        ClearTrail(trail);
}

CAutomationRecorder::CAutomationRecorder(int number) : m_number(number)
{
    for (int v = 0; v < kVoices; ++v)
    {
        m_position[v] = 0.0f;
        m_state[v] = kIdle;
        m_lastGate[v] = 0;
        m_trigger[v] = nullptr;
        m_trailCounter[v] = 0;
        ClearTrail(m_trail[v]);
        std::fill(std::begin(m_outputStorage[v]), std::end(m_outputStorage[v]), 0.0f);

        BufferAudio& out = m_output[v];
        out.constant = 1;
        out.controller = 0;
        out.samples = m_outputStorage[v] + kHistory;
        out.history = kHistory;
        out.length = kBlock;
        out.elements = nullptr;
        out.kind = BufferAudio::kSamples;
    }
}

void CAutomationRecorder::SetEventHandler(IAutomationRecorderEvent* handler, int recorderIndex)
{
    m_events = handler;
    m_eventIndex = recorderIndex;
}

long CAutomationRecorder::Parametrage(ParamAutomationRecorder* record, long code)
{
    if (record == nullptr)
        return 0;
    const auto v = static_cast<int>(std::clamp<int64_t>(record->voice, 0, kVoices - 1));
    m_curve = record->curve;
    m_curve2 = record->curve2;
    m_state[v] = static_cast<long>(record->voiceState);
    return 0;
}

void CAutomationRecorder::ChgtFreq(float sampleRate)
{
    // A rate below 1 Hz would divide by zero below; such a call is ignored.
    if (!(sampleRate >= 1.0f && sampleRate <= 1.0e9f))
        return;
    m_sampleRate = sampleRate;
    m_trailPeriod = static_cast<int>(kTrailPeriodScale / static_cast<long>(sampleRate));
}

void CAutomationRecorder::SetWriteMode(float value)
{
    if (value > 0.5f)
    {
        m_writeMode = kArmed;
        return;
    }
    m_writeMode = kPlay;
    // The recording is over: without this, arming again would resume writing before any note.
    m_started = 0;
}

void CAutomationRecorder::SetValueToWrite(int parameterIndex, float value)
{
    if (m_destination == -1)
    {
        m_destination = parameterIndex;
        if (m_started != 0 && m_curve != nullptr)
        {
            // The time before the first movement takes the first value.
            const int k = std::clamp(static_cast<int>(m_position[0]), 0, kLastPoint);
            CurvePoints::Fill(m_curve, 0, k + 1, value - 0.5f);
        }
    }
    if (parameterIndex == m_destination)
        m_value = value;
}

void CAutomationRecorder::SetLocatorPos(int index, float value)
{
    if ((index != 0 && index != 1) || std::isnan(value))
        return;
    m_locator[index] = std::clamp(value, -1.0f, 1.0f);
}

float CAutomationRecorder::GetLocatorPos(int index) const
{
    return m_locator[index == 0 ? 0 : 1];
}

void CAutomationRecorder::SetSpeed(float factor)
{
    if (std::isfinite(factor))
        m_speed = factor;
}

BufferAudio* CAutomationRecorder::GetAdrOutput(long voice)
{
    if (!validVoice(voice))
        return nullptr;
    m_outputOn = true;
    ++m_outputUsers;
    return &m_output[voice];
}

void CAutomationRecorder::LibereAdrOutput(long voice)
{
    if (!validVoice(voice))
        return;
    if (m_outputUsers > 0)
        --m_outputUsers;
    if (m_outputUsers <= 0)
        m_outputOn = false;
}

long CAutomationRecorder::SetAdrBufferTrigg(long kind, BufferAudio* trigger, long voice, long key)
{
    if (!validVoice(voice))
        return 1;
    m_trigger[voice] = trigger;
    return 0;
}

void CAutomationRecorder::LibereAdrTrigg(long kind, long voice, long key)
{
    if (validVoice(voice))
        m_trigger[voice] = nullptr;
}

float CAutomationRecorder::StartPosition() const
{
    return (m_locator[0] + 1.0f) * 0.5f * m_length;
}

int CAutomationRecorder::QuantisedIndex(int i) const
{
    const float s = (48.0f / m_quant.load(std::memory_order_relaxed)) * (120.0f / m_tempo);
    // Steps finer than one point (or a negative or NaN setting) leave every point its own step.
    if (!(s >= 1.0f))
        return i;
    // One step longer than the curve holds its first point throughout.
    if (s >= m_length)
        return 0;
    const int n = static_cast<int>(s);
    // With a step that is not a whole number of points the last steps can land past the end.
    return std::min(static_cast<int>(static_cast<float>(i / n) * s), kLastPoint);
}

bool CAutomationRecorder::ReadGate(int voice, int64_t& gate)
{
    const BufferAudio* trig = m_trigger[voice];
    if (trig == nullptr || trig->kind != BufferAudio::kGates || trig->elements == nullptr)
        return false;
    const GateRecord& g = trig->gates()[0];
    const bool event = g.gate != m_lastGate[voice] || g.retrigger == 1;
    m_lastGate[voice] = g.gate;
    gate = g.gate;
    return event;
}

void CAutomationRecorder::Synthese()
{
    if (m_curve == nullptr)
        return;
    if (m_writeMode == kPlay)
        Play();
    else
        Write();
}

void CAutomationRecorder::Play()
{
    int64_t gate[kVoices];
    bool event[kVoices];
    for (int v = 0; v < kVoices; ++v)
        event[v] = ReadGate(v, gate[v]);

    if (!m_outputOn)
        return;

    const float start = StartPosition();
    for (int v = 0; v < kVoices; ++v)
    {
        if (event[v] && gate[v] == 1)
        {
            ClearTrail(m_trail[v]);
            m_trailCounter[v] = 0;
            m_position[v] = start;
            m_lastWritten = 0;
        }
    }

    const float end = (m_locator[1] + 1.0f) * 0.5f * m_length;
    for (int v = 0; v < kVoices; ++v)
    {
        if (m_state[v] != kActive)
        {
            ClearTrail(m_trail[v]);
            continue;
        }
        float pos = m_position[v];
        if (m_play > 0.5f)
            pos += kPointsPerBlock * m_speed;
        if (!(pos >= 0.0f))
            pos = 0.0f;
        if (pos >= m_length)
            pos = m_loop != 0 ? start : m_length - 1.0f;
        if (pos >= end)
            pos = m_loop != 0 ? start : end;
        m_position[v] = pos;

        // A start locator at 1 parks the position on the curve's end itself: read the last
        // point then, never one past it.
        const int i = std::min(static_cast<int>(pos), kLastPoint);
        const int j = (i + 1 >= kPoints) ? kLastPoint : i + 1;
        const float f = pos - static_cast<float>(i);

        if (++m_trailCounter[v] > m_trailPeriod)
        {
            m_trailChanged.store(true, std::memory_order_relaxed);
            m_trailCounter[v] = 0;
            for (int t = kTrail - 1; t > 0; --t)
                TrailEntry(m_trail[v][t]).store(TrailEntry(m_trail[v][t - 1]).load(std::memory_order_relaxed),
                                                std::memory_order_relaxed);
            TrailEntry(m_trail[v][0]).store(static_cast<float>(i), std::memory_order_relaxed);
        }

        float out = 0.0f;
        if (m_play > 0.5f)
        {
            if (m_quant.load(std::memory_order_relaxed) != 0.0f)
                out = m_amount * CurvePoint(CurvePoints::Load(m_curve, QuantisedIndex(i)));
            else
                out = m_amount * ((1.0f - f) * CurvePoint(CurvePoints::Load(m_curve, i)) + f * CurvePoint(CurvePoints::Load(m_curve, j)));
        }
        m_output[v].samples[0] = out;
    }
}

void CAutomationRecorder::Write()
{
    for (int v = 0; v < kVoices; ++v)
    {
        TrailEntry(m_trail[v][0]).store(CurvePoints::kNoPosition, std::memory_order_relaxed);
        int64_t gate = 0;
        if (!ReadGate(v, gate))
            continue;
        if (gate == 1)
        {
            m_started = 1;
            if (m_events != nullptr)
                m_events->RecordTrigged(m_eventIndex);
            m_writeMode = kRecording;
            m_destination = -1;
            m_position[0] = 0.0f;  // the write position is voice 0's read position
            m_lastWritten = 0;
        }
        else if (gate == 0)
        {
            StopRecording();
        }
    }

    if (m_started == 0)
        return;
    // Recording runs at speed 1 whatever the playback speed.
    m_position[0] += kPointsPerBlock;
    if (m_position[0] >= m_length)
    {
        StopRecording();
        return;
    }
    if (m_destination == -1)
        return;
    const int k = static_cast<int>(m_position[0]);
    if (k != m_lastWritten && k < kPoints)
    {
        CurvePoints::Store(m_curve, k, m_value - 0.5f);
        m_lastWritten = k;
    }
}

void CAutomationRecorder::StopRecording()
{
    // Only a recording that actually captured a parameter rewrites the curve and moves the
    // end locator; arming and releasing with nothing moved leaves the stored curve alone.
    float endLocator = m_locator[1];
    if (m_started != 0 && m_destination != -1)
    {
        const float pos = std::max(m_position[0], 0.0f);
        const int k0 = static_cast<int>(std::min(pos, m_length));
        if (k0 < kPoints)
            CurvePoints::Fill(m_curve, k0, kPoints, CurvePoints::Load(m_curve, k0));
        endLocator = pos * 2.0f / m_length - 1.0f;
        m_locator[1] = endLocator;
    }
    if (m_events != nullptr)
        m_events->RecordStopped(m_eventIndex, m_destination, m_number, endLocator);
    m_writeMode = kPlay;
    m_destination = -1;
    m_value = 0.0f;
    m_started = 0;
}

void CAutomationRecorder::Bypass()
{
    for (int v = 0; v < kVoices; ++v)
        if (m_state[v] == kActive)
            m_output[v].samples[0] = 0.0f;
}
