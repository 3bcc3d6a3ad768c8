#pragma once

// Generated preset libraries for the sound map's tests and benchmarks: presets of several
// instrument types, each type in a sub-bank named as the plug-in's type table names it, each
// preset its type's centre in a few continuous parameters plus seeded noise, written into a data
// folder as the preset tree keeps it. Header-only; users link the plug-in library.

#include "CParamManager.h"
#include "KleoVarnVTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kleo::test
{
// A sub-bank name that the plug-in's type table maps to each type 0..11 (type 0: any other name).
inline const char* subBankNameOfType(int type)
{
    static const char* const names[12] = {"Misc",       "Pads",     "Bass",    "Leads", "Effects", "FM",
                                          "Brass",      "Percussion", "Arpeggio", "Tolvane", "Guitar", "Keyboards"};
    return names[std::clamp(type, 0, 11)];
}

// Continuous parameters that normalisation leaves alone, with sound-map weights: cut-off,
// emphasis and amount (10), the filter and amplifier attacks (10), decays, sustains and the LFO
// rate (6).
inline const std::vector<int>& generatedParameterIds()
{
    static const std::vector<int> ids = {26, 27, 28, 29, 32, 30, 31, 33, 34, 35};
    return ids;
}

struct GeneratedPreset
{
    int type = 0;
    std::vector<float> values;  // one per generatedParameterIds()
};

struct GeneratedLibraryOptions
{
    int presets = 30;
    int types = 3;         // types 0..types-1 when `typeList` is empty
    std::vector<int> typeList = {};
    unsigned seed = 1;
    float spread = 0.04f;  // standard deviation of the noise around a type's centre
};

// Values of a parameter set into a default record.
inline RecordEdit setValues(const std::vector<int>& ids, const std::vector<float>& values)
{
    return [ids, values](ParamProgramme& record) {
        CParamManager manager;
        manager.initParamDescTable();
        for (std::size_t k = 0; k < ids.size() && k < values.size(); ++k)
            manager.setParameter(ids[k], values[k], &record);
    };
}

// Writes bank 0 "Generated" with one sub-bank per type (presets dealt to the types in turn) and
// answers the presets in the plug-in's walk order (sub-bank by sub-bank).
inline std::vector<GeneratedPreset> writeGeneratedLibrary(const std::filesystem::path& dataFolder,
                                                          const GeneratedLibraryOptions& options)
{
    std::vector<int> types = options.typeList;
    if (types.empty())
        for (int t = 0; t < options.types; ++t)
            types.push_back(t);
    const std::vector<int>& ids = generatedParameterIds();

    std::mt19937 random(options.seed);
    std::uniform_real_distribution<float> centreOf(0.15f, 0.85f);
    std::normal_distribution<float> noise(0.0f, options.spread);
    std::vector<std::vector<float>> centres(types.size());
    for (auto& c : centres)
        for (std::size_t k = 0; k < ids.size(); ++k)
            c.push_back(centreOf(random));

    std::vector<std::vector<GeneratedPreset>> bySubBank(types.size());
    for (int p = 0; p < options.presets; ++p)
    {
        const std::size_t t = static_cast<std::size_t>(p) % types.size();
        GeneratedPreset preset;
        preset.type = types[t];
        for (float centre : centres[t])
            preset.values.push_back(std::clamp(centre + noise(random), 0.0f, 1.0f));
        bySubBank[t].push_back(std::move(preset));
    }

    // A sub-bank holds fewer than 999 presets (the preset id's limit): a large type gets several.
    constexpr std::size_t kPerSubBank = 900;
    std::vector<SubBankSpec> subBanks;
    std::vector<GeneratedPreset> walk;
    for (std::size_t t = 0; t < types.size(); ++t)
        for (std::size_t first = 0; first < std::max<std::size_t>(bySubBank[t].size(), 1); first += kPerSubBank)
        {
            SubBankSpec sub{subBankNameOfType(types[t]), {}};
            for (std::size_t k = first; k < std::min(bySubBank[t].size(), first + kPerSubBank); ++k)
            {
                const GeneratedPreset& preset = bySubBank[t][k];
                sub.presets.push_back(
                    {"G" + std::to_string(types[t]) + "-" + std::to_string(k), setValues(ids, preset.values)});
                walk.push_back(preset);
            }
            subBanks.push_back(std::move(sub));
        }
    writeBank(dataFolder, 0, "Generated", subBanks);
    return walk;
}
}  // namespace kleo::test
