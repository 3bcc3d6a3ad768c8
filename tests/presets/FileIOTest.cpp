/*
 * Checks the file access object against real files in a temporary data folder: a test lays files
 * out with the fixture's write, works through an object from io(), then compares result codes and
 * the bytes left on disk. One object serves one stream at a time, and Open, the reads, writes or
 * scans, and Close can be repeated on it. Written content reaches its name at the close, so tests
 * close before they compare. The dialog tests script the user's answers through the fixture's
 * dialogs. The file size limit, the numeric locale and the registered dialogs belong to the whole
 * process, so the tests that change them put them back for those that follow.
 */
#include "CJuceFileIO.h"
#include "ChildProcess.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include <clocale>
#include <csignal>
#include <cstdlib>

namespace
{
using kleo::test::StorageTest;
using namespace FileIOStatus;

using FileIOTest = StorageTest;

TEST_F(FileIOTest, WritingReplacesTheOldContentOnlyWhenClosed)
{
    write("f", "old content");
    auto f = io();
    // Opening and closing without a single write still counts as new content: "old content"
    // becomes an empty file.
    ASSERT_EQ(f->Open("f", "w"), 0);
    EXPECT_EQ(read("f"), "old content"); // untouched while the new content is being written
    ASSERT_EQ(f->Close(), 0);
    EXPECT_EQ(read("f"), "");
    EXPECT_EQ(entries(""), std::vector<std::string>{ "f" }); // no temporary file left beside it

    ASSERT_EQ(f->Open("f", "wb"), 0);
    ASSERT_EQ(f->Write("abc", 1, 3), 0);
    ASSERT_EQ(f->Close(), 0);
    EXPECT_EQ(read("f"), "abc");
    // With no stream left, a second close has its own result code instead of 0, and a write is
    // refused rather than reopening the file.
    EXPECT_EQ(f->Close(), kNothingToClose);
    EXPECT_EQ(f->Write("x", 1, 1), kNotAllowed);
}

// A write the disk cuts short (full, or over the size limit) while the stream empties its buffer
// at the close must not replace the old content with the part that fitted.
TEST_F(FileIOTest, AWriteCutShortAtTheCloseKeepsTheOldContent)
{
    write("f", "old content");
    auto f = io();
    ASSERT_EQ(f->Open("f", "wb"), 0);
    const std::string bytes(4000, 'x');  // inside the stream's buffer until the close
    ASSERT_EQ(f->Write(bytes.data(), 1, static_cast<int>(bytes.size())), 0);

    // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into an ordinary failed write that the close can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    // Just the soft limit goes down, so the process may raise it again without special rights. Of
    // the 4000 buffered bytes at most 1000 fit, so the flush at the close must fail part way.
    tight.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &tight);
    // The result is kept and judged after the limit and the signal handler are back, so the checks
    // and any report they write do not run under the tight limit.
    const int closed = f->Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(closed, 0);
    EXPECT_EQ(read("f"), "old content");
    EXPECT_EQ(entries(""), std::vector<std::string>{ "f" });
}

TEST_F(FileIOTest, AFileLeftOpenIsWrittenWhenTheObjectGoes)
{
    {
        // No Close here: the end of this scope destroys the object, and its destructor has to
        // finish the file and put it under its name.
        auto f = io();
        ASSERT_EQ(f->Open("g", "wb"), 0);
        ASSERT_EQ(f->WriteInt(7), 0);
    }
    // The length 4 is given because the bytes begin with zeros; taken as a plain C string the
    // expected value would be empty.
    EXPECT_EQ(read("g"), std::string("\0\0\0\7", 4));
}

// The bank import's writer makes new files only: whatever is already under the name is refused
// and left as it was, and a path out of the data folder is refused.
TEST_F(FileIOTest, NewFilesNeverReplaceAnything)
{
    auto f = io();
    std::filesystem::create_directories(data() / "d");
    EXPECT_EQ(f->WriteNewFile("d/new", "abc"), 0);
    EXPECT_EQ(read("d/new"), "abc");
    EXPECT_NE(f->WriteNewFile("d/new", "xyz"), 0);
    EXPECT_EQ(read("d/new"), "abc");
    // The link points at a file that exists, so a writer that followed it would overwrite d/new.
    // The last read of d/new below shows that neither the link nor the refused second write
    // touched it.
    std::filesystem::create_symlink(data() / "d/new", data() / "d/link");
    EXPECT_NE(f->WriteNewFile("d/link", "xyz"), 0);
    EXPECT_NE(f->WriteNewFile("../outside", "xyz"), 0);
    EXPECT_FALSE(std::filesystem::exists(data().parent_path() / "outside"));
    EXPECT_EQ(read("d/new"), "abc");
    EXPECT_EQ(f->SyncFolder("d"), 0);
}

TEST_F(FileIOTest, ReadCountsWholeItems)
{
    write("three", "abc");
    write("four", "abcd");
    char buffer[4];
    auto f = io();
    ASSERT_EQ(f->Open("three", "rb"), 0);
    // Three bytes hold no whole item of four, so the result is the end code and not a partial
    // count.
    EXPECT_EQ(f->Read(buffer, 4, 1), kEndOfData);
    f->Close();
    ASSERT_EQ(f->Open("four", "rb"), 0);
    EXPECT_EQ(f->Read(buffer, 4, 1), 1);
    // Items of size zero need no bytes, so all five count as read even though the four bytes of
    // the file are already used up.
    EXPECT_EQ(f->Read(buffer, 0, 5), 5);
    // The end is known as soon as the last byte is taken; unlike with C's feof, no read has to
    // fail first.
    EXPECT_TRUE(f->IsEof());
    f->Close();
    EXPECT_EQ(f->Read(buffer, 1, 1), kNoInput);
    EXPECT_EQ(f->Open("missing", "r"), kBadArgument);
    // A failed Open leaves the object closed, ready for another Open.
    EXPECT_EQ(f->GetStatus(), CJuceFileIO::kClosed);
}

TEST_F(FileIOTest, RelativePathsNeverLeaveTheDataFolder)
{
    kleo::test::TempDataFolder::writeFile(temp.root() / "outside", "secret");
    write("save/inside", "x");
    // The paths climb out directly, start at the root, climb out by way of a folder that exists,
    // or name the parent. "save/.." comes back to the data folder itself, which is refused too, so
    // Rmdir cannot remove the whole folder through it.
    const char* bad[] = { "../outside", "/etc/passwd", "save/../../outside", "..", "save/..", "" };
    for (const char* path : bad)
    {
        SCOPED_TRACE(path);
        auto f = io();
        EXPECT_EQ(f->Open(path, "r"), kBadArgument);
        EXPECT_EQ(f->Open(path, "w"), kBadArgument);
        EXPECT_NE(f->Delete(path), 0);
        EXPECT_NE(f->Rmdir(path), 0);
        // Below 1 accepts both a count of zero and a negative error code; what matters is that
        // nothing outside is counted.
        EXPECT_LT(f->GetNbFiles(path), 1);
    }
    auto f = io();
    // The second argument must be one plain name. "a/b" would stay inside the data folder and is
    // still refused, because it holds a separator.
    EXPECT_EQ(f->Mkdir("save", ".."), kNotAllowed);
    EXPECT_EQ(f->Mkdir("save", "a/b"), kNotAllowed);
    EXPECT_EQ(f->Rename("save", "inside", "../escaped"), kNotAllowed);
    EXPECT_EQ(f->Rename("save", "../../outside", "stolen"), kNotAllowed);
    // Checked after the loop, since "../outside" has by then been through Open for writing, Delete
    // and Rmdir, and through Rename as a source.
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(temp.root() / "outside"), "secret");
    EXPECT_TRUE(exists("save/inside"));
}

TEST_F(FileIOTest, NamesThatAreNotUtf8AreNeitherListedNorUsed)
{
    // Names written by another program or a damaged disk: listing them or building a path from
    // them must not read past their bytes, and they name nothing.
    const std::string bad[] = { "caf\xe9", "\xff\xfe", "cut\xe2\x82", "\xc0\xaf" };
    for (const auto& name : bad)
    {
        write("list/" + name, "x");
        std::filesystem::create_directories(data() / "list" / (name + "-dir"));
    }
    write("list/good", "x");
    write("list/\xc3\xa9t\xc3\xa9", "x");
    std::filesystem::create_directories(data() / "list" / "Bank");

    auto f = io();
    // The folder holds six files and five subfolders. The four ill-formed names of each kind drop
    // out, leaving "good" and the accented name as files and "Bank" as the one folder.
    EXPECT_EQ(f->GetNbFiles("list"), 2);
    EXPECT_EQ(f->GetNbDir("list"), 1);
    char a[256], b[256], c[256];
    char* names[] = { a, b, c };
    // Directory order is not fixed, so the three names are checked as members of the expected set
    // and not by position.
    EXPECT_EQ(f->GetAllList("list", 3, names), 3);
    for (const char* n : { a, b, c })
        EXPECT_TRUE(std::string(n) == "good" || std::string(n) == "\xc3\xa9t\xc3\xa9" || std::string(n) == "Bank") << n;

    for (const auto& name : bad)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(f->Open(("list/" + name).c_str(), "r"), kBadArgument);
        EXPECT_EQ(f->OpenAbsolute((data() / "list" / name).c_str(), "r"), kBadArgument);
        EXPECT_EQ(f->Mkdir("list", name.c_str()), kNotAllowed);
        EXPECT_EQ(f->Rename("list", "good", name.c_str()), kNotAllowed);
        EXPECT_EQ(f->Rename("list", name.c_str(), "renamed"), kNotAllowed);
        // This folder really exists under that name, so the failure comes from the name being
        // refused and not from a missing folder.
        EXPECT_NE(f->Rmdir(("list/" + name + "-dir").c_str()), 0);
    }
    EXPECT_TRUE(exists("list/good"));
    EXPECT_FALSE(exists("list/renamed"));
}

// A FIFO blocks whoever opens it until some other process writes, and /dev/zero never ends: the
// file access opens neither (nor anything else that is not a regular file), whichever way it is
// asked. Each probe runs in a child process, so a reader that blocks fails the test.
TEST_F(FileIOTest, FifosAndDevicesAreNeverOpened)
{
    ASSERT_EQ(::mkfifo((data() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", data() / "zero");
    // The ordinary file is the control: it shows that the refusals of the other two come from
    // their kind and not from a probe that always fails.
    write("plain", "Name rest");
    for (const char* name : {"fifo", "zero", "plain"})
    {
        SCOPED_TRACE(name);
        const std::string absolute = (data() / name).string();
        // The child hands back its findings as one string, because a failed expectation inside
        // another process would not count in this one. An empty optional means no answer came
        // back.
        const auto answer = kleo::test::runInChild([&] {
            auto f = io();
            std::string seen = f->FileExists(name) ? "exists" : "-";
            const int opened = f->Open(name, "r");
            seen += opened == 0 ? " opened" : " refused";
            if (opened == 0)
                f->Close();
            seen += f->OpenAbsolute(absolute.c_str(), "rb") == 0 ? " opened" : " refused";
            f->Close();
            std::string first;
            seen += f->ReadTokens(name, first) == 0 ? " read:" + first : " unread";
            return seen;
        });
        ASSERT_TRUE(answer.has_value()) << "a reader blocked";
        // ReadTokens is asked for a single token, so "Name rest" gives "Name". The FIFO and the
        // device are also reported as not existing, so callers that test first never come to open
        // them.
        EXPECT_EQ(*answer, std::string(name) == "plain" ? "exists opened opened read:Name" : "- refused refused unread");
    }
}

// A reader ends at the size the file had when it was opened, so even a file that keeps growing
// (or anything that slipped past the check) ends.
TEST_F(FileIOTest, ReadingEndsAtTheSizeTheFileHadWhenOpened)
{
    write("growing", "abc");
    auto f = io();
    ASSERT_EQ(f->Open("growing", "rb"), 0);
    // The temporary stream is closed at the end of this statement, so all nine bytes are on disk
    // before the first read. The loop below must still stop after three.
    std::ofstream(data() / "growing", std::ios::binary | std::ios::app) << "defghi";
    std::string got;
    char c = 0;
    while (f->Read(&c, 1, 1) == 1)
        got.push_back(c);
    EXPECT_EQ(got, "abc");
    EXPECT_TRUE(f->IsEof());
}

TEST_F(FileIOTest, TokenScanning)
{
    struct Case
    {
        const char* name;
        // Kept as std::string with explicit lengths below, since some contents hold zero bytes
        // that would end a C string early.
        std::string content;
        std::vector<std::pair<std::string, int>> expected; // token and result, in order
    };
    // A run of separators gives no empty tokens: the two bytes of the accented letter part "caf"
    // from "x" just once. A zero byte differs: it ends a token, and met before any token it yields
    // an empty one with result 0, so "\0 junk" gives an empty token, then "junk".
    const Case cases[] = {
        { "two tokens, empty line, last line without line end", "A1 b2\n\nc",
          { { "A1", 0 }, { "b2", 0 }, { "c", 0 }, { "", kEndOfData } } },
        { "accented letter separates", "caf\xc3\xa9x y", { { "caf", 0 }, { "x", 0 }, { "y", 0 }, { "", kEndOfData } } },
        { "braces and tilde separate", "a{b|c}d~e", { { "a", 0 }, { "b", 0 }, { "c", 0 }, { "d", 0 }, { "e", 0 } } },
        { "zero byte ends the name", std::string("Name\0junk", 9), { { "Name", 0 }, { "junk", 0 }, { "", kEndOfData } } },
        { "zero byte before any token", std::string("\0 junk", 6), { { "", 0 }, { "junk", 0 }, { "", kEndOfData } } },
        { "empty file", "", { { "", kEndOfData } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("t", c.content);
        auto f = io();
        ASSERT_EQ(f->Open("t", "rt"), 0);
        for (const auto& [token, result] : c.expected)
        {
            // Left uninitialised on purpose of the check: at the end of data the scan must still
            // store a terminator, or the comparison with the empty token would read stray bytes.
            char buffer[64];
            EXPECT_EQ(f->ScanString(buffer, sizeof buffer), result);
            EXPECT_EQ(std::string(buffer), token);
        }
    }
}

TEST_F(FileIOTest, LongTokensAreCutToTheBuffer)
{
    write("t", "abcdefgh next");
    auto f = io();
    ASSERT_EQ(f->Open("t", "r"), 0);
    // Room for three characters and the terminator. The rest of a long token is consumed and
    // dropped: after "abc" the next scan gives "nex" from "next", not "def".
    char small[4];
    EXPECT_EQ(f->ScanString(small, sizeof small), 0);
    EXPECT_EQ(std::string(small), "abc");
    EXPECT_EQ(f->ScanString(small, sizeof small), 0);
    EXPECT_EQ(std::string(small), "nex");
    // With size 0 there is no room even for the terminator, so the call is refused.
    EXPECT_EQ(f->ScanString(small, 0), kNotAllowed);
}

TEST_F(FileIOTest, NumberScanning)
{
    auto f = io();
    float v = -1.0f;
    write("end", "0.5");
    ASSERT_EQ(f->Open("end", "r"), 0);
    // A number that runs into the end of the file without a line end is reported as end of data,
    // and the variable keeps its old value. The same text with "\n" after it reads as 0.5.
    EXPECT_EQ(f->ScanFloat(&v), kEndOfData);
    EXPECT_EQ(v, -1.0f);
    f->Close();
    write("end", "0.5\n");
    ASSERT_EQ(f->Open("end", "r"), 0);
    EXPECT_EQ(f->ScanFloat(&v), 0);
    EXPECT_EQ(v, 0.5f);
    f->Close();

    // An integer read takes the rest of the line.
    write("line", "1 2 3\n4\n\n  -12abc\n+5\n");
    ASSERT_EQ(f->Open("line", "r"), 0);
    char token[8];
    int i = 0;
    // Takes "1" from the first line. ScanInt then reads 2 and discards the 3, so the next call
    // starts on the second line and gives 4.
    ASSERT_EQ(f->ScanString(token, sizeof token), 0);
    EXPECT_EQ(f->ScanInt(&i), 0);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(f->ScanInt(&i), 0);
    EXPECT_EQ(i, 4);
    i = 99;
    // The empty third line gives the end code although more lines follow, and leaves the variable
    // alone. The line is used up, so the next scan reads "  -12abc": leading spaces are skipped
    // and the letters stop the number.
    EXPECT_EQ(f->ScanInt(&i), kEndOfData);
    EXPECT_EQ(i, 99);
    long l = 0;
    EXPECT_EQ(f->ScanLong(&l), 0);
    EXPECT_EQ(l, -12);
    EXPECT_EQ(f->ScanInt(&i), 0);
    EXPECT_EQ(i, 0); // no plus sign
    f->Close();
    EXPECT_EQ(f->ScanInt(&i), kNotAllowed);
    EXPECT_EQ(f->ScanFloat(&v), kNotAllowed);
}

TEST_F(FileIOTest, LineEndsOfEveryKind)
{
    // A lone "\r" has to end a line as well. If it did not, reading the 2 would swallow "c 3" with
    // the rest of its line and the third round would find nothing.
    write("crlf", "a 1\r\nb 2\rc 3\n");
    auto f = io();
    ASSERT_EQ(f->Open("crlf", "r"), 0);
    char t[8];
    int v = 0;
    for (int expected : { 1, 2, 3 })
    {
        ASSERT_EQ(f->ScanString(t, sizeof t), 0);
        ASSERT_EQ(f->ScanInt(&v), 0);
        EXPECT_EQ(v, expected);
    }
}

TEST_F(FileIOTest, FolderOperations)
{
    auto f = io();
    EXPECT_EQ(f->Mkdir("save", "P0"), 0);
    // Making a folder that is already there succeeds, and so does deleting a file that is not, so
    // callers need not test first.
    EXPECT_EQ(f->Mkdir("save", "P0"), 0);
    EXPECT_EQ(f->Delete("save/missing"), 0);
    for (int i = 0; i < 5; ++i)
        write("list/f" + std::to_string(i), "");
    write("list/" + std::string(255, 'n'), ""); // the longest name the file system allows fits whole
    write("list/.hidden", "");
    std::filesystem::create_directories(data() / "list" / "sub");

    // 255 bytes for the longest name plus the terminator.
    char a[256], b[256];
    char* names[] = { a, b };
    // The result is the full count, not the number of names stored: five short names, the long one
    // and the hidden one make 7, while two buffers are filled. The order is open, so the first
    // name may have any of three lengths.
    EXPECT_EQ(f->GetFileList("list", 2, names), 7);
    EXPECT_TRUE(std::strlen(a) == 2 || std::strlen(a) == 7 || std::strlen(a) == 255);
    EXPECT_EQ(f->GetNbFiles("list"), 7);
    EXPECT_EQ(f->GetNbDir("list"), 1);
    // Seven files and one folder. With room for 0 names the call just counts.
    EXPECT_EQ(f->GetAllList("list", 0, names), 8);
    EXPECT_EQ(f->GetFileList("list", 2, nullptr), kNoInput);
    EXPECT_EQ(f->GetNbFiles("nowhere"), 0);

    // A rename never replaces what is there.
    write("r/a", "A");
    write("r/b", "B");
    EXPECT_EQ(f->Rename("r", "a", "b"), kNotAllowed);
    EXPECT_EQ(read("r/a"), "A");
    EXPECT_EQ(read("r/b"), "B");
    EXPECT_EQ(f->Rename("r", "a", "c"), 0);
    EXPECT_EQ(read("r/c"), "A");

    EXPECT_TRUE(f->FolderExists("save", "P0"));
    // Names match by exact case: "P0" is there, "p0" is not.
    EXPECT_FALSE(f->FolderExists("save", "p0"));
    EXPECT_TRUE(f->FileExists("r/c"));
    // The folder still holds b and c, so Rmdir removes the contents along with the folder.
    EXPECT_EQ(f->Rmdir("r"), 0);
    EXPECT_FALSE(exists("r"));
    std::string path;
    f->GetSavePath(path);
    EXPECT_EQ(path, data().string());
}

TEST_F(FileIOTest, RemovingALinkLeavesItsTarget)
{
    kleo::test::TempDataFolder::writeFile(temp.root() / "elsewhere" / "keep", "k");
    std::filesystem::create_directories(data() / "save");
    // The link leads outside the data folder. Because Rmdir empties folders, following the link
    // would delete "keep"; the link itself must be what goes.
    std::filesystem::create_directory_symlink(temp.root() / "elsewhere", data() / "save" / "P0");
    auto f = io();
    EXPECT_TRUE(f->IsSymbolicLink("save/P0"));
    EXPECT_EQ(f->Rmdir("save/P0"), 0);
    EXPECT_FALSE(exists("save/P0"));
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(temp.root() / "elsewhere" / "keep"), "k");
}

TEST_F(FileIOTest, BigEndianHelpers)
{
    auto f = io();
    ASSERT_EQ(f->Open("be", "wb"), 0);
    // 0x1234 shows the byte order, as its two bytes differ, and -2 shows that the sign survives
    // the way to disk and back.
    EXPECT_EQ(f->WriteShort(0x1234), 0);
    EXPECT_EQ(f->WriteShort(-2), 0);
    EXPECT_EQ(f->WriteInt(0x01020304), 0);
    EXPECT_EQ(f->WriteInt(-2), 0);
    EXPECT_EQ(f->WriteString("hey"), 0);
    EXPECT_EQ(f->WriteString(""), 0);
    ASSERT_EQ(f->Close(), 0);
    // Two shorts, two ints, then a four-byte length before each text: 2+2+4+4+(4+3)+4 = 23 bytes.
    // An empty string is stored as a zero length alone.
    EXPECT_EQ(read("be"), std::string("\x12\x34\xff\xfe\x01\x02\x03\x04\xff\xff\xff\xfe\0\0\0\3hey\0\0\0\0", 23));

    ASSERT_EQ(f->Open("be", "rb"), 0);
    short s = 0;
    int i = 0;
    std::string text;
    EXPECT_EQ(f->ReadShort(s), 0);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(f->ReadShort(s), 0);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f->ReadInt(i), 0);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(f->ReadInt(i), 0);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f->ReadString(text), 0);
    EXPECT_EQ(text, "hey");
    // The variable still holds "hey", so reading a stored empty string has to clear it.
    EXPECT_EQ(f->ReadString(text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(f->ReadShort(s), kEndOfData);
    f->Close();
}

TEST_F(FileIOTest, StoredStringLengthsOutOfRangeAreRefused)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
    };
    // The length is a signed big-endian int: 00 00 00 ff is 255 and allowed, 00 00 01 00 is 256
    // and refused, four ff bytes are -1. The last case promises five bytes and has two, which is
    // the end code and not a bad length.
    const Case cases[] = {
        { "255 fits", std::string("\0\0\0\xff", 4) + std::string(255, 'a'), 0 },
        { "256 too long", std::string("\0\0\1\0", 4) + std::string(256, 'a'), kBadStringLength },
        { "negative", std::string("\xff\xff\xff\xff", 4), kBadStringLength },
        { "cut", std::string("\0\0\0\5ab", 6), kEndOfData },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("s", c.bytes);
        auto f = io();
        ASSERT_EQ(f->Open("s", "rb"), 0);
        // The caller's text changes on success alone, even when the length was good and the bytes
        // ran out.
        std::string text = "kept";
        EXPECT_EQ(f->ReadString(text), c.result);
        if (c.result != 0)
        {
            EXPECT_EQ(text, "kept");
        }
    }
}

TEST_F(FileIOTest, SaveDialogAppliesTheExtensionAndAsksBeforeReplacing)
{
    const auto folder = temp.root() / "export";
    std::filesystem::create_directories(folder);
    // The user's ".txt" is replaced, not extended, giving mine.kleobank. The question about
    // replacing concerns that final name, which does not exist yet, so none is asked the first
    // time.
    dialogs.saveAnswer = juce::File(juce::String((folder / "mine.txt").string()));
    auto f = io();
    ASSERT_EQ(f->NewWithFileDialog("Mine", nullptr, nullptr), 0);
    EXPECT_EQ(dialogs.titles.back(), "Please select the file you want to export...");
    EXPECT_TRUE(dialogs.questions.empty());
    f->Write("1", 1, 1);
    f->Close();
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(folder / "mine.kleobank"), "1");
    EXPECT_FALSE(std::filesystem::exists(folder / "mine.txt"));

    // Declining leaves the object closed and the file with its "1". Accepting further down
    // replaces it, and since nothing is written before that close, the file ends up empty.
    dialogs.okAnswer = false;
    EXPECT_EQ(f->NewWithFileDialog("Mine", nullptr, nullptr), kNotAllowed);
    EXPECT_EQ(f->GetStatus(), CJuceFileIO::kClosed);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "mine.kleobank already exists. Do you want to replace it ?|A file or folder with "
                                    "the same name already exists. Replacing it will overwrite its contents.|Replace|Cancel");
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(folder / "mine.kleobank"), "1");

    dialogs.okAnswer = true;
    ASSERT_EQ(f->NewWithFileDialog("Mine", nullptr, nullptr), 0);
    f->Close();
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(folder / "mine.kleobank"), "");

    // An empty file stands for a cancelled dialog. It stays set for the loop below, so those calls
    // all end refused and just the proposed start location is examined.
    dialogs.saveAnswer = juce::File();
    EXPECT_EQ(f->NewWithFileDialog("Mine", nullptr, nullptr), kNotAllowed);

    // The dialog proposes the given name in the home folder; a name never leads anywhere else.
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    struct Case
    {
        const char* proposed;
        const char* startName;  // null: the home folder itself
    };
    // The extension is appended to the proposed name, so the dot in "My.Sounds" does not cost it
    // its second half.
    const Case cases[] = {
        {"Mine", "Mine.kleobank"},
        {"My.Sounds", "My.Sounds.kleobank"},
        {"../../etc/passwd", nullptr},
        {"..", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.proposed != nullptr ? c.proposed : "(null)");
        EXPECT_EQ(f->NewWithFileDialog(c.proposed, nullptr, nullptr), kNotAllowed);
        const juce::File start = dialogs.saveStarts.back();
        // For names that cannot be used, the exact start is left open: the home folder or
        // something directly inside it will do.
        if (c.startName != nullptr)
            EXPECT_EQ(start, home.getChildFile(c.startName));
        else
            EXPECT_TRUE(start == home || start.getParentDirectory() == home) << start.getFullPathName();
    }
}

TEST_F(FileIOTest, OpenDialog)
{
    EXPECT_EQ(CJuceFileIO::makeOpenWildcard(".kleobank"), "*.kleobank");
    // Choosing ".bank2" files also offers the ".bank" ones.
    EXPECT_EQ(CJuceFileIO::makeOpenWildcard(".bank2"), "*.bank2;*.bank");
    auto f = io();
    EXPECT_EQ(f->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kNotAllowed);
    EXPECT_EQ(dialogs.titles.back(), "Please select the file you want to import...");
    EXPECT_EQ(dialogs.wildcards.back(), "*.kleobank");
    // This file lies outside the data folder: a file picked in the dialog is not held to the rule
    // for relative paths.
    kleo::test::TempDataFolder::writeFile(temp.root() / "in.kleobank", "z");
    dialogs.openAnswer = juce::File(juce::String((temp.root() / "in.kleobank").string()));
    ASSERT_EQ(f->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), 0);
    char c = 0;
    EXPECT_EQ(f->Read(&c, 1, 1), 1);
    EXPECT_EQ(c, 'z');
}

// Storage opens no window of its own: it asks only the dialogs the layer above hands it (the GUI
// start hands the GUI library's), and before any are handed its choosers count as cancelled and its
// warnings go to the log. This program links no GUI layer at all.
TEST_F(FileIOTest, DialogsOnlyThroughWhatStorageIsHanded)
{
    // set returns the dialogs it replaces, which shows that the fixture had its own in place.
    IUserDialogs* replaced = UserDialogs::set(nullptr);
    ASSERT_EQ(replaced, &dialogs);
    auto f = io();
    EXPECT_EQ(f->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kNotAllowed);
    EXPECT_EQ(f->NewWithFileDialog("Mine", nullptr, nullptr), kNotAllowed);
    EXPECT_FALSE(UserDialogs::get().askOkCancel("Replace?", "It exists.", "OK", "Cancel"));
    UserDialogs::get().showWarning("Import failed", "Your file seems to be corrupted !");
    EXPECT_TRUE(dialogs.titles.empty());

    // Handed dialogs are asked; a replacement (as the tests' own) still goes before them.
    UserDialogs::setWindowDialogs(&dialogs);
    EXPECT_EQ(f->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kNotAllowed);
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{ "Please select the file you want to import..." });
    kleo::test::ScriptedDialogs other;
    // Creating the object is enough to put it in front; there is no call to set for it here.
    EXPECT_EQ(&UserDialogs::get(), &other);
    // The registrations outlast this test, so both are cleared before the fixture's dialogs go
    // back to the place where the test found them.
    UserDialogs::set(nullptr);
    UserDialogs::setWindowDialogs(nullptr);
    UserDialogs::set(&dialogs);
}

// Builds a comma-decimal locale for this test when the machine has none installed.
// A locale of only a comma decimal separator is quick to compile; localedef warns about the
// categories it lacks, so only the result of setlocale counts.
bool selectCommaLocale(const std::filesystem::path& scratch)
{
    // setlocale returns null for a locale that is not installed; on success it has already
    // switched, so the function returns with the comma locale active. The caller has to switch
    // back.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" })
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return true;
    const auto dir = scratch / "locales";
    std::filesystem::create_directories(dir / "out");
    kleo::test::TempDataFolder::writeFile(dir / "comma.def", "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                                              "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                                              "thousands_sep \"<U002E>\"\ngrouping 3\nEND LC_NUMERIC\n");
    // The -c option makes localedef write its output despite the warnings. LOCPATH then points the
    // C library at that folder.
    const std::string cmd = "localedef -c -i '" + (dir / "comma.def").string() + "' -f UTF-8 '"
                          + (dir / "out" / "xx_XX.UTF-8").string() + "' >/dev/null 2>&1";
    (void) std::system(cmd.c_str());
    ::setenv("LOCPATH", (dir / "out").c_str(), 1);
    return std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
}

TEST_F(FileIOTest, NumbersIgnoreTheProcessLocale)
{
    if (!selectCommaLocale(temp.root()))
        GTEST_SKIP() << "no comma-decimal locale can be made here";
    // Under a comma locale atof stops at the point and returns 0. Without this check the test
    // could pass in a locale that changes nothing.
    ASSERT_EQ(std::atof("0.5"), 0.0); // the locale really reads commas
    EXPECT_EQ(velmont_atof("0.5"), 0.5f);
    EXPECT_EQ(velmont_atof("-1.25e+01"), -12.5f);
    write("v", "5.000000e-01\n");
    auto f = io();
    ASSERT_EQ(f->Open("v", "r"), 0);
    float v = 0;
    EXPECT_EQ(f->ScanFloat(&v), 0);
    EXPECT_EQ(v, 0.5f);
    // The locale and LOCPATH hold for the whole process, so they are reset for the tests that run
    // later.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

TEST(VelmontAtofTest, AtofSyntax)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // Leading spaces and a plus sign are accepted, parsing stops at the first character that does
    // not fit, and text without a number gives 0. The values are exact in binary, so they can be
    // compared for equality.
    const Case cases[] = { { "0.5", 0.5f }, { "  -3", -3.0f }, { "+2.5x", 2.5f }, { "1e3", 1000.0f },
                           { "abc", 0.0f }, { "", 0.0f },      { ".25", 0.25f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velmont_atof(c.text), c.value);
    }
    EXPECT_EQ(velmont_atof(nullptr), 0.0f);
}
} // namespace
