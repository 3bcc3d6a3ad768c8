// Symbolic links inside the library folder are none of the tree's: it lists no bank, sub-bank or
// preset through one, and a new bank or sub-bank never moves one aside to a number from which it
// would lead to the new folder (listing it twice). Whatever a link leads to stays as it was.
#include "PresetRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;
using kleo::test::TempDataFolder;

class LibraryLinksTest : public PresetLibraryTest
{
protected:
    // An exchange file of one bank holding one sub-bank of one preset.
    std::string bankFile(const std::string& bank)
    {
        auto rec = [](const std::string& id, const std::string& data) {
            return id + std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)} + data;
        };
        const std::string path = (temp.root() / (bank + ".kleobank")).string();
        TempDataFolder::writeFile(path, rec("KLEO", "0000") + rec("BANK", bank) + rec("NBSB", "01") + rec("SBNK", "Keys")
                                            + rec("NBPR", "01") + rec("PRST", "k1") + rec("NBPA", "01")
                                            + rec("PARA", "VOLUME") + rec("PARV", "0.5"));
        return path;
    }
    long import(const std::string& file)
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        EXPECT_EQ(io->OpenAbsolute(file.c_str(), "rb"), 0);
        const long r = rig->nav.ImportBank(io.get());
        io->Close();
        return r;
    }
    bool isLink(const std::string& rel) const
    {
        std::error_code ec;
        return std::filesystem::is_symlink(std::filesystem::symlink_status(data() / rel, ec));
    }
};

TEST_F(LibraryLinksTest, LinksAreNeitherListedNorMovedToANewNumber)
{
    const auto outside = temp.root() / "outside";
    struct Case
    {
        const char* name;
        const char* link;         // inside the data folder
        std::filesystem::path to;  // the link's text
    };
    const Case cases[] = {
        {"a bank folder linked to itself", "save/P1", "P1"},
        {"a bank folder linked to another bank", "save/P1", "P0"},
        {"a bank folder linked out of the data folder", "save/P1", outside / "P0"},
        {"a bank folder linked to nothing", "save/P1", "nowhere"},
        {"a sub-bank folder linked to another", "save/P0/B1", "B0"},
        {"a preset folder linked to another", "save/P0/B0/I1", "I0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.reset();
        std::filesystem::remove_all(data() / "save");
        std::filesystem::remove_all(outside);
        makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
        TempDataFolder::writeFile(outside / "P0" / "NomPreset", "Elsewhere");
        TempDataFolder::writeFile(outside / "P0" / "B0" / "NomBanque", "Far");
        TempDataFolder::writeFile(outside / "P0" / "B0" / "I0" / "NomInstrument", "f1");
        std::filesystem::create_symlink(c.to, data() / c.link);

        PresetRig& r = start();
        EXPECT_EQ(describe(r.tree), "Mine[Basses{Sub}];All[Basses{Sub}];") << "nothing listed through the link";

        // A new bank (and a new sub-bank in it) takes the next numbers.
        ASSERT_EQ(import(bankFile("Alpha")), 0);
        char sub[24] = "Leads", preset[24] = "l1";
        ASSERT_EQ(r.tree.CreerRepertoireBanque(sub, preset, r.tree.SearchBankName("Mine"), sizeof sub), 0);
        EXPECT_EQ(describe(r.tree), "Alpha[Keys{k1}];Mine[Basses{Sub}][Leads{l1}];All[Keys{k1}][Basses{Sub}][Leads{l1}];");
        start();
        EXPECT_EQ(describe(rig->tree), "Alpha[Keys{k1}];Mine[Basses{Sub}][Leads{l1}];All[Keys{k1}][Basses{Sub}][Leads{l1}];")
            << "read again from the folders";
        EXPECT_FALSE(exists("save/P2")) << "nothing moved to the next number";
        EXPECT_FALSE(exists("save/P1/B2"));
        EXPECT_EQ(TempDataFolder::readFile(outside / "P0" / "NomPreset"), "Elsewhere") << "the link's target stays";
        EXPECT_EQ(TempDataFolder::readFile(outside / "P0" / "B0" / "I0" / "NomInstrument"), "f1");
    }
}
}  // namespace
