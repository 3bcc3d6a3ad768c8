// Feeds any bytes, as a sound map cache file and a renumbering of the library, to the rewrite
// that gives the file's ids their presets' new places (PresetCacheLine::followMoves, as the
// plug-in runs it when presets move), then reads the file before and after with the map's own
// reader. Every entry the reader took before it takes after, in the same order and unchanged but
// for its id, which follows its preset or becomes -1 (gone) where the new id would not fit the
// line; a line the reader skipped stays as it was, byte for byte, and is still skipped.
//
// Input: 5 bytes of renumbering (bank, sub-bank and preset shifts, a gone pattern, a large bank
// shift that changes the ids' length), then the file.
#include "CPresetCache.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"
#include "PresetCacheLine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The preset id code of the plug-in (SoundMapSupportImpl::encodeID/decodeID).
int32_t encode(int64_t bank, int64_t subBank, int64_t preset)
{
    if (bank < 0 || bank > 2146 || subBank < 0 || subBank > 998 || preset < 0 || preset > 998)
        return -1;
    return static_cast<int32_t>((bank + 1) * 1000000 + (subBank + 1) * 1000 + (preset + 1));
}

struct Renumbering
{
    int bankShift = 0, subShift = 0, presetShift = 0;
    unsigned gonePattern = 0;

    // As the plug-in's rewrite asks: an id that no place gives stays, one whose preset is gone
    // becomes -1, every other its preset's new place.
    int32_t placeNow(int32_t id) const
    {
        const int64_t preset = id % 1000 - 1, subBank = id / 1000 - (id / 1000000) * 1000 - 1, bank = id / 1000000 - 1;
        if (encode(bank, subBank, preset) != id)
            return id;
        if (gonePattern != 0 && (static_cast<uint32_t>(id) * 2654435761u >> 28) % 8 < gonePattern % 8)
            return PresetCacheLine::kGone;
        return encode(bank + bankShift, subBank + subShift, preset + presetShift);
    }
};

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<CPresetCacheEntry> readWithTheMapsReader(const std::string& text)
{
    constexpr const char* kPath = "save/presetCache.dat";
    MemoryDisk::clear();
    MemoryDisk::files()[kPath] = text;
    PluginSpecific product = PluginSpecific::makeProductRecord();
    CPresetCache cache;
    check(cache.loadCache(kPath, &product));
    return cache.getEntries();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::size_t kHeader = 5;
    uint8_t header[kHeader] = {};
    std::memcpy(header, data, std::min(size, kHeader));
    Renumbering moves;
    moves.bankShift = static_cast<int8_t>(header[0]) % 4;
    moves.subShift = static_cast<int8_t>(header[1]) % 4;
    moves.presetShift = static_cast<int8_t>(header[2]) % 4;
    moves.gonePattern = header[3];
    // A bank moved far enough gives ids of more (or fewer) digits: 8 from 7, 10 from 9.
    static constexpr int kFar[4] = {0, 9, 99, 1999};
    moves.bankShift += (header[4] & 0x80 ? -1 : 1) * kFar[header[4] % 4];
    const std::string file = size > kHeader ? std::string(reinterpret_cast<const char*>(data) + kHeader, size - kHeader)
                                            : std::string();

    bool changed = false;
    const std::string rewritten =
        PresetCacheLine::followMoves(file, [&](int32_t id) { return moves.placeNow(id); }, changed);

    // Line by line: the same lines, the skipped ones as they were, the entries' tails unchanged.
    const auto before = linesOf(file), after = linesOf(rewritten);
    check(before.size() == after.size());
    bool anyChanged = false;
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        CPresetCacheEntry was, now;
        const bool read = CPresetCache::parseLine(before[i], was);
        check(read == CPresetCache::parseLine(after[i], now));
        if (!read)
        {
            check(before[i] == after[i]);
            continue;
        }
        PresetCacheLine head;
        check(head.read(before[i]));
        const std::string_view tail = before[i].substr(head.headLength);
        check(after[i].size() >= tail.size() && after[i].substr(after[i].size() - tail.size()) == tail);
        if (now.presetId == was.presetId)
            check(before[i] == after[i]);
        // Gone in place of the new id only where the new id would carry the line past the limit.
        const int32_t expected = moves.placeNow(was.presetId);
        if (now.presetId != expected)
            check(now.presetId == PresetCacheLine::kGone
                  && tail.size() + std::to_string(expected).size() > PresetCacheLine::kMaxLength);
        anyChanged |= before[i] != after[i];
    }
    check(anyChanged == changed);
    check(changed || rewritten == file);

    // Entry by entry, as the map's reader sees the file.
    const auto old = readWithTheMapsReader(file), fresh = readWithTheMapsReader(rewritten);
    check(old.size() == fresh.size());
    for (std::size_t k = 0; k < old.size(); ++k)
    {
        const CPresetCacheEntry& a = old[k];
        const CPresetCacheEntry& b = fresh[k];
        const int32_t expected = moves.placeNow(a.presetId);
        check(b.presetId == expected || b.presetId == PresetCacheLine::kGone);
        check(a.instType == b.instType && a.flag1 == b.flag1 && a.flag2 == b.flag2);
        check(std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0);
        check(std::memcmp(a.name, b.name, sizeof a.name) == 0 && std::memcmp(a.author, b.author, sizeof a.author) == 0);
    }
    return 0;
}
