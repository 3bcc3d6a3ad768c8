/*
 * Checks PresetTree::CheckRootDir against folder trees laid out on disk. A tree is written as a
 * map from path to content; lay() puts such a map under "save" and collect() reads the folder back
 * into the same form, so a whole result is compared in one step. The table test starts each case
 * from a removed "save" folder and also checks the rebuild flag. The other tests place symbolic
 * links inside "save", or in place of it, and check that their targets are unchanged.
 */
#include "PresetTree.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using kleo::test::StorageTest;
using Files = std::map<std::string, std::string>; // path under "save" -> content ("/" for a folder)

Files completeBank(int i, const std::string& name)
{
    const std::string p = "P" + std::to_string(i);
    return { { p + "/NomPreset", name }, { p + "/B0/NomBanque", "S" }, { p + "/B0/I0/NomInstrument", "p" },
             { p + "/B0/I0/Parametres", "" } };
}

Files defaultBank(int i)
{
    const std::string p = "P" + std::to_string(i);
    return { { p + "/NomPreset", "Default_Bank" }, { p + "/B0/NomBanque", "Default_SubBank" },
             { p + "/B0/I0/NomInstrument", "Default_Preset" }, { p + "/B0/I0/Parametres", "" } };
}

// insert() skips paths that are already there, so on a duplicate path the left operand's content
// wins.
Files operator+(Files a, const Files& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Swaps a leading from for to: "P0/NomPreset" with "P0" and "P-3" becomes "P-3/NomPreset". The
// match is on characters, not on path parts, so "P0" would also match "P01/x" and give "P-31/x".
Files renamed(const Files& files, const std::string& from, const std::string& to)
{
    Files out;
    for (const auto& [path, content] : files)
        out[path.compare(0, from.size(), from) == 0 ? to + path.substr(from.size()) : path] = content;
    return out;
}

class RepairPassTest : public StorageTest
{
protected:
    void lay(const Files& files)
    {
        for (const auto& [path, content] : files)
        {
            if (content == "/")
                std::filesystem::create_directories(data() / "save" / path);
            else
                write("save/" + path, content);
        }
    }

    Files collect()
    {
        Files out;
        const auto base = data() / "save";
        // The iterator does not enter linked folders by default, so nothing behind a link is
        // listed. It throws when "save" is missing, so that folder must exist by now.
        for (auto it = std::filesystem::recursive_directory_iterator(base); it != std::filesystem::recursive_directory_iterator();
             ++it)
        {
            const auto rel = std::filesystem::relative(it->path(), base).string();
            // The link test comes first because is_directory() follows links and would take a
            // linked folder for a real one.
            if (it->is_symlink())
                out[rel] = "->";
            else if (it->is_directory())
            {
                // Folders with content show through the paths of their files, so only empty ones
                // need an entry of their own.
                if (std::filesystem::is_empty(it->path()))
                    out[rel] = "/";
            }
            else
                out[rel] = kleo::test::TempDataFolder::readFile(it->path());
        }
        return out;
    }
};

TEST_F(RepairPassTest, Scenarios)
{
    const Files midi = { { "controlMidi", "" } };
    struct Case
    {
        const char* name;
        Files before;
        Files after;
        bool rebuild;
    };
    // Numbered banks are renumbered from 0 in number order: P0, P2 and P5 become P0, P1 and P2,
    // and P-3 with P1 becomes P0 and P1. The flag is expected to be true when top-level folders
    // are dropped or renamed or default files are written, but false when only stray entries
    // inside a bank go. A patch file can stand in for Parametres, and its first five letters match
    // in either case: "patch2" stays and "Pat" goes.
    const Case cases[] = {
        { "only a stray file", { { "notes.txt", "x" } }, midi + defaultBank(0), true },
        { "a sound file is kept", completeBank(0, "A") + Files{ { "presetCache.dat", "c" } },
          completeBank(0, "A") + Files{ { "presetCache.dat", "c" } }, false },
        { "gaps close", midi + completeBank(0, "A") + completeBank(2, "C") + completeBank(5, "F"),
          midi + completeBank(0, "A") + completeBank(1, "C") + completeBank(2, "F"), true },
        { "folders that are not numbered go",
          midi + completeBank(0, "A") + Files{ { "P/x", "1" }, { "Px/x", "1" }, { "P1a/x", "1" }, { "Bank/x", "1" } },
          midi + completeBank(0, "A"), true },
        { "a negative number sorts first", midi + renamed(completeBank(0, "N"), "P0", "P-3") + completeBank(1, "A"),
          midi + completeBank(0, "N") + completeBank(1, "A"), true },
        { "leading zeros are renamed by their own name", midi + completeBank(0, "A") + renamed(completeBank(1, "B"), "P1", "P01"),
          midi + completeBank(0, "A") + completeBank(1, "B"), true },
        { "stray files inside the levels go",
          midi + completeBank(0, "A") + Files{ { "P0/junk", "j" }, { "P0/B0/junk", "j" }, { "P0/B0/I0/sub/x", "1" } },
          midi + completeBank(0, "A"), false },
        { "a bank without its name file gets the default one",
          midi + Files{ { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/NomInstrument", "p" }, { "P0/B0/I0/Parametres", "" } },
          midi + completeBank(0, "Default_Bank"), true },
        { "an empty bank folder is filled", midi + Files{ { "P0", "/" } }, midi + defaultBank(0), true },
        { "name file and a patch file: unchanged",
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/NomInstrument", "p" },
                        { "P0/B0/I0/Patch7", "7" } },
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/NomInstrument", "p" },
                        { "P0/B0/I0/Patch7", "7" } },
          false },
        { "name file alone: both replaced",
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/NomInstrument", "p" } },
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/NomInstrument", "Default_Preset" },
                        { "P0/B0/I0/Parametres", "" } },
          true },
        { "patch files by their first five letters",
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/PATCH_A", "a" },
                        { "P0/B0/I0/patch2", "2" }, { "P0/B0/I0/Pat", "x" } },
          midi + Files{ { "P0/NomPreset", "A" }, { "P0/B0/NomBanque", "S" }, { "P0/B0/I0/PATCH_A", "a" },
                        { "P0/B0/I0/patch2", "2" } },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        // The folders are laid out behind the tree: its own walk would already close gaps.
        PresetTree tree(&product);
        lay(c.before);
        // Cleared after construction and layout, so that the value read below comes from
        // CheckRootDir alone.
        tree.SetRebuildFlag(false);
        EXPECT_EQ(tree.CheckRootDir(), 0);
        EXPECT_EQ(collect(), c.after);
        EXPECT_EQ(tree.GetRebuildFlag(), c.rebuild);
    }
}

TEST_F(RepairPassTest, LinksAreRemovedWithoutTouchingTheirTargets)
{
    const auto outside = temp.root() / "outside";
    kleo::test::TempDataFolder::writeFile(outside / "B0" / "NomBanque", "mine");
    kleo::test::TempDataFolder::writeFile(outside / "letter.txt", "keep me");
    lay(Files{ { "controlMidi", "" } } + completeBank(0, "A"));
    std::filesystem::create_directory_symlink(outside, data() / "save" / "P1");
    std::filesystem::create_directory_symlink(outside, data() / "save" / "P0" / "B1");
    std::filesystem::create_symlink(outside / "letter.txt", data() / "save" / "P0" / "B0" / "I0" / "stray");
    PresetTree tree(&product);
    EXPECT_EQ(tree.CheckRootDir(), 0);
    const Files expected = Files{ { "controlMidi", "" } } + completeBank(0, "A");
    EXPECT_EQ(collect(), expected);
    // An equal tree does not show how the links went: a removal that followed them would have
    // deleted files in the outside folder, and these two reads would catch it.
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(outside / "letter.txt"), "keep me");
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(outside / "B0" / "NomBanque"), "mine");
}

TEST_F(RepairPassTest, ALinkedLibraryFolderIsLeftAlone)
{
    const auto outside = temp.root() / "library";
    kleo::test::TempDataFolder::writeFile(outside / "notes.txt", "n");
    std::filesystem::create_directory_symlink(outside, data() / "save");
    PresetTree tree(&product);
    EXPECT_EQ(tree.CheckRootDir(), 0);
    // A file of this name is removed from a real "save" in the first scenario; behind a linked one
    // it must stay.
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(outside / "notes.txt"), "n");
}
} // namespace
