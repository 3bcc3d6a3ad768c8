// Writes the effect demo's sound as a host chunk, for `kleo_vst_render --chunk-in`: the host's
// input through the voice in place of the oscillators, so each note of the phrase opens the input
// with a filter sweep that follows the keyboard, then chorus and a stereo echo.
//
//   kleo_fx_demo_patch OUT.chunk
//
// Exit status: 0 written, 1 bad arguments, 4 the file could not be written.
#include "ParamProgramme.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kleo_fx_demo_patch OUT.chunk\n");
        return 1;
    }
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

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(&r), sizeof r))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 4;
    }
    return 0;
}
