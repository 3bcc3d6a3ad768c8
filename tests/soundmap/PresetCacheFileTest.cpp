/*
 * Checks the text file of the preset cache, where an entry is one line of id, type, x, y, two
 * flags, name and author with commas between. Saving must give the same bytes under a
 * comma-decimal locale and leave the old file whole when it fails. Loading drops a bad line alone,
 * and returns false with the entries untouched when the file is missing or is a FIFO or a device.
 * The last tests cover lookup by id, the packing of preset ids and the type part of the feature
 * vector.
 */
#include "CPresetCache.h"
#include "ChildProcess.h"
#include "PluginSpecific.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;

constexpr const char* kCachePath = "save/presetCache.dat";

// Copies one byte less than each text field holds, so the terminator relies on a new entry being
// zeroed.
CPresetCacheEntry entry(int id, int type, float x, float y, const char* name, const char* author, int flag1 = 0,
                        int flag2 = 0)
{
    CPresetCacheEntry e;
    e.presetId = id;
    e.instType = type;
    e.x = x;
    e.y = y;
    e.flag1 = static_cast<uint8_t>(flag1);
    e.flag2 = static_cast<uint8_t>(flag2);
    std::strncpy(e.name, name, sizeof e.name - 1);
    std::strncpy(e.author, author, sizeof e.author - 1);
    return e;
}

// Bars between the fields show which field a stray comma landed in. std::to_string follows the C
// locale, so the expected texts hold only where the decimal mark is a point.
std::string describe(const CPresetCacheEntry& e)
{
    return std::to_string(e.presetId) + "|" + std::to_string(e.instType) + "|" + std::to_string(e.x) + "|"
         + std::to_string(e.y) + "|" + std::to_string(e.flag1) + std::to_string(e.flag2) + "|" + e.name + "|" + e.author;
}

std::vector<std::string> describe(const CPresetCache& cache)
{
    std::vector<std::string> out;
    for (const auto& e : cache.getEntries())
        out.push_back(describe(e));
    return out;
}

class PresetCacheFileTest : public TempDataFolderTest
{
protected:
    PresetCacheFileTest() { std::filesystem::create_directories(temp.dataFolder() / "save"); }
    std::filesystem::path file() const { return temp.dataFolder() / kCachePath; }

    PluginSpecific product = PluginSpecific::makeProductRecord();
};
}  // namespace

TEST_F(PresetCacheFileTest, LinesAreWrittenInTheCacheFormat)
{
    CPresetCache cache;
    cache.getEntries() = {entry(1001001, 1, 511.5f, 3.0f, "Soft Pad 2", "Studio"),
                          entry(2003004, 11, 0.0f, 1023.0f, "Keys", "Velvet Bank", 1, 0)};
    ASSERT_TRUE(cache.saveCache(kCachePath, &product));
    EXPECT_EQ(readBytes(file()),
              "1001001,1,5.115000e+02,3.000000e+00,0,0,Soft Pad 2,Studio\n"
              "2003004,11,0.000000e+00,1.023000e+03,1,0,Keys,Velvet Bank\n");
}

TEST_F(PresetCacheFileTest, SavedEntriesReadBackTheSameAlsoUnderACommaDecimalLocale)
{
    CPresetCache saved;
    // Picked for the edges: empty texts, a name and an author of 23 characters each, and positions
    // with more digits than the file keeps.
    saved.getEntries() = {
        entry(1001001, 1, 511.5f, 3.0f, "Soft Pad 2", "Studio"),
        entry(1001002, 0, 0.0f, 1023.0f, "", "", 1, 1),
        entry(1002001, 7, 123.456789f, 987.654321f, "Twenty-three characters", "An author of the same!!", 0, 1),
        entry(3999999, 11, 1e-3f, 1022.9999f, "x", "y"),
    };
    CPresetCache plain;
    ASSERT_TRUE(saved.saveCache(kCachePath, &product));
    ASSERT_TRUE(plain.loadCache(kCachePath, &product));
    // Taken before the locale changes, as the bytes that the second save must repeat.
    const std::string bytes = readBytes(file());

    CommaDecimalLocale comma(temp.root() / "locale");
    if (!comma.active())
        GTEST_SKIP() << "localedef could not make a comma-decimal locale";
    // The save and the load below both run under the comma locale, where a position written as
    // 5,115000e+02 would split into two fields.
    CPresetCache underComma;
    ASSERT_TRUE(saved.saveCache(kCachePath, &product));
    EXPECT_EQ(readBytes(file()), bytes) << "the file does not depend on the locale";
    ASSERT_TRUE(underComma.loadCache(kCachePath, &product));

    ASSERT_EQ(plain.getEntries().size(), saved.getEntries().size());
    for (const CPresetCache* read : {&plain, &underComma})
        for (std::size_t i = 0; i < saved.getEntries().size(); ++i)
        {
            SCOPED_TRACE(i);
            const auto& a = saved.getEntries()[i];
            const auto& b = read->getEntries()[i];
            EXPECT_EQ(b.presetId, a.presetId);
            EXPECT_EQ(b.instType, a.instType);
            // Seven significant digits survive the exponent form.
            EXPECT_NEAR(b.x, a.x, std::fabs(a.x) * 1e-6f + 1e-9f);
            // 1022.9999 is written as 1.023000e+03, about 0.0001 off, which the relative tolerance
            // of about 0.001 allows.
            EXPECT_NEAR(b.y, a.y, std::fabs(a.y) * 1e-6f + 1e-9f);
            EXPECT_EQ(b.flag1, a.flag1);
            EXPECT_EQ(b.flag2, a.flag2);
            EXPECT_STREQ(b.name, a.name);
            EXPECT_STREQ(b.author, a.author);
        }
}

// Every line a reader may meet: each bad one is skipped whole, the good ones around it are kept.
TEST_F(PresetCacheFileTest, BadLinesAreSkippedAndTheRestRead)
{
    const std::string longName(300, 'n');
    struct Case
    {
        const char* name;
        std::string line;
        const char* expected;  // the entry as read, or null when the line is skipped
    };
    // In the case of exactly 255 characters, the fields before the name take 18 and the ending
    // takes 2, which leaves 235 for the name, of which 23 are kept. A finite position out of range
    // is clamped to 0 or 1023, while a type out of range or a position that is not finite drops
    // the line. After the flags only the first comma separates, so a further comma belongs to the
    // author.
    const Case cases[] = {
        {"good", "1001001,1,5.115000e+02,3.000000e+00,0,0,Soft Pad 2,Studio", "1001001|1|511.500000|3.000000|00|Soft Pad 2|Studio"},
        {"short", "1001001,1,5.0e+02", nullptr},
        {"six fields and nothing after", "1001001,1,1,1,0,0,", nullptr},
        {"no comma after the flags", "1001001,1,1,1,0,0", nullptr},
        {"over 255 characters", "1001001,1,1,1,0,0," + longName + ",a", nullptr},
        {"exactly 255 characters", "1001001,1,1,1,0,0," + std::string(255 - 18 - 2, 'n') + ",a",
         "1001001|1|1.000000|1.000000|00|nnnnnnnnnnnnnnnnnnnnnnn|a"},
        {"type 12", "1001001,12,1,1,0,0,a,b", nullptr},
        {"type -1", "1001001,-1,1,1,0,0,a,b", nullptr},
        {"x not a number", "1001001,1,nan,1,0,0,a,b", nullptr},
        {"y infinite", "1001001,1,1,inf,0,0,a,b", nullptr},
        {"positions beyond the map are clamped", "1001001,1,1e9,-5,0,0,a,b", "1001001|1|1023.000000|0.000000|00|a|b"},
        {"no author", "1001002,2,1.0e+01,2.0e+01,0,0,Lonely", "1001002|2|10.000000|20.000000|00|Lonely|"},
        {"a comma in a name goes to the author", "1001003,3,1,1,0,0,Soft, Pad,Studio", "1001003|3|1.000000|1.000000|00|Soft| Pad,Studio"},
        {"flags other than 0 read as 1", "1001004,4,1,1,7,-2,a,b", "1001004|4|1.000000|1.000000|11|a|b"},
        {"names cut to 23", "1001005,5,1,1,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZ,abcdefghijklmnopqrstuvwxyz",
         "1001005|5|1.000000|1.000000|00|ABCDEFGHIJKLMNOPQRSTUVW|abcdefghijklmnopqrstuvw"},
        {"DOS line end", "1001006,6,1,1,0,0,a,b\r", "1001006|6|1.000000|1.000000|00|a|b"},
        {"blanks before numbers as scanf skips them", " 1001007, 7, 1, +1,0,0,a b,c d", "1001007|7|1.000000|1.000000|00|a b|c d"},
        {"an id beyond an int", "99999999999,1,1,1,0,0,a,b", nullptr},
        {"letters for a number", "abc,1,1,1,0,0,a,b", nullptr},
        {"empty line", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A good line on each side shows that the reader finds its place again after the bad one.
        // The last line has no line end and must still be read.
        writeBytes(file(), "1,0,0,0,0,0,before,x\n" + c.line + "\n2,0,0,0,0,0,after,x");
        CPresetCache cache;
        ASSERT_TRUE(cache.loadCache(kCachePath, &product));
        std::vector<std::string> expected = {"1|0|0.000000|0.000000|00|before|x"};
        if (c.expected != nullptr)
            expected.push_back(c.expected);
        expected.push_back("2|0|0.000000|0.000000|00|after|x");
        EXPECT_EQ(describe(cache), expected);
    }
}

TEST_F(PresetCacheFileTest, MissingOrEmptyFilesAndFailedSaves)
{
    CPresetCache cache;
    cache.getEntries() = {entry(1001001, 1, 1.0f, 2.0f, "kept", "here")};
    // Missing: the entries stay.
    EXPECT_FALSE(cache.loadCache(kCachePath, &product));
    EXPECT_EQ(cache.getEntries().size(), 1u);
    // Empty: no entry.
    writeBytes(file(), "");
    EXPECT_TRUE(cache.loadCache(kCachePath, &product));
    EXPECT_TRUE(cache.getEntries().empty());

    // A save that cannot open or cannot finish keeps the old file whole.
    const std::string old = "1001001,1,1,1,0,0,old,file\n";
    writeBytes(file(), old);
    CPresetCache big;
    // Each line takes at least 66 bytes, so 200 of them go far beyond the 512-byte limit set
    // below.
    for (int i = 0; i < 200; ++i)
        big.getEntries().push_back(entry(1001001 + i, i % 12, 1.0f, 2.0f, "a preset name", "a bank name"));
    // Saving under another name first shows that these entries can be written, so the failures
    // below come from the limits.
    ASSERT_TRUE(big.saveCache("save/another.dat", &product));
    {
        // The block ends the shortage before readBytes has to open the file.
        NoMoreOpenFiles noFiles;
        EXPECT_FALSE(big.saveCache(kCachePath, &product));
    }
    EXPECT_EQ(readBytes(file()), old);
    {
        FileSizeLimit small(512);
        EXPECT_FALSE(big.saveCache(kCachePath, &product));
    }
    EXPECT_EQ(readBytes(file()), old);
    // Paths outside the data folder are refused.
    EXPECT_FALSE(big.saveCache("../escaped.dat", &product));
    EXPECT_FALSE(std::filesystem::exists(temp.dataRoot() / "escaped.dat"));
    // With the limits gone the same object saves, so a failed save leaves nothing behind that
    // stops a later one.
    EXPECT_TRUE(big.saveCache(kCachePath, &product));
    EXPECT_NE(readBytes(file()), old);
}

// The map reads its cache on the GUI thread: a cache that is a FIFO (which blocks whoever opens
// it) or a link to /dev/zero (which never ends) is not read at all, and the entries stay. Run in a
// child process, so a read that blocks fails the test.
TEST_F(PresetCacheFileTest, AFifoOrADeviceAsTheCacheIsNotRead)
{
    for (const bool fifo : {true, false})
    {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
        // On the second pass the FIFO is still there, and a link cannot be made over an existing
        // name.
        std::filesystem::remove(file());
        if (fifo)
            ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", file());
        // The child makes its own cache with one entry and hands back only a text; the 1 in it
        // shows that the entry was kept.
        const auto answer = runInChild([this] {
            CPresetCache cache;
            cache.getEntries() = {entry(1001001, 1, 1.0f, 2.0f, "kept", "here")};
            const bool read = cache.loadCache(kCachePath, &product);
            return std::string(read ? "read " : "not read ") + std::to_string(cache.getEntries().size());
        });
        ASSERT_TRUE(answer.has_value()) << "the read blocked";
        EXPECT_EQ(*answer, "not read 1");
    }
}

TEST_F(PresetCacheFileTest, LookupFindsTheFirstEntryWithTheId)
{
    CPresetCache cache;
    cache.getEntries() = {entry(1001001, 1, 1, 1, "first", ""), entry(1001002, 2, 2, 2, "other", ""),
                          entry(1001001, 3, 3, 3, "second", "")};
    ASSERT_NE(cache.lookupEntry(1001001), nullptr);
    EXPECT_STREQ(cache.lookupEntry(1001001)->name, "first");
    // The pointer leads into the vector of entries itself, so it holds only until that vector
    // reallocates or is replaced.
    EXPECT_EQ(cache.lookupEntry(1001002), &cache.getEntries()[1]);
    EXPECT_EQ(cache.lookupEntry(4004004), nullptr);
}

TEST(PresetCacheIdTest, IdsEncodeAsThePluginDoes)
{
    EXPECT_EQ(GetId(0, 0, 0), 1001001);
    // Each index is raised by one and the last two get three digits each: 2 * 1000000 + 3 * 1000 +
    // 4.
    EXPECT_EQ(GetId(1, 2, 3), 2003004);
    EXPECT_EQ(GetId(-1, 0, 0), -1);
    // 999 + 1 would need a fourth digit and run into the first index, and 5001 * 1000000 is beyond
    // a 32-bit int, so both give -1.
    EXPECT_EQ(GetId(0, 999, 0), -1);
    EXPECT_EQ(GetId(5000, 0, 0), -1);
}

TEST(PresetCacheIdTest, InstrumentContributionPutsTheWeightAtTheType)
{
    std::vector<float> v = {9.0f};
    // Twelve values are appended after what v already holds, so type 3 lands at index 1 + 3 = 4.
    CPresetCache::buildInstContrib(3, 7.0f, v);
    EXPECT_EQ(v, (std::vector<float>{9, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    v.clear();
    // Types run from 0 to 11; type 12 still appends twelve values, all 0, so the vector keeps its
    // length.
    CPresetCache::buildInstContrib(12, 7.0f, v);
    EXPECT_EQ(v, std::vector<float>(12, 0.0f));
}
