#pragma once

#include <cmath>

// Tables shared by the engine and every module: built once per process on first use and
// never written again, so every engine instance and thread can read them freely.
namespace kleo
{
constexpr int kPitchTableSize = 241;   // entry i = 2^((i - 120)/12)
constexpr int kPitchTableCentre = 120;
constexpr int kTanTableSize = 8192;    // entry i = tan(i * (pi/2) / 8192)
constexpr int kSineTableSize = 8192;   // plus one wrap entry: entry 8192 = entry 0
constexpr int kTransposeMin = -48;     // transposition table covers -48..71 semitones
constexpr int kTransposeMax = 71;

struct SharedTables
{
    float pitch[kPitchTableSize];
    float tan[kTanTableSize];
    float sine[kSineTableSize + 1];
    float transposeStorage[kTransposeMax - kTransposeMin + 1];
    float velocity[128];
    float noteFrequency[128];

    // Indexed by a signed semitone offset, -48..71.
    const float* transpose() const { return transposeStorage - kTransposeMin; }

    static const SharedTables& get();
};

// A phase in table entries (T of them, as the LFOs read the sine) that passed T - 1 loses whole
// table lengths and ends in (-1, T - 1]. One length is the usual case; the remainder covers
// any step without looping.
inline float WrapTablePhase(float phase, float size)
{
    phase -= size;
    if (phase > size - 1.0f)
    {
        phase = std::fmod(phase, size);
        if (phase > size - 1.0f)
            phase -= size;
    }
    return phase;
}
} // namespace kleo
