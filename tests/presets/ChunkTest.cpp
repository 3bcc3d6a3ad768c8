/*
 * Checks the record layer that exchange files are built on: a four-byte id, a two-byte length and
 * up to 512 bytes of data. A CChunk is attached to an open file, then either filled and written or
 * read record by record, and it keeps its last contents between calls. The tests fix the exact
 * bytes, the limits and the status for each misuse.
 */
#include "CChunk.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kleo::test::record;
using kleo::test::StorageTest;
using namespace FileIOStatus;

class ChunkTest : public StorageTest
{
protected:
    // Attaches a chunk to a new file, lets the callback write through it, then closes the file and
    // returns its bytes. The chunk works on a file that f owns, so the callback must finish its
    // writes before returning.
    std::string writeRecords(const std::function<void(CChunk&)>& fill)
    {
        auto f = io();
        EXPECT_EQ(f->Open("c", "wb"), 0);
        CChunk chunk;
        EXPECT_EQ(chunk.SetFile(f.get()), 0);
        fill(chunk);
        f->Close();
        return read("c");
    }
};

TEST_F(ChunkTest, RecordLayout)
{
    const auto bytes = writeRecords([](CChunk& c) {
        c.SetID("NBSB");
        c.SetDatas("07", 2);
        EXPECT_EQ(c.Write(), 0);
        // An id longer than four characters is cut to four, so the trailing space is not stored.
        // Empty data still makes a record of six bytes, giving 8 + 6 = 14 in all.
        c.SetID("BANK ");
        c.SetDatas("", 0);
        EXPECT_EQ(c.Write(), 0);
    });
    EXPECT_EQ(bytes, std::string("NBSB\x00\x02" "07" "BANK\x00\x00", 14));
}

TEST_F(ChunkTest, RefusedDataKeepsThePreviousRecord)
{
    const std::string big(513, 'x');
    const auto bytes = writeRecords([&](CChunk& c) {
        c.SetID("PARV");
        EXPECT_EQ(c.SetDatas("ok", 2), 0);
        // 513 bytes is one over the limit. None of the refused calls touches the stored data, so
        // the next write still gives "ok". The id stays set as well, and the 512-byte record goes
        // out as PARV.
        EXPECT_EQ(c.SetDatas(big.c_str(), 513), kTooLong);
        EXPECT_EQ(c.SetDatas(big), kTooLong);
        EXPECT_EQ(c.SetDatas(nullptr, 1), kBadArgument);
        EXPECT_EQ(c.Write(), 0);
        EXPECT_EQ(c.SetDatas(big.c_str(), 512), 0);
        EXPECT_EQ(c.Write(), 0);
    });
    EXPECT_EQ(bytes, record("PARV", "ok") + record("PARV", std::string(512, 'x')));
}

TEST_F(ChunkTest, ReadingRecords)
{
    write("c", record("PRST", "Sub") + record("NBPA", "") + record("NBPR", "5") + record("NBPR", "05")
                   + record("NBPR", " -12"));
    auto f = io();
    ASSERT_EQ(f->Open("c", "rb"), 0);
    CChunk c;
    ASSERT_EQ(c.SetFile(f.get()), 0);

    EXPECT_EQ(c.Read("SBNK"), 0); // another id is noted, not refused
    EXPECT_FALSE(c.IsIdCorrect());
    EXPECT_EQ(c.GetStringValue(), "Sub");

    EXPECT_EQ(c.Read("NBPA"), 0);
    EXPECT_TRUE(c.IsIdCorrect());
    // The start value shows that a successful return does not prove a number was read. Callers
    // need a default in n before the call.
    int n = 42;
    EXPECT_EQ(c.GetIntValue(&n), 0);
    EXPECT_EQ(n, 42); // no number: unchanged
    char buffer[8];
    EXPECT_EQ(c.GetStringValue(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // A leading zero and a leading space are both accepted. Each read consumes one record, so the
    // fourth finds the end of the file.
    for (int expected : { 5, 5, -12 })
    {
        ASSERT_EQ(c.Read("NBPR"), 0);
        EXPECT_EQ(c.GetIntValue(&n), 0);
        EXPECT_EQ(n, expected);
    }
    EXPECT_EQ(c.Read("NBPR"), kShortRecord);
}

TEST_F(ChunkTest, CutAndOverlongRecords)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
    };
    // Ten bytes in full: eight of them hold the header and "Mi", two short of the announced four.
    const std::string full = record("BANK", "Mine");
    const Case cases[] = {
        { "empty file", "", kShortRecord },
        { "id only", full.substr(0, 4), kShortRecord },
        { "id and one length byte", full.substr(0, 5), kShortRecord },
        { "data cut", full.substr(0, 8), kShortRecord },
        { "length 513", std::string("BANK\x02\x01", 6) + std::string(513, 'a'), kTooLong },
        { "length 65535", std::string("BANK\xff\xff", 6) + "abc", kTooLong },
        { "length 512", std::string("BANK\x02\x00", 6) + std::string(512, 'a'), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("c", c.bytes);
        auto f = io();
        ASSERT_EQ(f->Open("c", "rb"), 0);
        CChunk chunk;
        ASSERT_EQ(chunk.SetFile(f.get()), 0);
        EXPECT_EQ(chunk.Read("BANK"), c.result);
        // Room for the largest value, 512 bytes, plus the closing zero.
        char value[513];
        EXPECT_EQ(chunk.GetStringValue(value, sizeof value), 0); // the record stays usable
    }
}

TEST_F(ChunkTest, ValueCopiesRespectTheBufferSize)
{
    write("c", record("BANK", "LongName"));
    auto f = io();
    ASSERT_EQ(f->Open("c", "rb"), 0);
    CChunk c;
    ASSERT_EQ(c.SetFile(f.get()), 0);
    ASSERT_EQ(c.Read("BANK"), 0);
    // Four characters and the closing zero fit, so "LongName" is cut to "Long". The copy is ended
    // properly even though the status reports the cut.
    char small[5];
    EXPECT_EQ(c.GetStringValue(small, sizeof small), kTooLong);
    EXPECT_STREQ(small, "Long");
    EXPECT_EQ(c.GetStringValue(nullptr, 4), kBadArgument);
}

TEST_F(ChunkTest, FileStates)
{
    CChunk c;
    EXPECT_EQ(c.SetFile(nullptr), kBadArgument);
    // Without an accepted file, reading and writing are refused as bad arguments.
    EXPECT_EQ(c.Read("BANK"), kBadArgument);
    EXPECT_EQ(c.Write(), kBadArgument);
    EXPECT_EQ(c.SetID(nullptr), kBadArgument);
    auto closed = io();
    EXPECT_EQ(c.SetFile(closed.get()), kNotOpen);
    auto reading = io();
    write("c", "");
    // A file opened for reading can be attached; the mismatch shows up at the write.
    ASSERT_EQ(reading->Open("c", "r"), 0);
    ASSERT_EQ(c.SetFile(reading.get()), 0);
    EXPECT_EQ(c.Write(), kWriteRecord);
}
} // namespace
