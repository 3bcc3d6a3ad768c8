#pragma once

// Helpers of the instrument's tests: program records as host chunks, a preset library written
// into a data folder the way the preset tree keeps it, and small measurements of rendered audio.
// Header-only; the tests that include it link the plug-in library.

#include "CParamManager.h"
#include "ParamProgramme.h"
#include "PresetTextFile.h"
#include "TempDataFolder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kleo::test
{
using RecordEdit = std::function<void(ParamProgramme&)>;

inline ParamProgramme defaultRecord()
{
    ParamProgramme record{};
    record.setToDefault();
    return record;
}

// A chunk's bytes with some fields changed (a chunk shorter than the record is padded with the
// defaults).
inline std::vector<std::uint8_t> editChunk(const std::vector<std::uint8_t>& chunk, const RecordEdit& edit)
{
    ParamProgramme record = defaultRecord();
    if (!chunk.empty())
        std::memcpy(&record, chunk.data(), std::min(chunk.size(), sizeof record));
    edit(record);
    std::vector<std::uint8_t> out(sizeof record);
    std::memcpy(out.data(), &record, sizeof record);
    return out;
}

inline std::vector<std::uint8_t> byteSwapped(std::vector<std::uint8_t> chunk)
{
    for (std::size_t i = 0; i + 4 <= chunk.size(); i += 4)
    {
        std::swap(chunk[i], chunk[i + 3]);
        std::swap(chunk[i + 1], chunk[i + 2]);
    }
    return chunk;
}

struct PresetSpec
{
    std::string name;
    RecordEdit edit;
};

struct SubBankSpec
{
    std::string name;
    std::vector<PresetSpec> presets;
};

// Bank i of the data folder: save/P<i> with its name file, sub-banks B<j> and presets I<k>, each
// preset a parameter file of the default record changed by its edit.
inline void writeBank(const std::filesystem::path& dataFolder, int i, const std::string& name,
                      const std::vector<SubBankSpec>& subBanks)
{
    CParamManager manager;
    manager.initParamDescTable();
    const auto bank = dataFolder / "save" / ("P" + std::to_string(i));
    TempDataFolder::writeFile(bank / "NomPreset", name);
    for (std::size_t j = 0; j < subBanks.size(); ++j)
    {
        const auto sub = bank / ("B" + std::to_string(j));
        std::filesystem::create_directories(sub);
        TempDataFolder::writeFile(sub / "NomBanque", subBanks[j].name);
        for (std::size_t k = 0; k < subBanks[j].presets.size(); ++k)
        {
            const PresetSpec& spec = subBanks[j].presets[k];
            ParamProgramme record = defaultRecord();
            if (spec.edit)
                spec.edit(record);
            const auto dir = sub / ("I" + std::to_string(k));
            TempDataFolder::writeFile(dir / "NomInstrument", spec.name);
            const PresetTextFile::Names names{name.c_str(), subBanks[j].name.c_str(), spec.name.c_str()};
            TempDataFolder::writeFile(dir / "Parametres", PresetTextFile::Format(record, manager, names, {}));
        }
    }
}

// ---- measurements ----------------------------------------------------------------------------------

// First sample whose magnitude exceeds the threshold, or -1.
inline long firstAbove(const std::vector<float>& x, float threshold = 0.0f, std::size_t from = 0)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

inline double windowRms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    to = std::min(to, x.size());
    if (from >= to)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}
} // namespace kleo::test
