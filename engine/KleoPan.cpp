/*
 * Sums each active voice's modulation sources once per block and turns the sum into a row of
 * positions. Sources are attached and released by key; their samples are read through the stored
 * pointers at every block, so they must outlive the attachment. The offset one block leaves is
 * where the next ramp starts.
 */
#include "KleoPan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
long clampVoice(long v)
{
    return std::clamp(v, 0L, static_cast<long>(KleoPan::kVoices - 1));
}
} // namespace

KleoPan::KleoPan()
{
    for (int v = 0; v < kVoices; ++v)
    {
        std::fill(std::begin(m_table[v]), std::end(m_table[v]), 0.5f);
        m_offset[v] = 0.0f;
        m_state[v] = kIdle;
    }
}

long KleoPan::SetAdrBufferModulation(long kind, BufferAudio* source, long voice, long key)
{
    if (voice < 0 || voice >= kVoices || source == nullptr || source->samples == nullptr)
        return 1;
    // Checked first, since attach itself would take a second slot for the same key.
    if (m_slots[voice].holds(key))
        return 0;
    if (!m_slots[voice].attach(source->samples, key))
        return 1;
    ++m_slotCount;
    return 0;
}

void KleoPan::LibereAdrMod(long kind, long voice, long key)
{
    if (voice < 0 || voice >= kVoices)
        return;
    // A key holds one slot at most (attaching it again changes nothing).
    m_slotCount -= m_slots[voice].release(key);
}

void KleoPan::SetVoiceState(long voice, long state)
{
    if (voice >= 0 && voice < kVoices)
        m_state[voice] = state;
}

void KleoPan::ProcessModPan()
{
    for (int v = 0; v < kVoices; ++v)
    {
        // The voice keeps its row and offset, so its next ramp starts where the last one ended.
        if (m_state[v] != kActive)
            continue;
        float t = 0.0f;
        for (const float* source : m_slots[v].source)
        {
            if (source != nullptr)
            {
                const float x = source[0];
                t += x * std::fabs(x);  // signed square: gentle near centre, full at the ends
            }
        }
        // A broken source must not park the voice at NaN for good.
        if (std::isnan(t))
            t = 0.0f;
        t = std::clamp(t, -0.5f, 0.5f);
        const float d = m_offset[v];
        // From d = 0 to t = 0.44 the step is 0.01: the row runs from 0.5 to 0.93 and the next
        // block opens at 0.94.
        const float step = (t - d) / static_cast<float>(kBlock);
        for (int k = 0; k < kBlock; ++k)
            m_table[v][k] = d + static_cast<float>(k) * step + 0.5f;
        m_offset[v] = t;
    }
}

const float* KleoPan::GetPanRow(long voice) const
{
    return m_table[clampVoice(voice)];
}

float KleoPan::GetPanOffset(long voice) const
{
    return m_offset[clampVoice(voice)];
}
