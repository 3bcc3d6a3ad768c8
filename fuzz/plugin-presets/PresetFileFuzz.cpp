// Any bytes as a preset's "Parametres" file: the reader must neither crash nor corrupt memory,
// must leave every value and curve point finite, must bound the attributes it hands over, and
// what it read must survive being written and read again (scrambled values bit for bit).
#include "CPreset.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"
#include "PresetTextFile.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// The table is built on the first call and kept, so every input and both reads of one input work
// from the same parameter descriptions.
const CParamManager& manager()
{
    static const CParamManager m = [] {
        CParamManager table;
        table.initParamDescTable();
        return table;
    }();
    return m;
}

// Returns the values by value, while attribute lines go through the callback into the caller's
// preset; a second read therefore needs a new preset, or its attributes would add to the first's.
ParamProgramme read(PluginSpecific& product, const std::string& path, CPreset& preset)
{
    MemoryFileIO in(&product);
    if (in.OpenAbsolute(path.c_str(), "rt") != 0)
        __builtin_trap();
    ParamProgramme record{};
    // The text may name few parameters or none, so defaults go in before the read.
    record.setToDefault();
    PresetTextFile::Read(&in, record, manager(), [&](const char* text) { return preset.ConsiderAttribut(text); });
    in.Close();
    return record;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PluginSpecific product = PluginSpecific::makeProductRecord();
    // The disk outlives the call; without this the previous input's "again" file would still be
    // there.
    MemoryDisk::clear();
    MemoryDisk::files()["Parametres"] = std::string(reinterpret_cast<const char*>(data), size);

    CPreset preset;
    const ParamProgramme record = read(product, "Parametres", preset);
    // Starting from -1 gives the first id, and a negative answer ends the walk.
    for (int id = manager().getNextParameterID(-1); id >= 0; id = manager().getNextParameterID(id))
        if (!std::isfinite(manager().getParameter(id, &record)))
            __builtin_trap();
    for (const auto& block : record.Courbe)
        for (float p : block.curve)
            if (!std::isfinite(p))
                __builtin_trap();
    // A zero in the last byte guarantees that a string read from either field ends inside it.
    if (record.originPath[sizeof record.originPath - 1] != '\0' ||
        record.programName[sizeof record.programName - 1] != '\0')
        __builtin_trap();

    PresetTextFile::Attributes attributes;
    for (int i = 0; i < preset.GetNbAttributs(); ++i)
    {
        const CAttribut* a = preset.GetAttributAt(i);
        // The null tests come first because building a std::string from null is undefined; 135
        // characters pass, 136 trap.
        if (a->GetAttr() == nullptr || a->GetValue() == nullptr || std::string(a->GetAttr()).size() > 135 ||
            std::string(a->GetValue()).size() > 135)
            __builtin_trap();
        attributes.emplace_back(a->GetAttr(), a->GetValue());
    }

    MemoryDisk::files()["again"] = PresetTextFile::Format(record, manager(), {"B", "S", "P"}, attributes);
    CPreset again;
    const ParamProgramme back = read(product, "again", again);
    // Only the number of attributes is compared, not their text.
    if (again.GetNbAttributs() != preset.GetNbAttributs())
        __builtin_trap();
    for (int id = kParamFirstInternal; id <= CParamManager::kMaxId; ++id)
    {
        const auto* d = manager().find(id);
        if (d == nullptr || d->scrambled == 0 || d->keyName == nullptr)
            continue;
        // Comparing bits is stricter than ==: 0.0f and -0.0f are equal as floats, but 0x00000000
        // and 0x80000000 trap here.
        if (std::bit_cast<uint32_t>(manager().getParameter(id, &back)) !=
            std::bit_cast<uint32_t>(manager().getParameter(id, &record)))
            __builtin_trap();
    }
    return 0;
}
