// Any bytes a host hands back as the plug-in's chunk: the restore must neither crash nor
// corrupt memory, must end both text fields inside themselves, must re-send only values the
// engine accepts, each within what its parameter's range gives (so the sound stays bounded
// whatever the chunk holds: the spy counts every field outside as a violation), and every
// display text must stay inside its buffer.
#include "PluginFakes.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EngineSpy engine;
    static HostSpy host;
    engine.keep = false;
    engine.violations = 0;
    host.automated.clear();

    PresetSelectionFake presets;
    ProcessStateFake process;
    ControlMapFake controlMap;
    KleoVarnVParameters params(KleoVarnVParameters::Links{&engine, &host, &presets, &process, &controlMap, nullptr});

    const int length = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    if (params.setChunk(data, length, false) != 0)
        __builtin_trap();

    const ParamProgramme& r = params.getRecord();
    if (r.originPath[sizeof r.originPath - 1] != '\0' || r.programName[sizeof r.programName - 1] != '\0')
        __builtin_trap();
    for (int id = -1; id <= 240; ++id)
        if (strnlen(params.ParamToValue(id), KleoVarnVParameters::kTextSize) >= KleoVarnVParameters::kTextSize)
            __builtin_trap();
    for (int i = 0; i < 3; ++i)
        if (strnlen(presets.newNames[i], 24) >= 24 || strnlen(presets.savedNames[i], 24) >= 24)
            __builtin_trap();
    void* chunk = nullptr;
    if (params.getChunk(&chunk, false) != KleoVarnVParameters::kChunkSize || chunk != &r)
        __builtin_trap();
    if (engine.violations != 0)
        __builtin_trap();
    return 0;
}
