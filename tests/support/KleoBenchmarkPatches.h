#pragma once

// The patches by which the engine's speed is judged, defined once for the benchmarks (bench/)
// and for the render-equality test (tests/plugin/): each is a program record, given to the
// plug-in as its chunk or to a bare engine through the parameter layer, so both roads play
// exactly the same sound.

#include "ParamProgramme.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kleo::bench
{
enum class PatchKind
{
    kTypical,   // saw, saw, pulse into the filter at emphasis 0, both envelopes, nothing else
    kResonant,  // the typical patch at emphasis 0.6
    kFull,      // every module and effect at work
};

struct BenchmarkPatch
{
    const char* name;
    PatchKind kind;
    int voices;  // voice count, and as many held notes
};

// The four patches of the speed goals.
inline constexpr BenchmarkPatch kBenchmarkPatches[] = {
    {"typical", PatchKind::kTypical, 32},
    {"resonant", PatchKind::kResonant, 32},
    {"full", PatchKind::kFull, 32},
    {"one_voice", PatchKind::kTypical, 1},
};

inline const char* kindName(PatchKind kind)
{
    switch (kind)
    {
    case PatchKind::kTypical: return "typical";
    case PatchKind::kResonant: return "resonant";
    case PatchKind::kFull: return "full";
    }
    return "?";
}

// The voice-count selector (NBR_VOIES) that gives `voices` voices: 1 to 8, then 16 and 32.
inline float voiceCountSelector(int voices)
{
    if (voices <= 8)
        return static_cast<float>(std::max(voices, 1) - 1);
    return voices <= 16 ? 8.0f : 9.0f;
}

// The i-th held note: fifths folded into five octaves from C2, all different for i < 60.
inline int heldNote(int i) { return 36 + (i * 7) % 60; }

// Waveform selector values: sawtooth (oscillators 1 and 2) and square (all three).
inline constexpr float kWaveSaw = 0.4f;
inline constexpr float kWaveSquare = 0.5f;

inline void makePatch(ParamProgramme& r, PatchKind kind, int voices)
{
    r.setToDefault();
    r.POLY_ON = 1.0f;
    r.NBR_VOIES = voiceCountSelector(voices);
    r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = 1.0f;
    r.WAVE_OSC1 = kWaveSaw;
    r.WAVE_OSC2 = kWaveSaw;
    r.WAVE_OSC3 = kWaveSquare;
    r.KEYB_OSC3 = 1.0f;
    r.EMPHASIS = kind == PatchKind::kResonant ? 0.6f : 0.0f;
    r.LEVEL_SUSTAIN_VCA = 1.0f;  // held notes keep sounding
    r.SOFT_DIST = 0.0f;
    r.ON_CHORUS = 0.0f;
    r.ON_DELAI = 0.0f;  // on in the defaults, with the wet level at 0
    r.ON_FORMANT_FILTER = 0.0f;
    r.ON_MOTION_RECORDER = 0.0f;
    if (kind != PatchKind::kFull)
        return;

    r.ON_NOISE = 1.0f;
    r.SYNCHRO_OSC1 = 1.0f;
    r.SOFT_DIST = 1.0f;  // the mixer's and the amplifier's waveshapers
    r.TRAPPE_MODUL = 1.0f;
    r.Modulation[0] = {11.0f, 8.0f, 0.7f};   // LFO onto the cut-off
    r.Modulation[1] = {28.0f, 14.0f, 0.6f};  // sample-and-hold onto every pitch
    r.Modulation[2] = {33.0f, 13.0f, 0.8f};  // voice spread onto the pan
    r.ON_CHORUS = 1.0f;
    r.ON_DELAI = 1.0f;
    r.DRY_WET_DELAI = 0.4f;
    r.ON_FORMANT_FILTER = 1.0f;
    r.ON_MOTION_RECORDER = 1.0f;
    // Two recorders replaying curves of their own: one moves the vowel, one oscillator 1's level.
    for (int k = 0; k < 2; ++k)
    {
        ParamMotionRecorder& c = r.Courbe[k];
        for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
            c.curve[i] = 0.5f * static_cast<float>(std::sin(6.283185307179586 * (k + 1) * i / ParamMotionRecorder::kPoints));
        c.DEST = k == 0 ? 34.0f : 2.0f;
        c.LOOP = 1.0f;
    }
}
} // namespace kleo::bench
