// One rule for the tokens of the text files: the name an import gives a bank or looks for in the
// library is the name the tree reads back from a name file of the same bytes.
#include "LibraryImport.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kleo::test::StorageTest;

class NameTokenTest : public StorageTest
{
};

TEST_F(NameTokenTest, AnImportTakesANameAsTheTreeReadsItsFileBack)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"one word", "Mine"},
        {"spaces, tabs and line ends around two words", " \t Mine bank\r\n"},
        {"bytes outside the token bytes between", "\xc3\xa9t\xc3\xa9 Mine"},
        {"a zero byte first", std::string("\0Mine", 5)},
        {"a zero byte inside", std::string("Mi\0ne", 5)},
        {"a word longer than a name file is read", std::string(600, 'a') + " b"},
        {"nothing but spaces", "   "},
        {"nothing", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("save/P0/NomPreset", c.bytes);
        std::vector<CCPFileIO::NumberedName> names;
        ASSERT_EQ(io()->ReadNumberedNames("save", 'P', "NomPreset", false, 1, names), 1);
        EXPECT_EQ(LibraryImport::FirstToken(c.bytes), names[0].first);
    }
}
} // namespace
