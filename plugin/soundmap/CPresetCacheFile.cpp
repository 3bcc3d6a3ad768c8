// The rewrite of the sound map's cache file when presets move. The plug-in's library compiles this
// file and the line reader it shares with the map's own reader (PresetCacheLine): the preset tree
// calls the rewrite, through the handler the plug-in gives it, whether or not a map was ever
// opened in the process.
#include "CPresetCache.h"

#include "CCPFileIO.h"
#include "KleoDiskText.h"
#include "PluginSpecific.h"
#include "PresetCacheLine.h"
#include "PresetTreeSnapshot.h"
#include "SoundMapSupportImpl.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace
{
// Far beyond any cache file the map writes (one line of at most 256 bytes per preset).
constexpr std::size_t kMaxCacheFileBytes = 64 * 1024 * 1024;

const PresetTreeSnapshot::Preset* presetAt(const PresetTreeSnapshot& snap, int bank, int subBank, int preset)
{
    if (bank < 0 || bank >= static_cast<int>(snap.banks.size()))
        return nullptr;
    const auto& subs = snap.banks[static_cast<std::size_t>(bank)].subBanks;
    if (subBank < 0 || subBank >= static_cast<int>(subs.size()))
        return nullptr;
    const auto& presets = subs[static_cast<std::size_t>(subBank)].presets;
    if (preset < 0 || preset >= static_cast<int>(presets.size()))
        return nullptr;
    return &presets[static_cast<std::size_t>(preset)];
}
}  // namespace

void CPresetCache::followPresetsInFile(PluginSpecific* product, const PresetTreeSnapshot& before,
                                       const PresetTreeSnapshot& after)
{
    if (product == nullptr)
        return;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    std::string data;
    io->GetSavePath(data);
    const std::string path = product->presetRoot + product->separator + kFileName;
    std::string old;
    if (data.empty() || !io->FileExists(path.c_str())
        || !kleo::disk::readRegularFile(std::filesystem::path(data) / path, kMaxCacheFileBytes, old))
        return;

    std::unordered_map<std::uint64_t, int> placeOf;
    for (int b = 0; b < static_cast<int>(after.banks.size()); ++b)
        for (int j = 0; j < static_cast<int>(after.banks[static_cast<std::size_t>(b)].subBanks.size()); ++j)
        {
            const auto& presets = after.banks[static_cast<std::size_t>(b)].subBanks[static_cast<std::size_t>(j)].presets;
            for (int k = 0; k < static_cast<int>(presets.size()); ++k)
                placeOf[presets[static_cast<std::size_t>(k)].key] = SoundMapSupportImpl::encodeID(b, j, k);
        }

    // An id that no place gives names no preset whatever moves (a damaged line's): it stays.
    auto placeNow = [&](int32_t id) -> int32_t {
        int b, j, k;
        SoundMapSupportImpl::decodeID(id, b, j, k);
        if (SoundMapSupportImpl::encodeID(b, j, k) != id)
            return id;
        const PresetTreeSnapshot::Preset* was = presetAt(before, b, j, k);
        const auto now = was != nullptr ? placeOf.find(was->key) : placeOf.end();
        return now != placeOf.end() ? now->second : PresetCacheLine::kGone;
    };
    bool changed = false;
    const std::string text = PresetCacheLine::followMoves(old, placeNow, changed);
    if (!changed)
        return;
    // Written whole beside the old file and moved over it. When that fails (a full disk), a file
    // left as it was would send its markers to the presets now at their old places: it goes.
    if (io->WriteWholeFile(path, text, "wb") != 0)
        io->Delete(path.c_str());
}
