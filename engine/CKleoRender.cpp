// Patching between modules, the per-block rendering order and the audio hand-over.
//
// How this file works
//   State: the patch (which module output feeds which input, per voice and slot), the output
//     ring that hands a host any count of samples from whole blocks (m_outL, m_outR), the
//     external input's buffer, and the per-voice values each block sends the modules.
//   One block (RenderBlock, kBlock = 44 samples; entered through RenderEnter, which applies the
//     queued commands first, or renders silence while another thread holds the engine):
//     1) notes from the ring, then the arpeggiator; 2) the external input's block; 3) both
//     envelopes; 4) wheel, foot and bend glide to their targets (3 ms; bend 0.8 ms, or 0.02 ms
//     for a jump over half a unit); 5) per voice (the voice count, or up to the highest still
//     sounding): its state from the amplifier's envelope, touch, glide and pitch, then the
//     LFO, oscillators, recorders, filter, noise and mixer get their per-voice values;
//     6) recorders, then the modules in a fixed order: LFO, noise, oscillators 3, 1, 2, mixer,
//     matrix, filter, amplifier; 7) the test tone, then each sounding voice panned and summed
//     at a quarter of its level; 8) vocal filter, chorus, delay; 9) the block's trigger flags
//     cleared, the gate mask and overload published.
//   Invariants: the order of step 6 is fixed (a module reads what the ones before it wrote this
//     block); nothing is patched or applied in the middle of a block; a host call hands out at
//     most what it asked for and keeps the rest of a block for the next call.
//   Constants that shape the sound (change only with a render diff): kWheelCurve, kFixedPatch,
//     the 0.25 voice gain, the controllers' time constants (CKleo.cpp), the spread formula.
#include "CKleo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Engine inputs: destination 54 glide, 55 modulation mix, 56 modulation wheel.
constexpr long kGlideInput = 54;
constexpr long kWheelInput = 56;

// Depth of the modulation wheel, by tenths of its travel.
constexpr float kWheelCurve[11] = {0.0f, 0.001f, 0.003f, 0.005f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f};

// The connections every voice gets at Init: oscillators, noise and external input into the
// mixer, the mix through filter and amplifier, triggers into the envelopes and recorders,
// the envelopes into filter and amplifier, oscillator 1's cycle starts as sync source.
constexpr long kFixedPatch[][2] = {{0, 19}, {2, 20}, {3, 21}, {4, 22}, {28, 23}, {9, 18}, {5, 31},
                                   {12, 36}, {12, 37}, {12, 63}, {12, 64}, {12, 65}, {12, 66},
                                   {7, 15}, {8, 32}, {1, 8}, {1, 13}};

constexpr uint8_t kMarkA = 1, kMarkB = 2, kMarkC = 4;
} // namespace

long CKleo::GetMaxEntree(long destination)
{
    if (destination < 0 || destination >= kDestinations)
        return 0;
    switch (destination)
    {
    case 2: case 3: case 6: case 7: case 11: case 12: case 16: case 17:
    case 26: case 27: case 28: case 29: case 30: case 33: case 34: case 35:
    case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45:
    case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61: case 62:
    case 67: case 68:
        return kSlots;
    default:
        return 1;
    }
}

long CKleo::GetPatch(long destination, long voice, int slot) const
{
    if (destination < 0 || destination >= kDestinations || voice < 0 || voice >= kMaxVoices || slot < 0 ||
        slot >= kSlots)
        return -1;
    return m_patch[destination][voice][slot];
}

BufferAudio* CKleo::RechercheAdresseSortie(long source, long v)
{
    switch (source)
    {
    case 0: return m_osc1.GetAdrOutput(6, v);
    case 1: return m_osc1.GetAdrOutput(7, v);
    case 2: return m_osc2.GetAdrOutput(6, v);
    case 3: return m_osc3.GetAdrOutput(6, v);
    case 4: return m_noise.GetAdrOutput(v);
    case 5: return m_filter.GetAdrOutput(v);
    case 6: return m_vca.GetAdrOutput(2, v);
    case 7: return m_envFilter.GetAdrOutput(v);
    case 8: return m_envAmp.GetAdrOutput(v);
    case 9: return m_mixer.GetAdrOutput(0, v);
    case 10: return m_mixer.GetAdrOutput(5, v);
    case 11: return &m_bufKeyboard[v];
    case 12: return &m_bufTrigger[v];
    case 13: return &m_bufWheel;
    case 14: return &m_bufVelocity[v];
    case 15: return &m_bufTouch[v];
    case 16: return &m_bufBend;
    case 17: return &m_bufFoot;
    case 18: return m_lfo.GetAdrOutput(73);
    case 27: return m_vca.GetAdrOutput(3, v);
    case 28: return &m_bufExtIn;
    case 29: return &m_bufSpread[v];
    case 30: return &m_bufSh1[v];
    case 31: return &m_bufSh2[v];
    default:
        if (source >= 19 && source <= 26)
            return m_matrix.GetAdrOutput(source - 19, v);
        if (source >= 32 && source <= 35)
            return m_recorders[source - 32]->GetAdrOutput(v);
        return nullptr;
    }
}

void CKleo::LibereAdresseSortie(long source, long v)
{
    switch (source)
    {
    case 0: m_osc1.LibereAdrOutput(6, v); break;
    case 1: m_osc1.LibereAdrOutput(7, v); break;
    case 2: m_osc2.LibereAdrOutput(6, v); break;
    case 3: m_osc3.LibereAdrOutput(6, v); break;
    case 4: m_noise.LibereAdrOutput(v); break;
    case 5: m_filter.LibereAdrOutput(v); break;
    case 6: m_vca.LibereAdrOutput(2, v); break;
    case 7: m_envFilter.LibereAdrOutput(v); break;
    case 8: m_envAmp.LibereAdrOutput(v); break;
    case 9: m_mixer.LibereAdrOutput(0, v); break;
    case 10: m_mixer.LibereAdrOutput(5, v); break;
    case 18: m_lfo.LibereAdrOutput(73); break;
    case 27: m_vca.LibereAdrOutput(3, v); break;
    default:
        if (source >= 19 && source <= 26)
            m_matrix.LibereAdrOutput(source - 19, v);
        else if (source >= 32 && source <= 35)
            m_recorders[source - 32]->LibereAdrOutput(v);
        break;
    }
}

long CKleo::InitAdresseEntree(long destination, BufferAudio* rec, long v, long key)
{
    switch (destination)
    {
    case 0: return m_osc1.SetAdrBufferModulation(9, rec, v, key);
    case 4: return m_osc2.SetAdrBufferModulation(9, rec, v, key);
    case 9: return m_osc3.SetAdrBufferModulation(9, rec, v, key);
    case 1: return m_osc1.SetAdrBufferModulation(10, rec, v, key);
    case 5: return m_osc2.SetAdrBufferModulation(10, rec, v, key);
    case 10: return m_osc3.SetAdrBufferModulation(10, rec, v, key);
    case 2: return m_osc1.SetAdrBufferModulation(11, rec, v, key);
    case 7: return m_osc2.SetAdrBufferModulation(11, rec, v, key);
    case 12: return m_osc3.SetAdrBufferModulation(11, rec, v, key);
    case 3: return m_osc1.SetAdrBufferModulation(12, rec, v, key);
    case 6: return m_osc2.SetAdrBufferModulation(12, rec, v, key);
    case 11: return m_osc3.SetAdrBufferModulation(12, rec, v, key);
    case 8: return m_osc2.SetAdrBufferModulation(7, rec, v, key);
    case 13: return m_osc3.SetAdrBufferModulation(7, rec, v, key);
    case 14: return m_filter.SetAdrBufferModulation(16, rec, v, key);
    case 15: return m_filter.SetAdrBufferModulation(18, rec, v, key);
    case 16: return m_filter.SetAdrBufferModulation(20, rec, v, key);
    case 17: return m_filter.SetAdrBufferModulation(21, rec, v, key);
    case 18: m_filter.SetAdrBufferInput(rec, v); return 0;
    case 31: return m_vca.SetAdrBufferInput(1, rec, v);
    case 32: return m_vca.SetAdrModulation(5, rec, v, key);
    case 33: return m_vca.SetAdrModulation(4, rec, v, key);
    case 34: return m_lfo.SetAdrModulation(80, rec, v, key);
    case 35: return m_lfo.SetAdrModulation(81, rec, v, key);
    case 36: return m_envFilter.SetAdrBufferTrigg(CAdsr::kInputTrigger, rec, v, key);
    case 37: return m_envAmp.SetAdrBufferTrigg(CAdsr::kInputTrigger, rec, v, key);
    case 38: return m_envFilter.SetAdrModulation(CAdsr::kModSustain, rec, v, key);
    case 39: return m_envAmp.SetAdrModulation(CAdsr::kModSustain, rec, v, key);
    case 40: return m_envFilter.SetAdrModulation(CAdsr::kModAttack, rec, v, key);
    case 41: return m_envAmp.SetAdrModulation(CAdsr::kModAttack, rec, v, key);
    case 42: return m_envFilter.SetAdrModulation(CAdsr::kModDecay, rec, v, key);
    case 43: return m_envAmp.SetAdrModulation(CAdsr::kModDecay, rec, v, key);
    case 44: return m_envFilter.SetAdrModulation(CAdsr::kModLevel, rec, v, key);
    case 45: return m_envAmp.SetAdrModulation(CAdsr::kModLevel, rec, v, key);
    case 54:
    case 55:
    case 56:
    {
        const int which = static_cast<int>(destination - kGlideInput);
        for (int s = 0; s < kSlots; ++s)
            if (m_engineInputKey[which][v][s] == -1)
            {
                m_engineInput[which][v][s] = rec;
                m_engineInputKey[which][v][s] = key;
                ++m_engineInputCount[which][v];
                return 0;
            }
        return 1;
    }
    case 57:
        m_osc1.SetAdrBufferModulation(11, rec, v, key);
        return m_osc2.SetAdrBufferModulation(11, rec, v, key);
    case 58:
        m_osc1.SetAdrBufferModulation(12, rec, v, key);
        return m_osc2.SetAdrBufferModulation(12, rec, v, key);
    case 59:
        m_osc1.SetAdrBufferModulation(11, rec, v, key);
        m_osc2.SetAdrBufferModulation(11, rec, v, key);
        return m_osc3.SetAdrBufferModulation(11, rec, v, key);
    case 60:
        m_osc1.SetAdrBufferModulation(12, rec, v, key);
        m_osc2.SetAdrBufferModulation(12, rec, v, key);
        return m_osc3.SetAdrBufferModulation(12, rec, v, key);
    case 61:
        m_mixer.SetAdrBufferModulation(0, rec, v, key);
        return m_mixer.SetAdrBufferModulation(1, rec, v, key);
    case 62: return m_pan.SetAdrBufferModulation(0, rec, v, key);
    case 67: return m_formant->SetAdrModulation(Formant2DInterpolator::kKindX, rec, v, key);
    case 68: return m_formant->SetAdrModulation(Formant2DInterpolator::kKindY, rec, v, key);
    default:
        if (destination >= 19 && destination <= 25)
            return m_mixer.SetAdrBufferInput(destination - 19, rec, v);
        if (destination >= 26 && destination <= 30)
            return m_mixer.SetAdrBufferModulation(destination - 26, rec, v, key);
        if (destination >= 46 && destination <= 53)
            return m_matrix.SetAdrBufferInput(destination - 46, rec, v, key);
        if (destination >= 63 && destination <= 66)
            return m_recorders[destination - 63]->SetAdrBufferTrigg(1, rec, v, key);
        return 1;
    }
}

void CKleo::LibereAdresseEntree(long destination, long v, long key)
{
    switch (destination)
    {
    case 0: m_osc1.LibereAdrInput(9, v, key); break;
    case 4: m_osc2.LibereAdrInput(9, v, key); break;
    case 9: m_osc3.LibereAdrInput(9, v, key); break;
    case 1: m_osc1.LibereAdrInput(10, v, key); break;
    case 5: m_osc2.LibereAdrInput(10, v, key); break;
    case 10: m_osc3.LibereAdrInput(10, v, key); break;
    case 2: m_osc1.LibereAdrInput(11, v, key); break;
    case 7: m_osc2.LibereAdrInput(11, v, key); break;
    case 12: m_osc3.LibereAdrInput(11, v, key); break;
    case 3: m_osc1.LibereAdrInput(12, v, key); break;
    case 6: m_osc2.LibereAdrInput(12, v, key); break;
    case 11: m_osc3.LibereAdrInput(12, v, key); break;
    case 8: m_osc2.LibereAdrInput(7, v, key); break;
    case 13: m_osc3.LibereAdrInput(7, v, key); break;
    case 14: m_filter.LibereAdrInput(16, v, key); break;
    case 15: m_filter.LibereAdrInput(18, v, key); break;
    case 16: m_filter.LibereAdrInput(20, v, key); break;
    case 17: m_filter.LibereAdrInput(21, v, key); break;
    case 18: m_filter.LibereAdrInput(23, v, key); break;
    case 31: m_vca.LibereAdrInput(1, v); break;
    case 32: m_vca.LibereAdrModulation(5, v, key); break;
    case 33: m_vca.LibereAdrModulation(4, v, key); break;
    case 34: m_lfo.LibereAdrModulation(80, v, key); break;
    case 35: m_lfo.LibereAdrModulation(81, v, key); break;
    case 36: m_envFilter.LibereAdrTrigg(CAdsr::kInputTrigger, v, key); break;
    case 37: m_envAmp.LibereAdrTrigg(CAdsr::kInputTrigger, v, key); break;
    case 38: m_envFilter.LibereAdrModulation(CAdsr::kModSustain, v, key); break;
    case 39: m_envAmp.LibereAdrModulation(CAdsr::kModSustain, v, key); break;
    case 40: m_envFilter.LibereAdrModulation(CAdsr::kModAttack, v, key); break;
    case 41: m_envAmp.LibereAdrModulation(CAdsr::kModAttack, v, key); break;
    case 42: m_envFilter.LibereAdrModulation(CAdsr::kModDecay, v, key); break;
    case 43: m_envAmp.LibereAdrModulation(CAdsr::kModDecay, v, key); break;
    case 44: m_envFilter.LibereAdrModulation(CAdsr::kModLevel, v, key); break;
    case 45: m_envAmp.LibereAdrModulation(CAdsr::kModLevel, v, key); break;
    case 54:
    case 55:
    case 56:
    {
        const int which = static_cast<int>(destination - kGlideInput);
        for (int s = 0; s < kSlots; ++s)
            if (m_engineInputKey[which][v][s] == key)
            {
                m_engineInputKey[which][v][s] = -1;
                m_engineInput[which][v][s] = nullptr;
                m_engineInputCount[which][v] = std::max(0L, m_engineInputCount[which][v] - 1);
            }
        if (destination == kWheelInput && m_engineInputCount[which][v] == 0)
            GestionAmontModulation(v, m_wheelTarget);
        break;
    }
    case 57:
        m_osc1.LibereAdrInput(11, v, key);
        m_osc2.LibereAdrInput(11, v, key);
        break;
    case 58:
        m_osc1.LibereAdrInput(12, v, key);
        m_osc2.LibereAdrInput(12, v, key);
        break;
    case 59:
        m_osc1.LibereAdrInput(11, v, key);
        m_osc2.LibereAdrInput(11, v, key);
        m_osc3.LibereAdrInput(11, v, key);
        break;
    case 60:
        m_osc1.LibereAdrInput(12, v, key);
        m_osc2.LibereAdrInput(12, v, key);
        m_osc3.LibereAdrInput(12, v, key);
        break;
    case 61:
        m_mixer.LibereAdrMod(0, v, key);
        m_mixer.LibereAdrMod(1, v, key);
        break;
    case 62: m_pan.LibereAdrMod(0, v, key); break;
    case 67: m_formant->LibereAdrModulation(Formant2DInterpolator::kKindX, v, key); break;
    case 68: m_formant->LibereAdrModulation(Formant2DInterpolator::kKindY, v, key); break;
    default:
        if (destination >= 19 && destination <= 25)
            m_mixer.LibereAdrInput(destination - 19, v);
        else if (destination >= 26 && destination <= 30)
            m_mixer.LibereAdrMod(destination - 26, v, key);
        else if (destination >= 46 && destination <= 53)
            m_matrix.LibereAdrInput(destination - 46, v, key);
        else if (destination >= 63 && destination <= 66)
            m_recorders[destination - 63]->LibereAdrTrigg(1, v, key);
        break;
    }
}

long CKleo::ValideConnection(long source, long destination, long voice)
{
    if (!m_initialised || voice < 0 || voice >= kMaxVoices || destination >= kDestinations)
        return 1;
    if (destination >= 0 && (source < 0 || source >= kSources))
        return 1;
    if (destination < 0 && source < 0)
        return 0;
    if (!MustNotWait())
    {
        // Another thread waits for the engine (at most one block) and gets its real answer.
        ExclusiveSection hold(*this);
        return ApplyConnection(source, destination, voice);
    }
    if (TryEngage() == Engage::kEngaged)
    {
        const long result = ApplyConnection(source, destination, voice);
        RenderLeave();
        return result;
    }
    // The render thread never waits: while another thread holds the engine the connection
    // is queued for the next block, and refused then only when the destination is full.
    Command c;
    c.kind = Command::kConnect;
    c.a = source;
    c.b = destination;
    c.c = voice;
    Submit(c);
    return 0;
}

long CKleo::ApplyConnection(long source, long destination, long v)
{
    if (!m_initialised || v < 0 || v >= kMaxVoices || destination >= kDestinations || source >= kSources)
        return 1;
    if (destination < 0)
    {
        ApplyDisconnection(-1, source, v);
        return 0;
    }
    if (source < 0)
        return 1;
    const long slots = GetMaxEntree(destination);
    int slot = -1;
    for (int s = 0; s < slots; ++s)
        if (m_patch[destination][v][s] == -1)
        {
            slot = s;
            break;
        }
    if (slot < 0)
        return 1;
    BufferAudio* rec = RechercheAdresseSortie(source, v);
    if (rec == nullptr)
        return 1;
    m_patch[destination][v][slot] = static_cast<int8_t>(source);
    InitAdresseEntree(destination, rec, v, source);
    return 0;
}

void CKleo::LibereConnectionEntree(long destination, long source, long voice)
{
    if (!m_initialised || voice < 0 || voice >= kMaxVoices || destination >= kDestinations)
        return;
    Command c;
    c.kind = Command::kDisconnect;
    c.a = destination;
    c.b = source;
    c.c = voice;
    Submit(c);
}

void CKleo::ApplyDisconnection(long destination, long source, long v)
{
    if (!m_initialised || v < 0 || v >= kMaxVoices || destination >= kDestinations)
        return;
    const long first = destination < 0 ? 0 : destination;
    const long last = destination < 0 ? kDestinations - 1 : destination;
    for (long d = first; d <= last; ++d)
    {
        const long slots = GetMaxEntree(d);
        for (int s = 0; s < slots; ++s)
        {
            const long held = m_patch[d][v][s];
            if (held == -1 || (source >= 0 && held != source))
                continue;
            m_patch[d][v][s] = -1;
            LibereAdresseEntree(d, v, held);
            LibereAdresseSortie(held, v);
        }
    }
}

void CKleo::MakeFixedPatch()
{
    for (long v = 0; v < kMaxVoices; ++v)
        for (const auto& c : kFixedPatch)
            ApplyConnection(c[0], c[1], v);
}

void CKleo::GestionConnectionModulation(long v)
{
    auto has = [&](long source, long destination) {
        for (int s = 0; s < GetMaxEntree(destination); ++s)
            if (m_patch[destination][v][s] == source)
                return true;
        return false;
    };
    auto set = [&](bool on, long source, long destination) {
        if (on && !has(source, destination))
            ApplyConnection(source, destination, v);
        else if (!on && has(source, destination))
            ApplyDisconnection(destination, source, v);
    };
    const bool mix = m_filterMod[v] != 0 || m_oscMod[v] != 0;
    set(mix, 3, 24);
    set(mix, 4, 25);
    set(m_oscMod[v] != 0, 10, 0);
    set(m_oscMod[v] != 0, 10, 4);
    set(m_filterMod[v] != 0, 10, 14);
}

void CKleo::GestionConnectionPitchBend(long v)
{
    uint8_t& marks = m_bendMarks[v];
    if (m_bendOn)
    {
        if (!(marks & kMarkA))
        {
            ApplyConnection(16, 1, v);
            ApplyConnection(16, 5, v);
            marks |= kMarkA;
        }
        if (m_keyOsc3[v])
        {
            if (!(marks & kMarkB))
                ApplyConnection(16, 10, v);
            marks |= kMarkB;
        }
        if (m_keyOsc2[v])
        {
            if (!(marks & kMarkC))
                ApplyConnection(16, 5, v);
            marks |= kMarkC;
        }
        return;
    }
    if (marks & kMarkA)
        ApplyDisconnection(1, 16, v);
    if (marks & kMarkB)
        ApplyDisconnection(10, 16, v);
    if (marks & kMarkC)
        ApplyDisconnection(5, 16, v);
    marks = 0;
}

void CKleo::GestionAmontModulation(long v, float w)
{
    float d;
    if (!(w > 0.0f))
        d = 0.0f;
    else if (w >= 1.0f)
        d = 1.0f;
    else
    {
        const float x = w * 10.0f;
        const int i = std::min(9, static_cast<int>(x));
        const float f = x - static_cast<float>(i);
        d = kWheelCurve[i] + f * (kWheelCurve[i + 1] - kWheelCurve[i]);
    }
    m_pFilter.voice = v;
    m_pFilter.modMixAmount = -d;
    m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeModMixAmount);
    m_pOsc.voice = v;
    m_pOsc.modMixAmount = d;
    m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
    m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
    m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeModMixAmount);
}

float CKleo::EngineInputSum(int which, long v) const
{
    float sum = 0.0f;
    for (int s = 0; s < kSlots; ++s)
        if (const BufferAudio* b = m_engineInput[which][v][s]; b != nullptr && b->samples != nullptr)
            sum += b->samples[0];
    return sum;
}

void CKleo::Synthese(float* L, float* R)
{
    if (!m_initialised || L == nullptr || R == nullptr)
        return;
    if (!RenderEnter())
    {
        std::fill(L, L + m_N, 0.0f);
        std::fill(R, R + m_N, 0.0f);
        return;
    }
    RenderBlock(L, R);
    RenderLeave();
}

void CKleo::RenderBlock(float* L, float* R)
{
    const long N = m_N, G = m_G;

    // 1-2. Notes, then the arpeggiator.
    DrainNoteRing();
    ++m_blockCounter;
    if (m_arpOn)
        ArpStep();

    // 3. External input.
    std::memmove(m_extInBuf, m_extInBuf + N, sizeof(float) * G);
    if (m_inPresent)
    {
        if (m_inFill - m_inRead >= N)
        {
            std::memcpy(m_bufExtIn.samples, m_inBuf + m_inRead, sizeof(float) * N);
            m_inRead += N;
        }
    }
    else
        std::fill(m_bufExtIn.samples, m_bufExtIn.samples + N, 0.0f);

    // 4. Envelopes.
    m_envFilter.ReleaseOn(m_releaseOn);
    m_envAmp.ReleaseOn(m_releaseOn);
    m_envFilter.GestionAdsr();
    m_envAmp.GestionAdsr();

    // 5. Controllers.
    m_wheel -= (m_wheel - m_wheelTarget) * m_coef3ms;
    m_foot -= (m_foot - m_footTarget) * m_coef3ms;
    m_bend -= (m_bend - m_bendTarget) * (std::fabs(m_bend - m_bendTarget) > 0.5f ? m_coefBendFast : m_coefBendSlow);
    m_bufWheel.samples[0] = m_wheel;
    m_bufFoot.samples[0] = m_foot;
    m_bufBend.samples[0] = m_bend;

    // 6. Loop bound and voice spread.
    long highest = -1;
    for (long v = 0; v < kMaxVoices; ++v)
        if (m_voiceState[v] == kStateSounding)
            highest = v;
    const long bound = std::max(m_voiceCount, highest + 1);
    if (m_voiceCount != m_spreadCount)
    {
        // Only the voice count moves the spread values: they are computed again when it does.
        for (long v = 0; v < kMaxVoices; ++v)
        {
            const float spread = v < m_voiceCount ? (v / (m_voiceCount - 0.99f) - 0.5f) * 2.0f : 0.0f;
            if (m_spreadValue[v][0] != spread)
                std::fill(std::begin(m_spreadValue[v]), std::end(m_spreadValue[v]), spread);
        }
        m_spreadCount = m_voiceCount;
    }

    // 7. Per voice settings. The recorders' records get their curves once: the recorder reads
    // the two curve pointers as one pair, which a pair of fresh single stores cannot hand on.
    ParamAutomationRecorder recorderRecord[kRecorders];
    for (int k = 0; k < kRecorders; ++k)
    {
        recorderRecord[k].curve = m_curves[k];
        recorderRecord[k].curve2 = nullptr;
    }
    for (long v = 0; v < bound; ++v)
    {
        const bool wasIdle = m_voiceState[v] == kStateIdle;
        const long env = m_envAmp.SortieEtat(v);
        if (env == CAdsr::kFinished || env == CAdsr::kIdle)
        {
            if (m_voiceState[v] == kStateSounding)
            {
                m_voiceState[v] = kStateIdle;
                m_pAdsr.voice = v;
                m_envFilter.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
                m_envAmp.Parametrage(&m_pAdsr, CAdsr::kCodeVoiceIdle);
            }
            m_touchTarget[v] = m_touch[v] = 0.0f;
            m_velocityValue[v] = 0.0f;
            InitSuivitClavier(v);
            if (wasIdle && m_variant != 1)
                continue;
        }
        else
            m_voiceState[v] = kStateSounding;
        const long state = m_voiceState[v];

        m_touch[v] -= (m_touch[v] - m_touchTarget[v]) * m_coef3ms;
        m_touchBuf[v][G] = m_touch[v];

        m_pLfo.voiceIndex = v;
        m_pLfo.voiceState = state;
        m_lfo.Parametrage(&m_pLfo, CLfo::kCodeVoiceState);
        TellVoiceState(v, state);

        const float J = GlideAndPitch(v);
        const float P = m_glidePos[v];

        m_pOsc.voice = v;
        m_pOsc.voiceState = state;
        m_pOsc.frequency = m_oscRatio[0][v] * J;
        m_pOsc.width = m_oscWidth[0][v];
        m_pOsc.syncMode = 0;
        m_pOsc.constantOutput = 0;
        m_osc1.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        m_pOsc.frequency = (m_keyOsc2[v] ? J : kFixedOscFrequency) * m_oscRatio[1][v];
        m_pOsc.width = m_oscWidth[1][v];
        m_pOsc.syncMode = m_syncOsc2[v];
        m_osc2.Parametrage(&m_pOsc, COscillateur::kCodeVoice);
        m_pOsc.frequency = (m_keyOsc3[v] ? J : kFixedOscFrequency) * m_oscRatio[2][v];
        m_pOsc.width = m_oscWidth[2][v];
        m_pOsc.syncMode = m_syncOsc3[v];
        m_pOsc.constantOutput = m_lowFootage3[v];
        m_osc3.Parametrage(&m_pOsc, COscillateur::kCodeVoice);

        const float M = m_trackingOn
                            ? static_cast<float>(std::pow(m_semitone, m_trackingAmount * (P - 41.0f) / 12.0f))
                            : 1.0f;

        for (int k = 0; k < kRecorders; ++k)
        {
            recorderRecord[k].voice = v;
            recorderRecord[k].voiceState = state;
            m_recorders[k]->Parametrage(&recorderRecord[k], CAutomationRecorder::kCodeVoice);
        }

        m_keyboardBuf[v][G] = (P - 41.0f) * 0.2222222f / 12.0f;

        m_pFilter.voice = v;
        m_pFilter.cutOff = m_cutOff[v] * M;
        m_pFilter.resonance = m_emphasis[v];
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeCutOffResonance);
        m_pFilter.voiceState = state;
        m_filter.Parametrage(&m_pFilter, CFiltrage::kCodeVoiceState);

        m_pNoise.voice = v;
        m_pNoise.voiceValue = state;
        m_noise.Parametrage(&m_pNoise, CNoise::kCodeVoiceValue);

        float mix = m_modMix;
        if (m_engineInputCount[1][v] > 0)
        {
            const float s = EngineInputSum(1, v);
            if (s != 0.0f)
                mix = m_modMix * std::pow(10.0f, 2.0f * s);
        }
        m_pMixer.voice = v;
        m_pMixer.channel = 5;
        m_pMixer.level = 1.0f - mix;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);
        m_pMixer.channel = 6;
        m_pMixer.level = mix;
        m_mixer.Parametrage(&m_pMixer, CSuperMixe::kLevel);

        if (m_engineInputCount[2][v] > 0)
        {
            const float s = EngineInputSum(2, v);
            if (s != 0.0f)
                GestionAmontModulation(v, s + m_wheelTarget);
        }
    }

    // 8-9. Recorders, then the modules in their fixed order.
    for (auto* r : m_recorders)
    {
        if (m_recordersOn)
            r->Synthese();
        else
            r->Bypass();
    }
    m_lfo.GestionLfo();
    m_noise.GestionNoise();
    m_osc3.Synthese();
    m_osc1.Synthese();
    m_osc2.Synthese();
    m_mixer.GestionSuperMixe();
    m_matrix.Gestion();
    m_filter.Filtrage();
    m_vca.GestionVca();

    // 10-11. Output, with the A-440 test tone.
    std::fill(L, L + N, 0.0f);
    std::fill(R, R + N, 0.0f);
    if (m_testTone == 1)
    {
        const float* sine = m_osc1.GetAdrSinus();
        const double T = static_cast<double>(m_osc1.GetTailleSinus());
        const double step = T * 440.0 / m_fs;
        for (long i = 0; i < N; ++i)
        {
            m_testPhase += step;
            while (m_testPhase > T - 1.0)
                m_testPhase -= T;
            const long j = static_cast<long>(m_testPhase);
            const double f = m_testPhase - j;
            const float s = static_cast<float>(((1.0 - f) * sine[j] + f * sine[j + 1]) * 0.25);
            L[i] = s;
            R[i] = s;
        }
    }

    // 12-13. Pan and voice sum.
    for (long v = 0; v < kMaxVoices; ++v)
        m_pan.SetVoiceState(v, v < m_voiceCount ? m_voiceState[v] : kStateIdle);
    m_pan.ProcessModPan();
    long summed = 0;
    for (long v = 0; v < m_voiceCount; ++v)
    {
        if (m_voiceState[v] != kStateSounding || m_ampOut[v] == nullptr || m_ampOut[v]->samples == nullptr)
            continue;
        const float* s = m_ampOut[v]->samples;
        const float* p = m_pan.GetPanRow(v);
        const float gL = 0.25f * m_panLeft[v], gR = 0.25f * m_panRight[v];
        for (long i = 0; i < N; ++i)
        {
            L[i] += s[i] * gL * (1.0f - p[i]);
            R[i] += s[i] * gR * p[i];
        }
        ++summed;
    }

    // 14-15. Vocal filter, chorus, delay.
    m_formant->SetNbrVoies(m_voiceCount, summed);
    m_formant->DoStereoProcess(L, R, N);
    if (m_chorusOn)
        m_chorus.Traitement(L, R, L, R, N);
    if (m_delayOn)
        m_delay.TraitementStereo(L, R, L, R, N);

    // 16. Trigger flags last one block.
    uint32_t gates = 0;
    for (long v = 0; v < kMaxVoices; ++v)
    {
        if (v < m_voiceCount)
        {
            m_trigger[v].retrigger = 0;
            m_trigger[v].takenOver = 0;
            m_trigger[v].gateOff = 0;
        }
        if (m_trigger[v].gate == 1)
            gates |= 1u << v;
    }
    m_gateMask.store(gates, std::memory_order_relaxed);
    if (m_mixer.GetPick())
        m_overload.store(true, std::memory_order_relaxed);
}

void CKleo::HandOut(float* L, float* R, long* count, long* more, bool add)
{
    const long asked = std::max(0L, *count);
    if (m_outCount < asked)
    {
        RenderBlock(m_outL + m_outCount, m_outR + m_outCount);
        m_outCount += m_N;
    }
    const long n = std::min(m_outCount, asked);
    *count = n;
    if (add)
    {
        for (long i = 0; i < n; ++i)
            L[i] += m_outL[i];
        if (m_channels == 2 && R != nullptr)
            for (long i = 0; i < n; ++i)
                R[i] += m_outR[i];
    }
    else
    {
        std::memcpy(L, m_outL, sizeof(float) * n);
        if (m_channels == 2 && R != nullptr)
            std::memcpy(R, m_outR, sizeof(float) * n);
    }
    m_outCount -= n;
    std::memmove(m_outL, m_outL + n, sizeof(float) * m_outCount);
    std::memmove(m_outR, m_outR + n, sizeof(float) * m_outCount);
    *more = m_outCount > 0 ? 1 : 0;
}

void CKleo::SortieEchantillons(float* L, float* R, long* count, long* more)
{
    if (count == nullptr || more == nullptr || L == nullptr)
        return;
    if (!m_initialised || !RenderEnter())
    {
        // Nothing to hand out: silence for what was asked, so callers still advance.
        const long n = std::max(0L, *count);
        std::fill(L, L + n, 0.0f);
        if (R != nullptr && m_channels == 2)
            std::fill(R, R + n, 0.0f);
        *more = 0;
        return;
    }
    HandOut(L, R, count, more, false);
    RenderLeave();
}

void CKleo::SortieEchantillonsAdd(float* L, float* R, long* count, long* more)
{
    if (count == nullptr || more == nullptr || L == nullptr)
        return;
    if (!m_initialised || !RenderEnter())
    {
        *more = 0;
        return;
    }
    HandOut(L, R, count, more, true);
    RenderLeave();
}

long CKleo::EntreeEchantillons(float* L, float* R, long count)
{
    if (!m_initialised || L == nullptr || count <= 0 || !RenderEnter())
        return 0;
    m_inPresent = 1;
    if (m_inFill >= kInputBufferSize - count)
    {
        const long unread = m_inFill - m_inRead;
        std::memmove(m_inBuf, m_inBuf + m_inRead, sizeof(float) * unread);
        m_inFill = unread;
        m_inRead = 0;
    }
    const long n = std::min(count, kInputBufferSize - m_inFill);
    float* dst = m_inBuf + m_inFill;
    if (R != nullptr)
        for (long i = 0; i < n; ++i)
            dst[i] = (L[i] + R[i]) * 0.5f;
    else
        std::memcpy(dst, L, sizeof(float) * n);
    m_inFill += n;
    RenderLeave();
    return 0;
}
