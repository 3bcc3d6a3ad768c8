// Writes a demo's sound as a host chunk, for `kleo_vst_render --chunk-in`: the instrument's (a
// pad of chords over several voices) or the effect's (the host's input through the voice).
//
//   kleo_fx_demo_patch OUT.chunk              the effect's
//   kleo_fx_demo_patch --instrument OUT.chunk the instrument's
//
// Exit status: 0 written, 1 bad arguments, 4 the file could not be written.
#include "DemoPatches.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    const bool instrument = argc == 3 && std::strcmp(argv[1], "--instrument") == 0;
    if (argc != 2 && !instrument)
    {
        std::fprintf(stderr, "usage: kleo_fx_demo_patch [--instrument] OUT.chunk\n");
        return 1;
    }
    const ParamProgramme r = instrument ? kleo::demo::instrumentPatch() : kleo::demo::effectPatch();
    const char* file = argv[argc - 1];
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(&r), sizeof r))
    {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 4;
    }
    return 0;
}
