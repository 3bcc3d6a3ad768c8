#include "BankAutoLoader.h"
#include "BankFileBytes.h"
#include "ChildProcess.h"
#include "PresetRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using kleo::test::FunctionListener;
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;
using kleo::test::runInChild;
using kleo::test::TempDataFolder;

// Alpha: Bass {b1 b2 b3}, Lead {l1}; Beta: Bass {x1 x2}; Gamma: Pads {p1}. The "All" bank is
// bank 3: Bass {b1 b2 b3 x1 x2}, Lead {l1}, Pads {p1}.
class KleoVarnVPresetsTest : public PresetLibraryTest
{
protected:
    void makeLibrary()
    {
        makeBank(0, "Alpha", {{"Bass", {voiced("b1", 0.11f), voiced("b2", 0.12f), voiced("b3", 0.13f)}},
                              {"Lead", {voiced("l1", 0.14f)}}});
        makeBank(1, "Beta", {{"Bass", {voiced("x1", 0.21f), voiced("x2", 0.22f)}}});
        makeBank(2, "Gamma", {{"Pads", {voiced("p1", 0.31f)}}});
    }

    PresetRig& startLibrary()
    {
        makeLibrary();
        PresetRig& r = start();
        EXPECT_EQ(r.nav.InitPresetSelection(), 0);
        return r;
    }

    float volume() const { return rig->params.getRecord().VOLUME; }
    std::vector<float> selectors() const
    {
        const ParamProgramme& r = rig->params.getRecord();
        return {r.bankSelector, r.subBankSelector, r.presetSelector};
    }

    // The current bank, sub-bank or preset written as an exchange file (type 0, 1 or 2).
    std::string exportCurrent(int type, const std::string& name)
    {
        const std::string file = (temp.root() / name).string();
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        EXPECT_EQ(io->OpenAbsolute(file.c_str(), "wb"), 0);
        const long r = type == 0 ? rig->nav.ExportBank(io.get())
                                 : (type == 1 ? rig->nav.ExportSubbank(io.get()) : rig->nav.ExportPreset(io.get()));
        EXPECT_EQ(r, 0);
        io->Close();
        return file;
    }

    // An exchange file of one bank holding one sub-bank of one preset, written below the test's
    // folder.
    std::string bankFile(const std::string& fileName, const std::string& bank, const std::string& subBank,
                         const std::string& preset, const std::string& volume)
    {
        auto rec = [](const std::string& id, const std::string& data) {
            return id + std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)} + data;
        };
        const std::string path = (temp.root() / fileName).string();
        TempDataFolder::writeFile(path, rec("KLEO", "0000") + rec("BANK", bank) + rec("NBSB", "01") + rec("SBNK", subBank)
                                            + rec("NBPR", "01") + rec("PRST", preset) + rec("NBPA", "01")
                                            + rec("PARA", "VOLUME") + rec("PARV", volume));
        return path;
    }

    // Runs work in a process of its own (a second host on the same data folder) and answers its
    // exit status; the child leaves without running any destructor of the parent's objects.
    static int inAnotherProcess(const std::function<int()>& work)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(work());
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::vector<std::string> bankNames(PresetRig& r)
    {
        std::vector<std::string> names;
        for (long i = 0; i < r.nav.GetNbrFichiers() - 1; ++i)
            names.push_back(r.nav.LectureNomFichier(i));
        return names;
    }

    long import(const std::string& file)
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        EXPECT_EQ(io->OpenAbsolute(file.c_str(), "rb"), 0);
        const long r = rig->nav.ImportBank(io.get());
        io->Close();
        return r;
    }

    // An exchange file of bank Big: one sub-bank of `presets` presets, each with `params` parameter
    // lines (about 24 bytes each: 1,000 give a preset of the factory's size).
    static std::string autoLoadBankBytes(int presets, int params)
    {
        std::string bank;
        appendBankRecord(bank, "KLEO", "0000");
        appendBankRecord(bank, "BANK", "Big");
        appendBankRecord(bank, "NBSB", "01");
        appendBankRecord(bank, "SBNK", "Many");
        appendBankRecord(bank, "NBPR", std::to_string(presets));
        for (int k = 0; k < presets; ++k)
        {
            appendBankRecord(bank, "PRST", "p" + std::to_string(k));
            appendBankRecord(bank, "NBPA", std::to_string(params));
            for (int n = 0; n < params; ++n)
            {
                appendBankRecord(bank, "PARA", "CURVE_" + std::to_string(n));
                appendBankRecord(bank, "PARV", std::to_string(k) + ".250000e-01");
            }
        }
        return bank;
    }

    // "autoload/Big.kleobank" (autoLoadBankBytes). Answers whether it is whole on the disk.
    bool writeAutoLoadBank(int presets, int params)
    {
        const std::string bank = autoLoadBankBytes(presets, params);
        std::filesystem::create_directories(data() / "autoload");
        write("autoload/Big.kleobank", bank);
        std::error_code ec;
        return std::filesystem::file_size(data() / "autoload/Big.kleobank", ec) == bank.size();
    }

    // What is left beside the library: folders of auto-load imports under way or given up.
    int autoLoadLeftovers() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(data()))
            n += e.is_directory() && e.path().filename().string().rfind("autoload-", 0) == 0 ? 1 : 0;
        return n;
    }

    // One instance's whole auto-load, as a host that goes on calling until the banks are in; then
    // the library as the next instance reads it, the record, and what the user is to be told.
    std::string autoLoadOutcome()
    {
        {
            PresetRig r(product);
            r.nav.loadNewBanksIfNeeded();
            r.nav.finishAutoLoad(true);
        }
        PresetRig next(product);
        std::string out = "banks:";
        for (long i = 0; i < next.nav.GetNbrFichiers() - 1; ++i)
            out += " " + next.nav.LectureNomFichier(i);
        out += " | record: [";
        if (exists(BankAutoLoader::kRecord))
            for (char ch : read(BankAutoLoader::kRecord))
                out += ch == '\n' ? ' ' : ch;
        out += "] | leftovers: " + std::to_string(autoLoadLeftovers());
        for (const auto& notice : BankAutoLoader::takeNotices())
            out += " | " + notice.title + ": " + notice.text;
        return out;
    }

    // Every file below the preset root, with its bytes: what a failed command must leave alone.
    std::map<std::string, std::string> disk() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data() / "save"))
            files[std::filesystem::relative(e.path(), data()).string()] =
                e.is_regular_file() ? TempDataFolder::readFile(e.path()) : std::string("<folder>");
        return files;
    }
};

TEST_F(KleoVarnVPresetsTest, StartLoadsTheFirstPresetWithItsNames)
{
    PresetRig& r = startLibrary();
    EXPECT_EQ(r.indices(), (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(r.nav.GetNbrFichierCourant(), 4);
    EXPECT_EQ(r.nav.GetNbrBanqueCourante(), 2);
    EXPECT_EQ(r.nav.GetNbrInstrumentCourant(), 3);
    EXPECT_FLOAT_EQ(volume(), 0.11f);
    EXPECT_EQ(r.newNames(), (std::vector<std::string>{"Alpha", "Bass", "b1"}));
    EXPECT_EQ(r.savedNames(), r.newNames());
    EXPECT_STREQ(r.params.getRecord().originPath, "Alpha/Bass/b1");
    // The load restarted the engine, re-sent the record inside its exclusive section and told
    // the host's side once, with the values it found; the re-send itself told the host nothing.
    EXPECT_EQ(r.loads(), 1);
    EXPECT_EQ(r.engine.callsOutsideExclusive, 0);
    ASSERT_EQ(r.display.count(), 1);
    EXPECT_EQ(r.display.before[0][kParamVolume], KleoVarnVParameters::defaultValue(kParamVolume));
    EXPECT_TRUE(r.host.automated.empty());
}

TEST_F(KleoVarnVPresetsTest, EveryCommandWrapsItsIndicesAndLoadsOnce)
{
    startLibrary();
    struct Case
    {
        const char* name;
        std::vector<long> from;
        std::function<void(KleoVarnVPresets&)> command;
        std::vector<long> to;
        float volume;
    };
    const Case cases[] = {
        {"bank -1 is the last bank, the All bank", {0, 0, 0}, [](auto& n) { n.SetIndicePreset(-1, 0, 0); }, {3, 0, 0}, 0.11f},
        {"bank 99 of 4 is bank 0", {2, 0, 0}, [](auto& n) { n.SetIndicePreset(99, 1, 0); }, {0, 1, 0}, 0.14f},
        {"sub-bank -1 is the last", {0, 0, 0}, [](auto& n) { n.SetIndicePreset(0, -1, -1); }, {0, 1, 0}, 0.14f},
        {"a preset of the All bank loads its origin", {0, 0, 0}, [](auto& n) { n.SetIndicePreset(3, 0, 4); }, {3, 0, 4}, 0.22f},
        {"preset at the count is preset 0", {0, 0, 1}, [](auto& n) { n.SetIndiceInstrument(3); }, {0, 0, 0}, 0.11f},
        {"preset -1 is the last", {0, 0, 0}, [](auto& n) { n.SetIndiceInstrument(-1); }, {0, 0, 2}, 0.13f},
        {"a bank with fewer sub-banks: sub-bank 0, not the last", {0, 1, 0}, [](auto& n) { n.SetIndiceFichier(1); }, {1, 0, 0}, 0.21f},
        {"a sub-bank and preset the bank has are kept", {0, 0, 1}, [](auto& n) { n.SetIndiceFichier(1); }, {1, 0, 1}, 0.22f},
        {"bank index at the count wraps to 0", {1, 0, 0}, [](auto& n) { n.SetIndiceFichier(4); }, {0, 0, 0}, 0.11f},
        {"bank -1 by itself is the All bank", {0, 0, 2}, [](auto& n) { n.SetIndiceFichier(-1); }, {3, 0, 2}, 0.13f},
        {"sub-bank -1; a preset beyond the new count is preset 0", {0, 0, 2}, [](auto& n) { n.SetIndiceBanque(-1); }, {0, 1, 0}, 0.14f},
        {"sub-bank at the count is sub-bank 0", {0, 1, 0}, [](auto& n) { n.SetIndiceBanque(2); }, {0, 0, 0}, 0.11f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig->nav.SetIndicePreset(c.from[0], c.from[1], c.from[2]);
        ASSERT_EQ(rig->indices(), c.from);
        const int loads = rig->loads();
        c.command(rig->nav);
        EXPECT_EQ(rig->indices(), c.to);
        EXPECT_EQ(rig->loads(), loads + 1);
        EXPECT_FLOAT_EQ(volume(), c.volume);
        // The selectors hold index/count of what was settled, so their re-send finds it again.
        const float counts[3] = {4.0f, static_cast<float>(rig->nav.GetNbrBanqueCourante()),
                                 static_cast<float>(rig->nav.GetNbrInstrumentCourant())};
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(selectors()[i], static_cast<float>(c.to[i]) / counts[i]) << "selector " << i;
    }
}

TEST_F(KleoVarnVPresetsTest, ALoadKeepsTheIndicesItWasGivenThroughItsReSend)
{
    // Indices set without the selectors (as the instance's start preset is chosen): the load's
    // re-send of the selectors must not move them back to what the selectors held.
    PresetRig& r = startLibrary();
    r.nav.SelectBank(1, 4);
    r.nav.SelectSubBank(0, 1);
    r.nav.SelectPreset(1, 2);
    EXPECT_EQ(r.nav.ReadModularParameter(), 0);
    EXPECT_EQ(r.indices(), (std::vector<long>{1, 0, 1}));
    EXPECT_FLOAT_EQ(volume(), 0.22f);
    EXPECT_EQ(selectors(), (std::vector<float>{0.25f, 0.0f, 0.5f}));
}

TEST_F(KleoVarnVPresetsTest, OnlyTheFullSelectionHoldsTheProcessLock)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(0, 0, 1);
    EXPECT_EQ(r.display.lockSeen.back(), 1);
    r.nav.SetIndiceInstrument(2);
    EXPECT_EQ(r.display.lockSeen.back(), 0);
    r.nav.SetIndiceBanque(1);
    EXPECT_EQ(r.display.lockSeen.back(), 0);
    r.nav.SetIndiceFichier(1);
    EXPECT_EQ(r.display.lockSeen.back(), 0);
    EXPECT_EQ(r.soundMap.getProcessLock()->load(), 0);
}

TEST_F(KleoVarnVPresetsTest, AllBankLoadsNameTheAllBankAndReadTheOrigin)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(3, 0, 3);
    EXPECT_FLOAT_EQ(volume(), 0.21f);
    EXPECT_EQ(r.newNames(), (std::vector<std::string>{"All", "Bass", "x1"}));
    EXPECT_STREQ(r.params.getRecord().originPath, "All/Bass/x1");
}

TEST_F(KleoVarnVPresetsTest, NothingToLoadLeavesTheSoundAndAnUnreadableFileGivesDefaults)
{
    makeLibrary();
    makeBank(3, "Delta", {{"Empty", {}}, {"Broken", {{"nofile", ""}}}});
    makeBank(4, "Void", {});
    std::filesystem::remove(data() / "save/P3/B1/I0/Parametres");
    PresetRig& r = start();  // banks in folder order: Alpha, Beta, Gamma, Delta, Void, then All
    r.nav.InitPresetSelection();
    r.nav.SetIndicePreset(0, 0, 1);
    ASSERT_FLOAT_EQ(volume(), 0.12f);
    const int loads = r.loads();

    // An empty sub-bank: selected, but nothing loads and the sound stays.
    r.nav.SetIndicePreset(3, 0, 0);
    EXPECT_EQ(r.indices(), (std::vector<long>{3, 0, 0}));
    EXPECT_EQ(r.nav.GetNbrInstrumentCourant(), 0);
    EXPECT_EQ(r.nav.ReadModularParameter(), 1);
    EXPECT_FLOAT_EQ(volume(), 0.12f);
    EXPECT_EQ(r.loads(), loads);

    // A program change onto it (a bank selector re-sent with a load pending): the same, and no
    // division by its count of 0.
    r.nav.SetIndicePreset(0, 0, 1);
    r.params.setLoadRequest(true);
    r.params.setParameter(kParamBankSelector, 3.0f / 6.0f);
    EXPECT_EQ(r.indices(), (std::vector<long>{3, 0, 0}));
    EXPECT_FLOAT_EQ(volume(), 0.12f);
    EXPECT_EQ(r.loads(), loads + 1);
    // The same onto a bank without any sub-bank.
    r.params.setLoadRequest(true);
    r.params.setParameter(kParamBankSelector, 4.0f / 6.0f);
    EXPECT_EQ(r.nav.GetIndiceFichier(), 4);
    EXPECT_EQ(r.nav.GetNbrBanqueCourante(), 0);
    EXPECT_FLOAT_EQ(volume(), 0.12f);
    EXPECT_EQ(r.loads(), loads + 1);

    // A preset whose file cannot be opened: the engine restarts and the record holds defaults.
    r.nav.SetIndicePreset(3, 1, 0);
    ASSERT_EQ(r.nav.LectureNomInstrument(3, 1, 0), "nofile");
    EXPECT_EQ(r.loads(), loads + 2);
    EXPECT_EQ(r.nav.ReadModularParameter(), 1);
    ParamProgramme d{};
    d.setToDefault();
    EXPECT_EQ(volume(), d.VOLUME);
}

TEST_F(KleoVarnVPresetsTest, AttributesReachTheTreeOnlyFromTheMainThread)
{
    makeLibrary();
    write("save/P0/B0/I1/Parametres", "Nom du fichier      : Alpha\n@ATTR mood=dark\nVOLUME 0.12\n");
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    CPreset* b2 = r.tree.GetBankAt(0)->GetSubBankAt(0)->GetPresetAt(1);

    std::thread other([&] { r.nav.SetIndicePreset(0, 0, 1); });
    other.join();
    EXPECT_FLOAT_EQ(volume(), 0.12f);
    EXPECT_EQ(b2->GetNbAttributs(), 0);

    r.nav.SetIndicePreset(0, 0, 1);
    ASSERT_EQ(b2->GetNbAttributs(), 1);
    EXPECT_STREQ(b2->GetAttributAt(0)->GetValue(), "dark");
}

TEST_F(KleoVarnVPresetsTest, SaveWritesTheSoundWhereItIsStored)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(0, 0, 1);
    r.params.setParameter(kParamVolume, 0.9f);
    const auto before = describe(r.tree);
    EXPECT_EQ(r.nav.WriteModularParameter(), 0);
    EXPECT_EQ(describe(r.tree), before);
    const std::string file = read("save/P0/B0/I1/Parametres");
    EXPECT_EQ(file.rfind("Nom du fichier      : Alpha\nNom de la banque    : Bass\nNom de l'instrument : b2\n", 0), 0u);
    EXPECT_NE(file.find("\nVOLUME 9.000000e-01\n"), std::string::npos);
    r.nav.SetIndiceInstrument(0);
    r.nav.SetIndiceInstrument(1);
    EXPECT_FLOAT_EQ(volume(), 0.9f);
}

TEST_F(KleoVarnVPresetsTest, SaveRenamesWhatTheUserRenamedAndFollowsItThroughTheSort)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(0, 0, 0);
    r.params.setParameter(kParamVolume, 0.5f);
    r.nav.SetNouveauxNoms("Alpha", "Basses", "zz");
    ASSERT_EQ(r.nav.WriteModularParameter(), 0);
    EXPECT_EQ(describe(r.tree), "Alpha[Basses{b2,b3,zz}][Lead{l1}];Beta[Bass{x1,x2}];Gamma[Pads{p1}];"
                                "All[Basses{b2,b3,zz}][Lead{l1}][Bass{x1,x2}][Pads{p1}];");
    EXPECT_EQ(r.indices(), (std::vector<long>{0, 0, 2}));
    EXPECT_EQ(r.savedNames(), (std::vector<std::string>{"Alpha", "Basses", "zz"}));
    EXPECT_EQ(nameIn("save/P0/B0/NomBanque"), "Basses");
    EXPECT_EQ(nameIn("save/P0/B0/I2/NomInstrument"), "zz");
    EXPECT_NE(read("save/P0/B0/I2/Parametres").find("Nom de l'instrument : zz\n"), std::string::npos);
    EXPECT_NE(read("save/P0/B0/I2/Parametres").find("\nVOLUME 5.000000e-01\n"), std::string::npos);
    EXPECT_FLOAT_EQ(selectors()[2], 2.0f / 3.0f);
    EXPECT_STREQ(r.params.getRecord().originPath, "Alpha/Basses/zz");
}

TEST_F(KleoVarnVPresetsTest, ABankRenamedToAnotherBanksNameStillSavesToItself)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(2, 0, 0);  // Gamma/Pads/p1
    r.params.setParameter(kParamVolume, 0.6f);
    r.nav.SetNouveauxNoms("Alpha", "Strings", "p1");
    const std::string alphaBass = read("save/P0/B0/I0/Parametres");
    ASSERT_EQ(r.nav.WriteModularParameter(), 0);
    // Two banks named Alpha now; the first is untouched, the renamed one took the save.
    EXPECT_EQ(describe(r.tree), "Alpha[Bass{b1,b2,b3}][Lead{l1}];Alpha[Strings{p1}];Beta[Bass{x1,x2}];"
                                "All[Bass{b1,b2,b3,x1,x2}][Lead{l1}][Strings{p1}];");
    EXPECT_EQ(read("save/P0/B0/I0/Parametres"), alphaBass);
    EXPECT_NE(read("save/P1/B0/I0/Parametres").find("\nVOLUME 6.000000e-01\n"), std::string::npos);
    EXPECT_EQ(r.indices(), (std::vector<long>{1, 0, 0}));
}

TEST_F(KleoVarnVPresetsTest, SavingInTheAllBankWritesAtTheOrigin)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(3, 0, 3);  // All/Bass/x1, from Beta
    r.params.setParameter(kParamVolume, 0.77f);
    r.nav.SetNouveauxNoms("All", "Bass", "x1b");
    ASSERT_EQ(r.nav.WriteModularParameter(), 0);
    EXPECT_EQ(describe(r.tree), "Alpha[Bass{b1,b2,b3}][Lead{l1}];Beta[Bass{x1b,x2}];Gamma[Pads{p1}];"
                                "All[Bass{b1,b2,b3,x1b,x2}][Lead{l1}][Pads{p1}];");
    const std::string file = read("save/P1/B0/I0/Parametres");
    EXPECT_EQ(file.rfind("Nom du fichier      : Beta\nNom de la banque    : Bass\nNom de l'instrument : x1b\n", 0), 0u);
    EXPECT_NE(file.find("\nVOLUME 7.700000e-01\n"), std::string::npos);
    EXPECT_EQ(nameIn("save/P1/B0/I0/NomInstrument"), "x1b");
    EXPECT_EQ(r.indices(), (std::vector<long>{3, 0, 3}));
    EXPECT_FALSE(exists("save/P3"));
}

TEST_F(KleoVarnVPresetsTest, NewBankSubBankAndPresetTakeTheSound)
{
    PresetRig& r = startLibrary();
    r.params.setParameter(kParamVolume, 0.4f);
    struct Case
    {
        const char* name;
        std::function<long(KleoVarnVPresets&)> command;
        std::vector<std::string> names;
        std::string folder;
    };
    const Case cases[] = {
        {"a new bank", [](auto& n) { return n.NewFichier(); }, {"Default0", "Default0", "Default0"}, "save/P2/B0/I0"},
        {"a new sub-bank in Alpha", [](auto& n) { return n.NewBanque(0); }, {"Alpha", "Default0", "Default0"}, "save/P0/B1/I0"},
        {"a new preset in Alpha/Lead", [](auto& n) { return n.NewInstrument(0, 2); }, {"Alpha", "Lead", "Default0"},
         "save/P0/B2/I0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.command(r.nav), 0);
        EXPECT_EQ(r.newNames(), c.names);
        EXPECT_EQ(r.savedNames(), c.names);
        EXPECT_EQ(r.nav.LectureNomInstrument(r.nav.GetIndiceFichier(), r.nav.GetIndiceBanque(), r.nav.GetIndiceInstrument()),
                  c.names[2]);
        EXPECT_EQ(nameIn(c.folder + "/NomInstrument"), c.names[2]);
        EXPECT_NE(read(c.folder + "/Parametres").find("\nVOLUME 4.000000e-01\n"), std::string::npos);
    }
    // Indices the tree does not hold make nothing (they would name a bank "Error").
    const auto before = describe(r.tree);
    EXPECT_EQ(r.nav.NewBanque(99), 1);
    EXPECT_EQ(r.nav.NewInstrument(0, 7), 1);
    EXPECT_EQ(describe(r.tree), before);
}

TEST_F(KleoVarnVPresetsTest, AFailedSaveLeavesTheTreeTheFilesAndTheNamesAsTheyWere)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(0, 0, 1);
    // The file can no longer be written: a folder stands where it belongs.
    std::filesystem::remove(data() / "save/P0/B0/I1/Parametres");
    std::filesystem::create_directories(data() / "save/P0/B0/I1/Parametres");
    r.nav.SetNouveauxNoms("Renamed", "Bass2", "zz");
    const auto tree = describe(r.tree);
    const auto files = disk();
    const auto indices = r.indices();
    const auto saved = r.savedNames();

    EXPECT_EQ(r.nav.WriteModularParameter(), 1);
    EXPECT_EQ(describe(r.tree), tree);
    EXPECT_EQ(r.indices(), indices);
    EXPECT_EQ(r.savedNames(), saved);
    EXPECT_EQ(r.newNames(), (std::vector<std::string>{"Renamed", "Bass2", "zz"}));
    // The renames went back: the name files say what they said (a rename ends them with a zero
    // byte, which readers skip).
    for (const auto& [path, bytes] : disk())
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(files.count(path));
        std::string was = files.at(path), now = bytes;
        was.erase(std::remove(was.begin(), was.end(), '\0'), was.end());
        now.erase(std::remove(now.begin(), now.end(), '\0'), now.end());
        EXPECT_EQ(now, was);
    }
    EXPECT_EQ(disk().size(), files.size());
}

TEST_F(KleoVarnVPresetsTest, AFailedNewBankIsTakenAwayAgain)
{
    PresetRig& r = startLibrary();
    // Whenever the tree announces a change, every freshly made preset folder (its parameter file
    // still empty) disappears, so the save that follows the creation cannot write.
    FunctionListener saboteur;
    saboteur.onChange = [&] {
        std::vector<std::filesystem::path> fresh;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data() / "save"))
            if (e.path().filename() == "Parametres" && std::filesystem::file_size(e.path()) == 0)
                fresh.push_back(e.path().parent_path());
        for (const auto& folder : fresh)
            std::filesystem::remove_all(folder);
    };
    r.tree.AddPresetTreeListener(&saboteur);
    const auto tree = describe(r.tree);
    const auto files = disk();
    EXPECT_EQ(r.nav.NewFichier(), 1);
    r.tree.RemovePresetTreeListener(&saboteur);
    EXPECT_EQ(describe(r.tree), tree);
    EXPECT_EQ(disk(), files);
    EXPECT_EQ(r.newNames(), (std::vector<std::string>{"Alpha", "Bass", "b1"}));
    // The request went with the failed save: the next save is a plain one.
    EXPECT_EQ(r.nav.WriteModularParameter(), 0);
    EXPECT_EQ(describe(r.tree), tree);
}

TEST_F(KleoVarnVPresetsTest, DeletingFindsTheCurrentPresetAgainOrLoadsAnother)
{
    struct Case
    {
        const char* name;
        std::vector<long> from;
        std::function<void(KleoVarnVPresets&)> command;
        std::vector<long> to;
        int loads;
        int locked;  // loads under the process lock
        float volume;
    };
    const Case cases[] = {
        {"the current sub-bank: its bank's sub-bank 0, then its preset 0", {0, 1, 0},
         [](auto& n) { n.SupprimeRepertoireBanque(0, 1); }, {0, 0, 0}, 2, 0, 0.11f},
        {"a sub-bank before the current one", {0, 1, 0}, [](auto& n) { n.SupprimeRepertoireBanque(0, 0); }, {0, 0, 0}, 0, 0,
         0.14f},
        {"the current preset: preset 0", {0, 0, 2}, [](auto& n) { n.SupprimeRepertoireInstrument(0, 0, 2); }, {0, 0, 0}, 1,
         0, 0.11f},
        {"a preset before the current one", {0, 0, 2}, [](auto& n) { n.SupprimeRepertoireInstrument(0, 0, 0); }, {0, 0, 1},
         0, 0, 0.13f},
        {"the current bank: the first preset of the first bank", {1, 0, 1},
         [](auto& n) { n.SupprimeRepertoireFichier(1); }, {0, 0, 0}, 1, 1, 0.11f},
        {"a bank before the current one", {2, 0, 0}, [](auto& n) { n.SupprimeRepertoireFichier(0); }, {1, 0, 0}, 0, 0,
         0.31f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        rig.reset();
        PresetRig& r = startLibrary();
        r.nav.SetIndicePreset(c.from[0], c.from[1], c.from[2]);
        const int loads = r.loads();
        const int displays = r.display.count();
        c.command(r.nav);
        EXPECT_EQ(r.indices(), c.to);
        EXPECT_EQ(r.loads() - loads, c.loads);
        EXPECT_EQ(std::count(r.display.lockSeen.begin() + displays, r.display.lockSeen.end(), 1), c.locked);
        EXPECT_FLOAT_EQ(volume(), c.volume);
    }
}

TEST_F(KleoVarnVPresetsTest, AnotherInstancesChangeMovesTheIndicesToTheSavedNames)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(1, 0, 1);  // Beta/Bass/x2
    r.tree.DeleteBank(0);
    EXPECT_EQ(r.indices(), (std::vector<long>{0, 0, 1}));
    r.tree.DeletePreset(0, 0, 0);
    EXPECT_EQ(r.indices(), (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(r.nav.GetNbrInstrumentCourant(), 1);
}

TEST_F(KleoVarnVPresetsTest, ImportTakesTheNextFreeNameAndReportsFailures)
{
    makeBank(0, "Leads", {{"Mono", {voiced("m1", 0.51f)}}});
    makeBank(1, "Leads0", {{"Poly", {voiced("q1", 0.52f)}}});
    makeBank(2, "Zeta", {{"Z", {voiced("z1", 0.53f)}}});
    makeBank(3, "ABCDEFGHIJKLMNOPQRSTUVW", {{"Long", {voiced("n1", 0.54f)}}});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    r.nav.SetIndicePreset(0, 0, 0);
    const std::string leads = exportCurrent(0, "leads.kleobank");
    r.nav.SetIndicePreset(3, 0, 0);
    ASSERT_EQ(r.nav.LectureNomFichier(3), "ABCDEFGHIJKLMNOPQRSTUVW");
    const std::string longName = exportCurrent(0, "long.kleobank");
    r.nav.SetIndicePreset(2, 0, 0);  // Zeta, which the imports move along
    ASSERT_EQ(r.nav.LectureNomFichier(2), "Zeta");

    EXPECT_EQ(import(leads), 0);
    EXPECT_EQ(import(leads), 0);
    EXPECT_EQ(import(longName), 0);
    std::vector<std::string> banks;
    for (long i = 0; i < r.nav.GetNbrFichiers() - 1; ++i)
        banks.push_back(r.nav.LectureNomFichier(i));
    EXPECT_EQ(banks, (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUV0", "ABCDEFGHIJKLMNOPQRSTUVW", "Leads", "Leads0",
                                               "Leads1", "Leads2", "Zeta"}));
    EXPECT_EQ(r.indices(), (std::vector<long>{6, 0, 0}));
    EXPECT_EQ(nameIn("save/P4/NomPreset"), "Leads1");
    r.nav.SetIndicePreset(4, 0, 0);
    EXPECT_FLOAT_EQ(volume(), 0.51f);

    // A file that is no exchange file, and no file at all: refused, nothing changes.
    const std::string junk = (temp.root() / "junk.kleobank").string();
    TempDataFolder::writeFile(junk, "not a bank file");
    const auto tree = describe(r.tree);
    const auto files = disk();
    EXPECT_EQ(import(junk), 1);
    EXPECT_EQ(r.nav.ImportBank(nullptr), 1);
    EXPECT_EQ(describe(r.tree), tree);
    EXPECT_EQ(disk(), files);
}

TEST_F(KleoVarnVPresetsTest, ExportsWriteTheCurrentBankSubBankOrPreset)
{
    PresetRig& r = startLibrary();
    r.nav.SetIndicePreset(0, 0, 1);
    const std::string sub = exportCurrent(1, "sub.kleobank");
    const std::string preset = exportCurrent(2, "preset.kleobank");
    EXPECT_EQ(r.nav.ExportBank(nullptr), 1);
    r.nav.SetIndicePreset(3, 0, 0);
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
    ASSERT_EQ(io->OpenAbsolute((temp.root() / "all.kleobank").c_str(), "wb"), 0);
    EXPECT_EQ(r.nav.ExportBank(io.get()), 1);  // the All bank has no folder of its own
    io->Close();

    EXPECT_EQ(import(sub), 0);
    EXPECT_EQ(import(preset), 0);
    EXPECT_EQ(describe(r.tree), "Alpha[Bass{b1,b2,b3}][Lead{l1}];Alpha0[Bass{b1,b2,b3}];Alpha1[Bass{b2}];"
                                "Beta[Bass{x1,x2}];Gamma[Pads{p1}];"
                                "All[Bass{b1,b2,b3,b1,b2,b3,b2,x1,x2}][Lead{l1}][Pads{p1}];");
}

TEST_F(KleoVarnVPresetsTest, AutoLoadImportsEachFileOnce)
{
    makeLibrary();
    makeBank(3, "Pads", {{"Soft", {voiced("s1", 0.61f)}}});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    r.nav.SetIndicePreset(3, 0, 0);  // Pads
    ASSERT_EQ(r.nav.LectureNomFichier(3), "Pads");
    const std::string pads = exportCurrent(0, "pads.kleobank");
    std::filesystem::create_directories(data() / "autoload");
    std::filesystem::copy_file(pads, data() / "autoload/Pads.kleobank");
    // A bank file whose bank bears another name than the file, a broken one, and one that is no
    // bank file at all.
    std::filesystem::copy_file(pads, data() / "autoload/Extra.kleobank");
    TempDataFolder::writeFile(data() / "autoload/Broken.kleobank",
                              std::string("KLEO\0\4" "0000" "BANK\0\6" "Broken" "NBSB\0\2" "00", 30));
    TempDataFolder::writeFile(data() / "autoload/notes.txt", "");
    EXPECT_EQ(BankAutoLoader::folder(product), (data() / "autoload").string() + "/");

    auto bankNames = [&] {
        std::vector<std::string> names;
        for (long i = 0; i < rig->nav.GetNbrFichiers() - 1; ++i)
            names.push_back(rig->nav.LectureNomFichier(i));
        return names;
    };
    const std::vector<std::string> once = {"Alpha", "Beta", "Gamma", "Pads", "Pads0"};
    r.nav.loadNewBanksIfNeeded();
    EXPECT_EQ(bankNames(), once);
    EXPECT_FALSE(rig->nav.autoLoader()->isNew("Broken.kleobank")) << "a broken bank is recorded as tried, not retried";
    // The next instances, with the tree read from disk again, import nothing more and try the
    // broken file no more.
    for (int instance = 0; instance < 2; ++instance)
    {
        start().nav.loadNewBanksIfNeeded();
        EXPECT_EQ(bankNames(), once);
        EXPECT_FALSE(rig->nav.autoLoader()->isNew("Broken.kleobank"));
    }
    // Without its record, the file would be imported again.
    std::filesystem::remove(data() / BankAutoLoader::kRecord);
    start().nav.loadNewBanksIfNeeded();
    EXPECT_EQ(bankNames().size(), once.size() + 1);
}

TEST_F(KleoVarnVPresetsTest, AutoLoadLeavesOutDamagedNamesAndRecordLines)
{
    makeLibrary();
    makeBank(3, "Pads", {{"Soft", {voiced("s1", 0.61f)}}});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    r.nav.SetIndicePreset(3, 0, 0);
    const std::string pads = exportCurrent(0, "pads.kleobank");
    std::filesystem::create_directories(data() / "autoload");
    std::filesystem::copy_file(pads, data() / "autoload/Extra.kleobank");
    // A bank file whose name is not UTF-8 is never opened; a record damaged by another program
    // keeps its good lines.
    std::filesystem::copy_file(pads, data() / "autoload/Caf\xe9.kleobank");
    std::string junk;
    for (int i = 0; i < 1000; ++i)
        junk.push_back(static_cast<char>(0x80 + (i * 37) % 64));
    TempDataFolder::writeFile(data() / BankAutoLoader::kRecord, "Old.kleobank\n" + junk + "\n\xc3\n");

    start().nav.loadNewBanksIfNeeded();
    long banks = rig->nav.GetNbrFichiers() - 1;
    EXPECT_EQ(banks, 5) << "Alpha, Beta, Gamma, Pads and the one import";
    EXPECT_EQ(rig->nav.LectureNomFichier(4), "Pads0");
    EXPECT_EQ(TempDataFolder::readFile(data() / BankAutoLoader::kRecord), "Old.kleobank\nExtra.kleobank\n");
    start().nav.loadNewBanksIfNeeded();
    EXPECT_EQ(rig->nav.GetNbrFichiers() - 1, banks);
}

TEST_F(KleoVarnVPresetsTest, NamesStayInsideTheirFields)
{
    makeLibrary();
    const std::string forty(40, 'n');
    makeBank(3, "Omega", {{"Sub", {{forty, "VOLUME 0.5\n"}}}});
    PresetRig& r = start();
    r.nav.InitPresetSelection();
    r.nav.SetIndicePreset(3, 0, 0);

    char text[KleoVarnVPresets::kNameTextSize + 8];
    std::memset(text, 'x', sizeof text);
    r.nav.GetNomInstrument(text, 0, -1, -1);
    EXPECT_EQ(std::string(text), forty.substr(0, 31));
    EXPECT_EQ(text[32], 'x');
    r.nav.GetNomBanque(text, -1, -1);
    EXPECT_STREQ(text, "Sub");
    r.nav.GetNomFichier(text, -1);
    EXPECT_STREQ(text, "Omega");
    r.nav.GetNomFichier(text, 1);
    EXPECT_STREQ(text, "Beta");
    EXPECT_EQ(r.newNames()[2], forty.substr(0, 23));

    char names[3][32];
    std::memset(names, 'x', sizeof names);
    r.nav.SetNouveauxNoms(forty.c_str(), nullptr, "");
    r.nav.GetNouveauxNoms(names[0], names[1], names[2]);
    EXPECT_EQ(std::string(names[0]), forty.substr(0, 23));
    EXPECT_STREQ(names[1], "Sub");
    EXPECT_STREQ(names[2], "");
    EXPECT_EQ(names[0][24], 'x');

    EXPECT_TRUE(r.nav.bankNameExists("Omega"));
    EXPECT_FALSE(r.nav.bankNameExists("All"));
    EXPECT_TRUE(r.nav.subbankNameExists("Lead", 0));
    EXPECT_FALSE(r.nav.subbankNameExists("Lead", 1));
    EXPECT_FALSE(r.nav.subbankNameExists("Lead", 9));
    EXPECT_TRUE(r.nav.presetNameExists("x2", 1, 0));
    EXPECT_FALSE(r.nav.presetNameExists("x2", 1, 1));
    EXPECT_TRUE(r.nav.IsBankWritable(0));
    EXPECT_FALSE(r.nav.IsBankWritable(4));
    EXPECT_EQ(r.nav.LectureNomFichier(4), "All");
    EXPECT_EQ(r.nav.LectureNomFichier(5), "Error");
    EXPECT_EQ(r.nav.LectureNomFichier(-7), "Error");
}
// Another tree over the same folders: in the same process it is what the effect build holds
// beside the instrument's, in a fork it is a second host. Instance B has the editor on
// Mine/Basses/Sub; the other imports Alpha, which sorts before Mine and moves it from P0 to P1.
// B's save must land on Mine (now P1), and leave Alpha's preset and name alone.
TEST_F(KleoVarnVPresetsTest, WritesLandOnTheMeantPresetWhateverAnotherTreeDidSince)
{
    struct Case
    {
        const char* name;
        bool fork;
    };
    for (const Case c : {Case{"the other build's tree in this process", false}, Case{"another process", true}})
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data());
        makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
        PresetRig& b = start();
        ASSERT_EQ(b.nav.InitPresetSelection(), 0);
        ASSERT_EQ(b.newNames(), (std::vector<std::string>{"Mine", "Basses", "Sub"}));
        b.params.getRecord().VOLUME = 0.77f;

        const std::string alpha = bankFile("alpha.kleobank", "Alpha", "Keys", "A1", "0.25");
        auto importInOther = [&](const std::string& file) {
            auto other = [&] {
                PresetRig o(product);
                std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
                if (io->OpenAbsolute(file.c_str(), "rb") != 0)
                    return 2;
                return static_cast<int>(o.nav.ImportBank(io.get()));
            };
            return c.fork ? inAnotherProcess(other) : other();
        };
        ASSERT_EQ(importInOther(alpha), 0);
        ASSERT_EQ(nameIn("save/P0/NomPreset"), "Alpha");

        // Choosing the preset B's menus show as bank 0 loads that preset, not Alpha's.
        b.nav.SetIndicePreset(0, 0, 0);
        EXPECT_EQ(b.newNames(), (std::vector<std::string>{"Mine", "Basses", "Sub"}));
        EXPECT_FLOAT_EQ(b.params.getRecord().VOLUME, 0.11f);
        b.params.getRecord().VOLUME = 0.77f;

        EXPECT_EQ(b.nav.WriteModularParameter(), 0);
        EXPECT_EQ(nameIn("save/P0/NomPreset"), "Alpha");
        EXPECT_EQ(nameIn("save/P0/B0/NomBanque"), "Keys");
        EXPECT_EQ(nameIn("save/P0/B0/I0/NomInstrument"), "A1");
        EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "VOLUME 0.25\n");
        EXPECT_EQ(nameIn("save/P1/NomPreset"), "Mine");
        {
            PresetRig reader(product);
            reader.engine.keep = false;
            reader.nav.SetIndicePreset(1, 0, 0);
            EXPECT_EQ(reader.newNames(), (std::vector<std::string>{"Mine", "Basses", "Sub"}));
            EXPECT_FLOAT_EQ(reader.params.getRecord().VOLUME, 0.77f);
        }
        EXPECT_EQ(bankNames(b), (std::vector<std::string>{"Alpha", "Mine"})) << "B's tree follows the library";
        EXPECT_EQ(b.newNames(), (std::vector<std::string>{"Mine", "Basses", "Sub"}));

        // A delete chosen by index in B's view (bank 0, Alpha) after the other imported Aaa,
        // which now sorts first: Alpha goes, Aaa stays.
        ASSERT_EQ(importInOther(bankFile("aaa.kleobank", "Aaa", "S", "a1", "0.5")), 0);
        b.nav.SupprimeRepertoireFichier(0);
        EXPECT_EQ(nameIn("save/P0/NomPreset"), "Aaa");
        EXPECT_EQ(nameIn("save/P1/NomPreset"), "Mine");
        EXPECT_FALSE(exists("save/P2"));
        EXPECT_EQ(bankNames(b), (std::vector<std::string>{"Aaa", "Mine"}));
        rig.reset();
    }
}

// While one tree holds the library, another process's tree does not write: it waits, and one
// that cannot wait is told the library is busy.
TEST_F(KleoVarnVPresetsTest, ALibraryHeldByOneProcessIsNotWrittenByAnother)
{
    makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
    PresetRig& b = start();
    {
        PresetTree::WriteScope held(b.tree);
        ASSERT_TRUE(held.ok());
        EXPECT_EQ(inAnotherProcess([&] {
                      PresetTree other(&product);
                      PresetTree::WriteScope scope(other, false);
                      return scope.status() == PresetTree::kLibraryBusy ? 0 : 1;
                  }),
                  0);
    }
    EXPECT_EQ(inAnotherProcess([&] {
                  PresetTree other(&product);
                  PresetTree::WriteScope scope(other, false);
                  return scope.ok() ? 0 : 1;
              }),
              0);
}

// A bank too large to write inside the host's construction of the instance is read and written on
// a thread of its own and joins the library when the instance next looks (finishAutoLoad). An
// instance that goes first leaves the library and the record as they were and the file new; what
// it wrote beside the library goes with the next import's thread, as does what a process that
// ended while writing left. While one instance writes it, another of the same process does not
// import it again.
TEST_F(KleoVarnVPresetsTest, AutoLoadWritesALargeBankInTheBackground)
{
    makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
    const int presets = BankAutoLoader::kBackgroundImportPresets + 1;
    {
        auto rec = [](const std::string& id, const std::string& data) {
            return id + std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)} + data;
        };
        std::string bank = rec("KLEO", "0000") + rec("BANK", "Big") + rec("NBSB", "01") + rec("SBNK", "Many")
                         + rec("NBPR", std::to_string(presets));
        for (int k = 0; k < presets; ++k)
            bank += rec("PRST", "p" + std::to_string(k)) + rec("NBPA", "01") + rec("PARA", "VOLUME") + rec("PARV", "0.5");
        std::filesystem::create_directories(data() / "autoload");
        TempDataFolder::writeFile(data() / "autoload/Large.kleobank", bank);
    }
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(data()))
            n += e.path().filename().string().rfind("autoload-", 0) == 0 && e.is_directory() ? 1 : 0;
        return n;
    };

    // Left by a process that ended while writing: the lock on its lock file ended with it.
    std::filesystem::create_directories(data() / "autoload-writing-2147483646-0/B0");
    TempDataFolder::writeFile(data() / "autoload-writing-2147483646-0" / BankAutoLoader::kWriterLock, "");

    // Given up: the instance goes before the bank is written (here another process imports the
    // file meanwhile: its lock on the file holds the thread back).
    {
        const int elsewhere = ::open((data() / "autoload/Large.kleobank").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(elsewhere, 0);
        ASSERT_EQ(::flock(elsewhere, LOCK_EX), 0);
        start().nav.loadNewBanksIfNeeded();
        EXPECT_EQ(bankNames(*rig), std::vector<std::string>{"Mine"}) << "not read inside construction";
        start();
        ::close(elsewhere);
    }
    EXPECT_EQ(bankNames(*rig), std::vector<std::string>{"Mine"});
    EXPECT_TRUE(rig->nav.autoLoader()->isNew("Large.kleobank"));

    // Written while another instance of the process starts: that one leaves the file alone.
    rig->nav.loadNewBanksIfNeeded();
    {
        PresetRig other(product);
        other.nav.loadNewBanksIfNeeded();
        EXPECT_FALSE(other.nav.finishAutoLoad(true));
    }
    EXPECT_FALSE(rig->nav.finishAutoLoad(true)) << "nothing is under way once it is taken in";
    EXPECT_EQ(bankNames(*rig), (std::vector<std::string>{"Big", "Mine"}));
    EXPECT_EQ(rig->nav.GetNbrInstrument(0, 0), presets);
    EXPECT_EQ(rig->nav.LectureNomInstrument(0, 0, presets - 1), "p" + std::to_string(presets - 1));
    EXPECT_EQ(read("save/P0/B0/I" + std::to_string(presets - 1) + "/Parametres"), "VOLUME 0.5\n");
    EXPECT_EQ(leftovers(), 0);
    EXPECT_FALSE(rig->nav.autoLoader()->isNew("Large.kleobank"));

    // The next instance reads it from disk and imports nothing more.
    start().nav.loadNewBanksIfNeeded();
    rig->nav.finishAutoLoad(true);
    EXPECT_EQ(bankNames(*rig), (std::vector<std::string>{"Big", "Mine"}));
}

// Two processes that start together on a fresh data folder, as a host that scans plug-ins in
// parallel does after an install, import an auto-load bank once, whether it is imported at
// construction or written in the background: the library holds it once and the record lists it
// once.
TEST_F(KleoVarnVPresetsTest, AutoLoadImportsOnceWhenTwoProcessesStartTogether)
{
    struct Case
    {
        const char* path;
        int presets;
    };
    const Case cases[] = {{"imported at construction", 40},
                          {"written in the background", BankAutoLoader::kBackgroundImportPresets + 1}};
    for (const Case& c : cases)
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(std::string(c.path) + ", round " + std::to_string(round));
            rig.reset();
            std::filesystem::remove_all(data());
            std::filesystem::create_directories(data());
            ASSERT_TRUE(writeAutoLoadBank(c.presets, 4));

            // Both are released at once: each waits until the parent closes the pipe.
            int barrier[2];
            ASSERT_EQ(::pipe(barrier), 0);
            std::fflush(nullptr);
            pid_t children[2];
            for (pid_t& child : children)
            {
                child = fork();
                if (child == 0)
                {
                    ::close(barrier[1]);
                    char byte;
                    while (::read(barrier[0], &byte, 1) < 0 && errno == EINTR)
                        ;
                    {
                        PresetRig r(product);
                        r.nav.loadNewBanksIfNeeded();
                        r.nav.finishAutoLoad(true);
                    }
                    _exit(0);
                }
                ASSERT_GT(child, 0);
            }
            ::close(barrier[0]);
            ::close(barrier[1]);
            for (pid_t child : children)
            {
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            EXPECT_EQ(bankNames(start()), std::vector<std::string>{"Big"});
            EXPECT_EQ(rig->nav.GetNbrInstrument(0, 0), c.presets);
            EXPECT_EQ(read(BankAutoLoader::kRecord), "Big.kleobank\n");
            EXPECT_EQ(autoLoadLeftovers(), 0);
        }
}

// A disk that refuses the bank (here a file-size limit of the process, which the system enforces
// as it does a full disk: the write fails) leaves the file new instead of recording it: the
// library and the record are as they were, nothing is left beside the library, and the user is to
// be told why. The next start, with room, imports it.
TEST_F(KleoVarnVPresetsTest, AutoLoadLeavesABankTheDiskRefusedNewAndSaysWhy)
{
    struct Case
    {
        const char* path;
        int presets;
    };
    const Case cases[] = {{"imported at construction", 20},
                          {"written in the background", BankAutoLoader::kBackgroundImportPresets + 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        rig.reset();
        std::filesystem::remove_all(data());
        makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
        ASSERT_TRUE(writeAutoLoadBank(c.presets, 1000));
        const auto refused = runInChild([&] {
            // Each preset's parameter file is larger than this; every other file of the data folder
            // is smaller.
            const rlimit limit{16384, RLIM_INFINITY};
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("no limit");
            return autoLoadOutcome();
        });
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, "banks: Mine | record: [] | leftovers: 0 | Import failed: The bank file \"Big.kleobank\" of "
                            "the auto-load folder could not be added to the library: the library could not be written "
                            "(File too large). It will be imported at the next start.");
        EXPECT_EQ(autoLoadOutcome(), "banks: Big Mine | record: [Big.kleobank ] | leftovers: 0");
    }
}

// The same on a disk that is full: a small memory file system that holds the library and the
// bank file but not the import. Once it has room, the next start imports the bank. The file
// system is mounted in a child process of its own, in a mount namespace of its own, and the test
// is skipped where that is not allowed.
TEST_F(KleoVarnVPresetsTest, AutoLoadOnAFullDiskArrivesOnceTheDiskHasRoom)
{
    struct Case
    {
        const char* path;
        int presets;
    };
    const Case cases[] = {{"imported at construction", 20},
                          {"written in the background", BankAutoLoader::kBackgroundImportPresets + 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        rig.reset();
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        const auto outcome = runInChild([&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("skip: no mount namespace (") + std::strerror(errno) + ")";
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("skip: mounts cannot be made private (") + std::strerror(errno) + ")";
            // Room for the library and the bank file (about 34 KB a preset), with less to spare
            // than the import needs (about 28 KB a preset).
            const std::string size = "size=" + std::to_string(c.presets * 34 + 256) + "k";
            if (::mount("tmpfs", data().c_str(), "tmpfs", 0, size.c_str()) != 0)
                return std::string("skip: no tmpfs (") + std::strerror(errno) + ")";
            makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
            if (!writeAutoLoadBank(c.presets, 1000))
                return std::string("the bank file does not fit");
            std::string out = autoLoadOutcome();
            if (::mount("tmpfs", data().c_str(), "tmpfs", MS_REMOUNT, "size=64m") != 0)
                return std::string("cannot make room (") + std::strerror(errno) + ")";
            return out + "\n" + autoLoadOutcome();
        });
        ASSERT_TRUE(outcome.has_value());
        if (outcome->rfind("skip: ", 0) == 0)
            GTEST_SKIP() << "a full disk needs a file system of its own: " << outcome->substr(6);
        EXPECT_EQ(*outcome, "banks: Mine | record: [] | leftovers: 0 | Import failed: The bank file \"Big.kleobank\" of "
                            "the auto-load folder could not be added to the library: there is no room left on the disk. "
                            "It will be imported at the next start.\n"
                            "banks: Big Mine | record: [Big.kleobank ] | leftovers: 0");
    }
}

// The record of imported files cannot be written (here a folder stands where the file would be):
// the auto-load bank is still imported once, by this process and by the next ones, which find
// the bank already in the library.
TEST_F(KleoVarnVPresetsTest, AutoLoadImportsOnceWhenItsRecordCannotBeWritten)
{
    makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
    std::filesystem::create_directories(data() / "autoload");
    std::filesystem::copy_file(bankFile("f.kleobank", "Mine", "Keys", "K1", "0.3"), data() / "autoload/Factory.kleobank");
    std::filesystem::create_directories(data() / BankAutoLoader::kRecord);

    const std::vector<std::string> once = {"Mine", "Mine0"};
    start().nav.loadNewBanksIfNeeded();
    ASSERT_EQ(bankNames(*rig), once);
    start().nav.loadNewBanksIfNeeded();
    EXPECT_EQ(bankNames(*rig), once) << "a second instance of this process";
    for (int next = 0; next < 2; ++next)
    {
        EXPECT_EQ(inAnotherProcess([&] {
                      PresetRig r(product);
                      r.nav.loadNewBanksIfNeeded();
                      return static_cast<int>(r.nav.GetNbrFichiers() - 1);
                  }),
                  2)
            << "the next process, " << next;
    }
    start();
    EXPECT_EQ(bankNames(*rig), once);
}
// A bank file caught while it is still being copied into the auto-load folder ends early: a start
// neither imports it nor records it as tried, and says nothing. Once the copy is whole (the file
// has grown), the next start imports it. A file that is no bank at all is told at once and
// recorded as tried.
TEST_F(KleoVarnVPresetsTest, AutoLoadTakesABankCaughtHalfCopiedOnceItIsWhole)
{
    struct Case
    {
        const char* what;
        int presets;
        int params;
        std::size_t (*copied)(std::size_t whole);  // the bytes there at the first start
    };
    const Case cases[] = {
        {"imported at construction, cut inside a preset", 40, 4, [](std::size_t n) { return n * 2 / 5; }},
        {"imported at construction, nothing copied yet", 40, 4, [](std::size_t) { return std::size_t{0}; }},
        {"imported at construction, cut between two records", 40, 4, [](std::size_t) { return std::size_t{27}; }},
        {"imported at construction, cut inside the bank's name", 40, 4, [](std::size_t) { return std::size_t{17}; }},
        {"written in the background, cut inside a preset", 300, 1000, [](std::size_t n) { return n * 9 / 10; }},
    };
    auto recordLines = [&] {
        std::vector<std::string> lines;
        if (exists(BankAutoLoader::kRecord))
            for (std::istringstream in(read(BankAutoLoader::kRecord)); !in.eof();)
            {
                std::string line;
                std::getline(in, line);
                if (!line.empty())
                    lines.push_back(line);
            }
        return lines;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rig.reset();
        dialogs.warnings.clear();
        std::filesystem::remove_all(data());
        makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
        const std::string whole = autoLoadBankBytes(c.presets, c.params);
        std::filesystem::create_directories(data() / "autoload");
        write("autoload/Big.kleobank", whole.substr(0, c.copied(whole.size())));

        const std::string first = autoLoadOutcome();
        EXPECT_EQ(first.rfind("banks: Mine | record: [", 0), 0u) << first;
        EXPECT_NE(first.find(" | leftovers: 0"), std::string::npos) << first;
        EXPECT_EQ(first.find("Import failed"), std::string::npos) << "said nothing: " << first;
        const auto lines = recordLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Big.kleobank"), 0) << "not recorded as tried";
        EXPECT_TRUE(dialogs.warnings.empty()) << "no alert";

        // The copy goes on to its end.
        write("autoload/Big.kleobank", whole);
        EXPECT_EQ(autoLoadOutcome(), "banks: Big Mine | record: [Big.kleobank ] | leftovers: 0");
        EXPECT_TRUE(dialogs.warnings.empty());
    }

    // No bank at all: told once, recorded as tried, whatever it grows into.
    rig.reset();
    std::filesystem::remove_all(data());
    makeBank(0, "Mine", {{"Basses", {voiced("Sub", 0.11f)}}});
    const std::string notABank = std::string("KLEO\0\4" "0000" "JUNK\0\3" "Big", 19);
    write("autoload/Big.kleobank", notABank);
    EXPECT_EQ(autoLoadOutcome(), "banks: Mine | record: [Big.kleobank ] | leftovers: 0");
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{"Import failed"});
    write("autoload/Big.kleobank", notABank + autoLoadBankBytes(2, 2));
    EXPECT_EQ(autoLoadOutcome(), "banks: Mine | record: [Big.kleobank ] | leftovers: 0");
    EXPECT_EQ(dialogs.warnings.size(), 1u);
}
}  // namespace
