#pragma once

#include "BufferAudio.h"
#include "ModulationSlots.h"

// Per-voice pan position from the modulation patched to the pan destination. Each block the
// position glides linearly from last block's target to this block's, one step per sample,
// so a modulation jump never clicks. Position 0 is left, 0.5 centre, 1 right.
class KleoPan
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kBlock = 44;
    static constexpr int kSlots = 6;
    static constexpr long kActive = 16;
    static constexpr long kIdle = 18;

    KleoPan();

    // Attaches the source's first current sample under `key` (the engine's source number) in
    // the voice's first free slot. 0 on success or when the key is already attached; 1 when
    // refused (voice out of range, no source, no free slot). `kind` is not read.
    long SetAdrBufferModulation(long kind, BufferAudio* source, long voice, long key);
    void LibereAdrMod(long kind, long voice, long key);

    // The engine writes each voice's state (16 sounding, 18 idle) before ProcessModPan.
    void SetVoiceState(long voice, long state);

    void ProcessModPan();
    void Configure() {}

    // The voice's 44 positions for the current block (0..1). Voice clamped to 0..31.
    const float* GetPanRow(long voice) const;
    float GetPanOffset(long voice) const;  // current target, -0.5..0.5
    int GetSlotCount() const { return m_slotCount; }

private:
    float m_table[kVoices][kBlock];
    float m_offset[kVoices];
    long m_state[kVoices];
    ModulationSlots<const float, kSlots> m_slots[kVoices];  // each source's samples
    int m_slotCount = 0;
};
