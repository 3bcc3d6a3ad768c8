#pragma once

#include "ParamProgramme.h"

#include <cstring>

// The demos' own sounds, as program records sent to the plug-ins by chunk (tools/run-demo.sh).
namespace kleo::demo
{
// The instrument's: eight voices of a sawtooth and a slightly detuned square, a resonant filter
// that opens on each note and closes again, chorus, a light echo, and releases that ring on.
inline ParamProgramme instrumentPatch()
{
    ParamProgramme r{};
    r.setToDefault();
    r.POLY_ON = 1.0f;
    r.NBR_VOIES = 7.0f;  // eight voices
    r.DETUNE_VOIES = 0.15f;
    r.WAVE_OSC1 = 0.4f;  // sawtooth
    r.WAVE_OSC2 = 0.55f; // square
    r.FINE_OSC2 = 0.53f;
    r.LEVEL_OSC1 = 0.6f;
    r.LEVEL_OSC2 = 0.45f;
    r.CUT_OFF = 0.35f;
    r.EMPHASIS = 0.35f;
    r.AMOUNT = 0.75f;
    r.TEMPS_ATTAQUE_VCF = 0.2f;
    r.TEMPS_DECAY_VCF = 0.4f;
    r.LEVEL_SUSTAIN_VCF = 0.3f;
    r.KEYB_FOLLOW1_ON = 1.0f;
    r.TEMPS_ATTAQUE_VCA = 0.15f;
    r.TEMPS_DECAY_VCA = 0.6f;
    r.LEVEL_SUSTAIN_VCA = 0.8f;
    r.ON_RELEASE = 1.0f;  // the release takes the decay's time
    r.VOLUME = 0.7f;
    r.ON_CHORUS = 1.0f;
    r.DRY_WET_CHORUS = 0.35f;
    r.ON_DELAI = 1.0f;
    r.DRY_WET_DELAI = 0.2f;
    r.SPEED_DELAI_LEFT = 0.3f;
    r.SPEED_DELAI_RIGHT = 0.4f;
    r.DEPTH_DELAI_LEFT = r.DEPTH_DELAI_RIGHT = 0.3f;
    r.upgrade();
    std::memset(r.programName, 0, sizeof r.programName);
    std::strcpy(r.programName, "Demo pad");
    return r;
}

// The effect's: the host's input through the voice in place of the oscillators, so each note of
// the phrase opens the input with a filter sweep that follows the keyboard, then chorus and a
// stereo echo.
inline ParamProgramme effectPatch()
{
    ParamProgramme r{};
    r.setToDefault();
    r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
    r.LEVEL_OSC1 = r.LEVEL_OSC2 = r.LEVEL_OSC3 = r.LEVEL_NOISE = 0.0f;
    r.ON_EXT = 1.0f;
    r.LEVEL_EXT = 1.0f;
    r.CUT_OFF = 0.5f;
    r.EMPHASIS = 0.3f;
    r.AMOUNT = 0.6f;
    r.TEMPS_ATTAQUE_VCF = 0.05f;
    r.TEMPS_DECAY_VCF = 0.45f;
    r.LEVEL_SUSTAIN_VCF = 0.3f;
    r.KEYB_FOLLOW1_ON = 1.0f;
    r.TEMPS_ATTAQUE_VCA = 0.0f;
    r.LEVEL_SUSTAIN_VCA = 1.0f;
    r.VOLUME = 1.0f;
    r.ON_CHORUS = 1.0f;
    r.DRY_WET_CHORUS = 0.35f;
    r.ON_DELAI = 1.0f;
    r.DRY_WET_DELAI = 0.3f;
    r.SPEED_DELAI_LEFT = 0.25f;
    r.SPEED_DELAI_RIGHT = 0.375f;
    r.DEPTH_DELAI_LEFT = r.DEPTH_DELAI_RIGHT = 0.35f;
    r.upgrade();
    std::memset(r.programName, 0, sizeof r.programName);
    std::strcpy(r.programName, "Input demo");
    return r;
}
} // namespace kleo::demo
