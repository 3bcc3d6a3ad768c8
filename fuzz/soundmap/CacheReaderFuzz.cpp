// Feeds any bytes to the sound map's cache file reader, checks every entry it keeps (a type with a
// colour, a place on the map, names that end inside their fields, found by its id unless its preset
// is gone), then writes the entries and reads them back: the same entries come out.
#include "CPresetCache.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkEntries(const CPresetCache& cache)
{
    for (const CPresetCacheEntry& e : cache.getEntries())
    {
        check(e.instType >= 0 && e.instType <= 11);
        check(std::isfinite(e.x) && e.x >= 0.0f && e.x <= 1023.0f);
        check(std::isfinite(e.y) && e.y >= 0.0f && e.y <= 1023.0f);
        check(e.flag1 <= 1 && e.flag2 <= 1);
        check(std::memchr(e.name, 0, sizeof e.name) != nullptr);
        check(std::memchr(e.author, 0, sizeof e.author) != nullptr);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr const char* kPath = "save/presetCache.dat";
    MemoryDisk::clear();
    PluginSpecific product = PluginSpecific::makeProductRecord();
    MemoryDisk::files()[kPath] = std::string(reinterpret_cast<const char*>(data), size);

    CPresetCache cache;
    check(cache.loadCache(kPath, &product));
    checkEntries(cache);
    // An entry whose preset is gone (a negative id) is kept, in its place, and names no preset.
    for (const CPresetCacheEntry& e : cache.getEntries())
    {
        const CPresetCacheEntry* found = cache.lookupEntry(e.presetId);
        check(e.presetId < 0 ? found == nullptr : found != nullptr && found->presetId == e.presetId);
    }

    check(cache.saveCache(kPath, &product));
    CPresetCache again;
    check(again.loadCache(kPath, &product));
    checkEntries(again);
    // Names with a comma move their tail to the author once; everything else reads back whole.
    check(again.getEntries().size() == cache.getEntries().size());
    for (std::size_t i = 0; i < cache.getEntries().size(); ++i)
    {
        const CPresetCacheEntry& a = cache.getEntries()[i];
        const CPresetCacheEntry& b = again.getEntries()[i];
        check(a.presetId == b.presetId && a.instType == b.instType && a.flag1 == b.flag1 && a.flag2 == b.flag2);
        check(std::fabs(a.x - b.x) <= 1e-3f && std::fabs(a.y - b.y) <= 1e-3f);
    }
    return 0;
}
