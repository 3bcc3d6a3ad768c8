// The rewrite of the sound map's cache file that follows renumbered presets reads each line as the
// map's reader does: an entry whose id stands after blanks or a '+' moves with its preset as a
// plain one does, a line the reader skips stays as it was, and no line crosses the reader's length
// limit either way (an entry whose new id would not fit is gone instead).
#include "CPresetCache.h"
#include "SoundMapSupportImpl.h"
#include "PluginSpecific.h"
#include "PresetTreeSnapshot.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;

// Banks of one sub-bank of one preset each, the presets known by their keys, in list order.
PresetTreeSnapshot library(const std::vector<std::uint64_t>& keys)
{
    PresetTreeSnapshot snap;
    for (std::uint64_t key : keys)
    {
        PresetTreeSnapshot::Bank bank;
        bank.name = "Bank" + std::to_string(key);
        PresetTreeSnapshot::SubBank sub;
        sub.name = "Sub";
        PresetTreeSnapshot::Preset preset;
        preset.name = "Preset" + std::to_string(key);
        preset.key = key;
        sub.presets.push_back(preset);
        bank.subBanks.push_back(sub);
        snap.banks.push_back(bank);
    }
    return snap;
}

// The id of the preset of bank b (from 0).
std::string idOf(int bank)
{
    return std::to_string(SoundMapSupportImpl::encodeID(bank, 0, 0));
}

// An entry's line with the given head (what stands before the id's comma) and the author padded
// so that the line, carriage return included, is `length` bytes long.
std::string entryLine(const std::string& head, std::size_t length = 0, const std::string& end = "")
{
    std::string line = head + ",3,1.000000e+01,2.000000e+01,0,0,Lead,Author";
    if (line.size() + end.size() < length)
        line += std::string(length - line.size() - end.size(), 'x');
    return line + end;
}

class CacheIdRewriteTest : public TempDataFolderTest
{
protected:
    CacheIdRewriteTest() { std::filesystem::create_directories(temp.dataFolder() / "save"); }
    std::filesystem::path file() const { return temp.dataFolder() / "save" / "presetCache.dat"; }

    PluginSpecific product = PluginSpecific::makeProductRecord();
};
}  // namespace

TEST_F(CacheIdRewriteTest, EveryLineTheReaderTakesFollowsItsPresetAndNoOtherChanges)
{
    constexpr std::size_t kLimit = CPresetCache::kMaxLine;
    // Ten banks, keys 1..10; then either a bank added in front (every id one bank on, bank 8's
    // 9001001 becomes 10001001, a digit longer) or the first bank deleted (one bank back, bank 9's
    // 10001001 becomes 9001001, a digit shorter, and bank 0's preset is gone).
    const std::vector<std::uint64_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::uint64_t> added = {99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::uint64_t> deleted = {2, 3, 4, 5, 6, 7, 8, 9, 10};

    struct Case
    {
        const char* name;
        const std::vector<std::uint64_t>* after;
        std::string line;      // in the file before
        std::string expected;  // after the rewrite
        int readAs;            // the id the reader gives the line afterwards; 0: it skips the line
    };
    const Case cases[] = {
        {"a plain id", &added, entryLine(idOf(0)), entryLine(idOf(1)), 2001001},
        {"a blank before the id", &added, entryLine(" " + idOf(0)), entryLine(idOf(1)), 2001001},
        {"blanks and a tab before the id", &added, entryLine("  \t" + idOf(3)), entryLine(idOf(4)), 5001001},
        {"a '+' before the id", &added, entryLine("+" + idOf(0)), entryLine(idOf(1)), 2001001},
        {"a blank and a '+'", &added, entryLine(" +" + idOf(2)), entryLine(idOf(3)), 4001001},
        {"leading zeros", &added, entryLine("000" + idOf(0)), entryLine(idOf(1)), 2001001},
        {"a DOS line end", &added, entryLine(idOf(0), 0, "\r"), entryLine(idOf(1), 0, "\r"), 2001001},
        {"a preset that is gone", &deleted, entryLine(" " + idOf(0)), entryLine("-1"), -1},
        {"a gone entry stays gone", &added, entryLine("-1"), entryLine("-1"), -1},
        // At the reader's limit: the longer id would carry the line past it, where the reader
        // would lose the entry; it is gone instead, and still read.
        {"at the limit, a longer id", &added, entryLine(idOf(8), kLimit), entryLine("-1", kLimit - 5), -1},
        {"at the limit with a DOS line end", &added, entryLine(idOf(8), kLimit, "\r"),
         entryLine("-1", kLimit - 5, "\r"), -1},
        // Blanks before the id make the room it needs.
        {"at the limit, blanks before", &added, entryLine("  " + idOf(8), kLimit), entryLine(idOf(9), kLimit - 1),
         10001001},
        // Lines the reader skips stay as they were, and skipped: over the limit, whether the new id
        // would be shorter (bringing the line under the limit) or longer, and any other line the
        // reader does not take.
        {"over the limit, a shorter id", &deleted, entryLine(idOf(9), kLimit + 1), entryLine(idOf(9), kLimit + 1), 0},
        {"over the limit, a longer id", &added, entryLine(idOf(8), kLimit + 1), entryLine(idOf(8), kLimit + 1), 0},
        {"over the limit with a DOS line end", &deleted, entryLine(idOf(9), kLimit + 1, "\r"),
         entryLine(idOf(9), kLimit + 1, "\r"), 0},
        {"a type without a colour", &added, idOf(0) + ",12,1,1,0,0,Lead,Author", idOf(0) + ",12,1,1,0,0,Lead,Author", 0},
        {"a position that is no number", &added, idOf(0) + ",1,nan,1,0,0,Lead,Author",
         idOf(0) + ",1,nan,1,0,0,Lead,Author", 0},
        {"no name", &added, idOf(0) + ",1,1,1,0,0,", idOf(0) + ",1,1,1,0,0,", 0},
        {"two '+'", &added, entryLine("++" + idOf(0)), entryLine("++" + idOf(0)), 0},
        {"an id alone", &added, idOf(0), idOf(0), 0},
    };
    // A plain entry ahead of each case's line, so that the file always has an id that moves.
    const std::string first = entryLine(idOf(4)) + "\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string moved = entryLine(c.after == &deleted ? idOf(3) : idOf(5)) + "\n";
        TempDataFolder::writeFile(file(), first + c.line + "\n");
        CPresetCache::followPresetsInFile(&product, library(ten), library(*c.after));
        EXPECT_EQ(readBytes(file()), moved + c.expected + "\n");

        CPresetCache cache;
        ASSERT_TRUE(cache.loadCache("save/presetCache.dat", &product));
        EXPECT_EQ(cache.getEntries().size(), c.readAs != 0 ? 2u : 1u);
        if (c.readAs != 0 && cache.getEntries().size() == 2)
            EXPECT_EQ(cache.getEntries()[1].presetId, c.readAs);
    }
}
