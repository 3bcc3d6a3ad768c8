// What is read from disk before it may become a string: UTF-8 checking, line splitting and folder
// listing that never decode a name they have not checked.
#include "KleoDiskText.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using kleo::disk::Entries;
using kleo::test::TempDataFolder;

// Covers both sides of the limits: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 would be
// U+110000 and fails.
TEST(KleoDiskText, Utf8IsCheckedByteForByte)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // Overlong forms spell a character in more bytes than it needs: C0 AF would decode to 2F, a
    // slash. The NUL case gives its length of 3 because the literal alone would end at the zero;
    // NUL is refused although UTF-8 can encode it.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "skin:0", true},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true},
        {"last character U+10FFFF", "a\xf4\x8f\xbf\xbf", true},
        {"a continuation byte alone", "a\x80", false},
        {"a lead byte at the very end", "abc\xc3", false},
        {"a four-byte lead with one continuation, then the end", "\xf0\x9f", false},
        {"a lead byte followed by ASCII", "\xe2\x28\xa1", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three-byte zero", "\xe0\x80\x80", false},
        {"overlong four-byte", "\xf0\x80\x80\xaf", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"bytes never used", "\xfe\xff", false},
        {"Latin-1 text", "caf\xe9", false},
        {"a NUL inside", std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kleo::disk::isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(KleoDiskText, LinesThatAreNotUtf8AreLeftOutAndTheRestKept)
{
    // CR LF, LF and a lone CR each end one line. The second piece has an explicit length of 3 for
    // its zero byte, and joins the cut sequence E2 82 into one bad line. The last line has no line
    // end and still counts.
    const std::string text = std::string("first\r\nbad \xff line\nsecond\rthird\n\n\xc3\xa9t\xc3\xa9\ncut \xe2\x82")
                             + std::string("\0x\n", 3) + "last";
    EXPECT_EQ(kleo::disk::splitValidLines(text),
              (std::vector<std::string>{"first", "second", "third", "", "\xc3\xa9t\xc3\xa9", "last"}));
    EXPECT_TRUE(kleo::disk::splitValidLines("").empty());

    TempDataFolder temp;
    const auto file = temp.root() / "lines.txt";
    TempDataFolder::writeFile(file, text);
    EXPECT_EQ(kleo::disk::readValidLines(file, 1024), kleo::disk::splitValidLines(text));
    // One byte below the file's size is enough to refuse it whole; it is not cut to the limit.
    EXPECT_TRUE(kleo::disk::readValidLines(file, text.size() - 1).empty()) << "a file above the limit loads nothing";
    EXPECT_TRUE(kleo::disk::readValidLines(temp.root() / "missing", 1024).empty());
    EXPECT_TRUE(kleo::disk::readValidLines(temp.root(), 1024).empty()) << "a folder is no text file";
}

TEST(KleoDiskText, ListingsLeaveOutNamesThatAreNotUtf8)
{
    TempDataFolder temp;
    const auto folder = temp.root() / "list";
    // E9 alone is no complete UTF-8 sequence, while C3 A9 is; the name with a leading dot is
    // listed like the others.
    for (const std::string name : {"Pads.kleobank", "caf\xc3\xa9.kleobank", "caf\xe9.kleobank", "\xff\xfe", ".hidden"})
        TempDataFolder::writeFile(folder / name, "x");
    for (const std::string name : {"Bank", "Bad\x80", "sub"})
        std::filesystem::create_directories(folder / name);
    // The link is expected among the folders, because listing follows it to its target.
    std::filesystem::create_symlink(folder / "Bank", folder / "linked");

    // A file system promises no order of entries, so both listings are sorted by byte value before
    // comparing.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(kleo::disk::listNames(folder, Entries::files)),
              (std::vector<std::string>{".hidden", "Pads.kleobank", "caf\xc3\xa9.kleobank"}));
    EXPECT_EQ(sorted(kleo::disk::listNames(folder, Entries::folders)), (std::vector<std::string>{"Bank", "linked", "sub"}));
    EXPECT_TRUE(kleo::disk::listNames(temp.root() / "missing", Entries::files).empty());
    // A path that names a file gives an empty list, the same as a missing folder.
    EXPECT_TRUE(kleo::disk::listNames(folder / "Pads.kleobank", Entries::files).empty());
}
} // namespace
