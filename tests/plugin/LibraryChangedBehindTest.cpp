// An instance open on the library while other programs change its folders: a backup restored with
// `rm -rf save; tar -x` (by the shell, in a process of its own) that holds one more preset in
// front, so every number after it moved on; a file manager that removes presets and copies others
// in; a preset folder removed by hand. What the user then saves, renames, deletes or creates lands
// on the preset they chose, every other preset's files stay as they were, the listing follows the
// disk at the host's calls, and a gap the removal left is closed at the next start with the sound
// map's cache following the new numbers.
#include "CCPFileIO.h"
#include "ChildProcess.h"
#include "LibraryBehind.h"
#include "PresetRig.h"
#include "SoundMapSupportImpl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <sched.h>
#include <sys/mount.h>

namespace
{
namespace fs = std::filesystem;
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;
using Presets = std::map<std::string, std::map<std::string, std::string>>;

// Mine: Keys {Mine_01 ... Mine_12}, each with a volume of its own (Mine_10 at 0.10).
std::vector<std::string> mineNames()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 12; ++n)
        names.push_back(std::string("Mine_") + (n < 10 ? "0" : "") + std::to_string(n));
    return names;
}

class LibraryChangedBehindTest : public PresetLibraryTest
{
protected:
    void writeMine(const std::vector<std::string>& names)
    {
        std::vector<Preset> presets;
        for (const auto& name : names)
            presets.push_back(voiced(name, std::stoi(name.substr(5)) / 100.0f));
        makeBank(0, "Mine", {{"Keys", presets}});
    }
    // The library as a backup holds it: written, packed, and the library put back as it was.
    fs::path backupOf(const std::vector<std::string>& names, const std::string& file)
    {
        const fs::path archive = temp.root() / file;
        const fs::path scratch = temp.root() / ("scratch-" + file);
        fs::create_directories(scratch);
        fs::rename(data() / "save", scratch / "save");
        writeMine(names);
        EXPECT_TRUE(kleo::test::archiveLibrary(data(), archive));
        fs::remove_all(data() / "save");
        fs::rename(scratch / "save", data() / "save");
        return archive;
    }
    Presets presets() const { return kleo::test::presetsBelow(data() / "save"); }
    static Presets without(Presets all, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            all.erase(n);
        return all;
    }
    // The instance open on Mine_10.
    PresetRig& openOnMine10()
    {
        PresetRig& r = start();
        EXPECT_EQ(r.nav.InitPresetSelection(), 0);
        r.nav.SetIndicePreset(0, 0, 9);
        EXPECT_EQ(r.newNames(), (std::vector<std::string>{"Mine", "Keys", "Mine_10"}));
        return r;
    }
    // A fresh library of Mine_01 ... Mine_12, an instance open on Mine_10 with a sound of its own
    // (volume 0.9), and the backup of `older` restored behind it. Answers what the backup left.
    Presets restoredBehindMine10(const std::vector<std::string>& older)
    {
        rig.reset();
        dialogs.warnings.clear();
        fs::remove_all(data());
        fs::create_directories(data());
        writeMine(mineNames());
        const fs::path backup = backupOf(older, "backup.tar");
        openOnMine10().params.getRecord().VOLUME = 0.9f;
        EXPECT_TRUE(kleo::test::restoreLibrary(data(), backup));
        return presets();
    }
    std::string currentName()
    {
        return rig->nav.LectureNomInstrument(rig->nav.GetIndiceFichier(), rig->nav.GetIndiceBanque(),
                                             rig->nav.GetIndiceInstrument());
    }
};
}  // namespace

// The backup holds Mine_00 in front: Mine_09 is where Mine_10 was. Each command, given after the
// restore by the indices the instance still shows, acts on the preset the user chose, and no other
// preset's files change.
TEST_F(LibraryChangedBehindTest, CommandsAfterABackupIsRestoredActOnThePresetTheUserChose)
{
    auto withMine00 = mineNames();
    withMine00.insert(withMine00.begin(), "Mine_00");
    struct Case
    {
        const char* name;
        std::function<long(PresetRig&)> command;
        std::initializer_list<const char*> touched;  // presets whose files the command may change
        const char* gone;                            // a preset the command removes, if any
        const char* made;                            // a preset the command makes, if any
        const char* current;                         // the preset the instance is on afterwards
    };
    const Case cases[] = {
        {"save", [](PresetRig& r) { return r.nav.WriteModularParameter(); }, {"Mine_10"}, nullptr, nullptr, "Mine_10"},
        {"rename",
         [](PresetRig& r) {
             r.nav.SetNouveauxNoms("Mine", "Keys", "Mine_10b");
             return r.nav.WriteModularParameter();
         },
         {"Mine_10"}, "Mine_10", "Mine_10b", "Mine_10b"},
        {"delete",
         [](PresetRig& r) {
             r.nav.SupprimeRepertoireInstrument(0, 0, 9);
             return 0L;
         },
         {}, "Mine_10", nullptr, nullptr},
        {"new preset", [](PresetRig& r) { return r.nav.NewInstrument(0, 0); }, {}, nullptr, "Default0", "Default0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Presets behind = restoredBehindMine10(withMine00);
        PresetRig& r = *rig;
        ASSERT_EQ(behind.at("Mine_09").at("Parametres"), "VOLUME 0.090000\n");
        EXPECT_EQ(c.command(r), 0);

        const Presets after = presets();
        Presets expectedOthers = behind;
        for (const char* t : c.touched)
            expectedOthers.erase(t);
        if (c.gone != nullptr)
            expectedOthers.erase(c.gone);
        Presets others = after;
        for (const char* t : c.touched)
            others.erase(t);
        if (c.made != nullptr)
            others.erase(c.made);
        EXPECT_EQ(others, expectedOthers) << "every other preset's files as the backup left them";
        EXPECT_EQ(after.count("Mine_10#2"), 0u);
        if (c.gone != nullptr)
        {
            EXPECT_EQ(after.count(c.gone), 0u);
        }
        const char* stored = c.made != nullptr ? c.made : (c.gone == nullptr ? "Mine_10" : nullptr);
        if (stored != nullptr)
        {
            ASSERT_EQ(after.count(stored), 1u);
            EXPECT_NE(after.at(stored).at("Parametres").find("\nVOLUME 9.000000e-01\n"), std::string::npos);
            EXPECT_NE(after.at(stored).at("Parametres").find(std::string("Nom de l'instrument : ") + stored + "\n"),
                      std::string::npos);
        }
        if (c.current != nullptr)
        {
            EXPECT_EQ(currentName(), c.current);
        }
        EXPECT_EQ(describe(r.tree), describe(PresetTree(&product)));
        EXPECT_TRUE(dialogs.warnings.empty());
    }
}

// The backup does not hold Mine_10 at all. A save stores the sound under that name again and says
// the library changed; a delete of it by the indices shown deletes nothing and says why.
TEST_F(LibraryChangedBehindTest, APresetGoneFromTheRestoredLibraryIsNeitherOverwrittenNorLost)
{
    auto withoutMine10 = mineNames();
    withoutMine10.erase(withoutMine10.begin() + 9);
    for (const bool save : {true, false})
    {
        SCOPED_TRACE(save ? "save" : "delete");
        const Presets behind = restoredBehindMine10(withoutMine10);
        PresetRig& r = *rig;

        if (save)
        {
            EXPECT_EQ(r.nav.WriteModularParameter(), 0);
            EXPECT_EQ(without(presets(), {"Mine_10"}), behind);
            EXPECT_NE(presets().at("Mine_10").at("Parametres").find("\nVOLUME 9.000000e-01\n"), std::string::npos);
            EXPECT_EQ(currentName(), "Mine_10");
            EXPECT_EQ(dialogs.warnings, (std::vector<std::string>{"Library changed"}));
        }
        else
        {
            r.nav.SupprimeRepertoireInstrument(0, 0, 9);
            EXPECT_EQ(presets(), behind);
            EXPECT_EQ(dialogs.warnings, (std::vector<std::string>{"Unable to delete"}));
        }
    }
}

// The disk fills while the library was restored behind the instance: the save is refused, and no
// preset loses a byte.
TEST_F(LibraryChangedBehindTest, ASaveOnAFullDiskAfterARestoreLosesNothing)
{
    auto withMine00 = mineNames();
    withMine00.insert(withMine00.begin(), "Mine_00");
    const auto outcome = kleo::test::runInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("skip: no mount namespace (") + std::strerror(errno) + ")";
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: mounts cannot be made private (") + std::strerror(errno) + ")";
        if (::mount("tmpfs", data().c_str(), "tmpfs", 0, "size=512k") != 0)
            return std::string("skip: no tmpfs (") + std::strerror(errno) + ")";
        // No test assertion in the child: every step answers in the text.
        writeMine(withMine00);
        const fs::path backup = temp.root() / "backup.tar";
        if (!kleo::test::archiveLibrary(data(), backup))
            return "cannot make the backup";
        fs::remove_all(data() / "save");
        writeMine(mineNames());
        PresetRig& r = start();
        r.nav.InitPresetSelection();
        r.nav.SetIndicePreset(0, 0, 9);
        if (currentName() != "Mine_10")
            return "not on Mine_10";
        r.params.getRecord().VOLUME = 0.9f;
        if (!kleo::test::restoreLibrary(data(), backup))
            return "cannot restore";
        const Presets behind = presets();
        {
            // Whatever room is left, taken.
            std::ofstream fill(data() / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
            {
            }
        }
        const long saved = r.nav.WriteModularParameter();
        std::string out = "saved " + std::to_string(saved);
        out += presets() == behind ? ", every preset as it was" : ", presets changed";
        rig.reset();
        return out;
    });
    ASSERT_TRUE(outcome.has_value());
    if (outcome->rfind("skip: ", 0) == 0)
        GTEST_SKIP() << "a full disk needs a file system of its own: " << outcome->substr(6);
    EXPECT_EQ(*outcome, "saved 1, every preset as it was");
}

// A file manager removes presets and copies others in while the instance is open: the host's
// calls (each looks at a few folders, at most every tenth of a second) bring the listing to what
// the disk holds within a second or two, and the instance stays on its preset.
TEST_F(LibraryChangedBehindTest, TheListingFollowsAFileManagerAtTheHostsCalls)
{
    std::vector<Preset> many, other;
    for (int n = 0; n < 40; ++n)
        many.push_back(voiced("m" + std::to_string(100 + n), 0.5f));
    for (int n = 0; n < 5; ++n)
        other.push_back(voiced("o" + std::to_string(n), 0.5f));
    makeBank(0, "Mine", {{"Keys", many}, {"Pads", other}});
    makeBank(1, "Yours", {{"Bass", other}, {"Lead", other}});
    PresetRig& r = start();
    ASSERT_EQ(r.nav.InitPresetSelection(), 0);
    r.nav.SetIndicePreset(0, 1, 2);
    ASSERT_EQ(currentName(), "o2");

    // Ten presets removed from the end of Keys, twenty-five copied in after Pads' last.
    std::string command = "cd " + kleo::test::quoted(data() / "save/P0") + " && rm -rf";
    for (int k = 30; k < 40; ++k)
        command += " B0/I" + std::to_string(k);
    for (int k = 0; k < 25; ++k)
        command += " && cp -r B0/I" + std::to_string(k) + " B1/I" + std::to_string(5 + k);
    ASSERT_TRUE(kleo::test::runProgram(command));
    const std::string onDisk = describe(PresetTree(&product));
    ASSERT_NE(describe(r.tree), onDisk);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int calls = 0;
    while (describe(r.tree) != onDisk && std::chrono::steady_clock::now() < deadline)
    {
        r.nav.finishAutoLoad(false);
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(describe(r.tree), onDisk) << "after " << calls << " calls";
    EXPECT_EQ(currentName(), "o2");
}

// A preset folder removed by hand from the middle of a sub-bank: at the next start every other
// preset is listed and loads its own sound, and the sound map's cache names each by its new place
// (the removed one's entry gone).
TEST_F(LibraryChangedBehindTest, AFolderRemovedByHandHidesNothingAtTheNextStartAndTheMapFollows)
{
    writeMine(mineNames());
    std::string cache;
    const auto names = mineNames();
    for (int k = 0; k < 12; ++k)
        cache += std::to_string(SoundMapSupportImpl::encodeID(0, 0, k)) + ",3,1.000000e+01,2.000000e+01,0,0," + names[k]
               + ",Mine\n";
    write("save/presetCache.dat", cache);
    {
        PresetRig& r = start();
        ASSERT_EQ(r.nav.GetNbrInstrument(0, 0), 12);
    }
    rig.reset();
    fs::remove_all(data() / "save/P0/B0/I4");  // Mine_05

    PresetRig& r = start();
    ASSERT_EQ(r.nav.InitPresetSelection(), 0);
    auto expected = names;
    expected.erase(expected.begin() + 4);
    ASSERT_EQ(r.nav.GetNbrInstrument(0, 0), 11);
    for (int k = 0; k < 11; ++k)
    {
        SCOPED_TRACE(expected[static_cast<size_t>(k)]);
        r.nav.SetIndicePreset(0, 0, k);
        EXPECT_EQ(currentName(), expected[static_cast<size_t>(k)]);
        EXPECT_FLOAT_EQ(r.params.getRecord().VOLUME, std::stoi(expected[static_cast<size_t>(k)].substr(5)) / 100.0f);
    }
    std::istringstream lines(read("save/presetCache.dat"));
    std::string line;
    int seen = 0;
    while (std::getline(lines, line))
    {
        const std::string name = line.substr(line.find(",0,0,") + 5, 7);
        const int id = std::stoi(line.substr(0, line.find(',')));
        const auto at = std::find(expected.begin(), expected.end(), name);
        EXPECT_EQ(id, at == expected.end() ? -1 : SoundMapSupportImpl::encodeID(0, 0, static_cast<int>(at - expected.begin())))
            << name;
        ++seen;
    }
    EXPECT_EQ(seen, 12);
}
