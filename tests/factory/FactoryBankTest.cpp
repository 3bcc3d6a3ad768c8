// The factory bank as a user gets it: the built bank file installed by the install step into a
// data folder that already holds a bank of the user's own, then imported by the next instance's
// auto-load. It arrives as a read-only factory bank sorted first, each sub-bank of the type its
// name gives it on the sound map; installing again and starting again add nothing, and the user's
// bank stays byte for byte as it was.
#include "FactoryInstall.h"
#include "FactoryLibrary.h"
#include "KleoVarnV.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVTestSupport.h"
#include "LiveInstance.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace
{
using namespace kleo::test;
namespace fs = std::filesystem;

// Every file below a folder with its bytes, by path relative to it.
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[fs::relative(e.path(), folder).string()] = TempDataFolder::readFile(e.path());
    return out;
}

// The bank folder whose name file starts with `name`.
fs::path bankFolder(const TempDataFolder& temp, const std::string& name)
{
    for (const auto& e : fs::directory_iterator(temp.dataFolder() / "save"))
        if (e.is_directory() && fs::exists(e.path() / "NomPreset")
            && TempDataFolder::readFile(e.path() / "NomPreset").rfind(name, 0) == 0)
            return e.path();
    return {};
}


TEST(FactoryBankTest, ArrivesOnceAsAReadOnlyFactoryBankOfTypedSubBanks)
{
    TempDataFolder temp;
    writeBank(temp.dataFolder(), 0, "Mine", {{"Leads", {{"My_Lead", [](ParamProgramme& r) {
                                                          r.CUT_OFF = 0.3f;
                                                          r.EMPHASIS = 0.6f;
                                                      }}}}});
    const auto usersOwn = contents(bankFolder(temp, "Mine"));

    // The sub-banks as the library names them, each with the type the sound map gives it.
    struct Expected
    {
        const char* subBank;
        int type;
    };
    const Expected expected[] = {{"Pads", 1},       {"Basses", 2},    {"Leads", 3},   {"Effects", 4},
                                 {"FM", 5},         {"Brass", 6},     {"Percussion", 7}, {"Sequences", 8},
                                 {"Tolvane", 9},    {"Guitars", 10},  {"Keyboards", 11}, {kleo::factory::kInputSubBank, 4}};
    std::map<std::string, int> soundsIn;
    for (const auto& s : kleo::factory::readFactoryLibrary(KLEO_FACTORY_SOURCE))
        ++soundsIn[s.subBank];
    ASSERT_EQ(soundsIn.size(), std::size(expected));

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start == 0 ? "first install and start" : "second install and start");
        installFactoryBank();
        auto plugin = makeInstance();
        ASSERT_NE(plugin, nullptr);
        KleoVarnVPresets& presets = *plugin->getPresets();
        ASSERT_EQ(presets.GetNbrFichiers(), 3) << "the factory bank, the user's bank and All";
        EXPECT_EQ(presets.LectureNomFichier(0), kleo::factory::kBankName);
        EXPECT_FALSE(presets.IsBankWritable(0));
        EXPECT_EQ(presets.LectureNomFichier(1), "Mine");
        EXPECT_TRUE(presets.IsBankWritable(1));

        ASSERT_EQ(presets.GetNbrBanque(0), static_cast<long>(std::size(expected)));
        const SoundMapSupportImpl& types = *plugin;
        std::set<int> typesSeen;
        for (long j = 0; j < presets.GetNbrBanque(0); ++j)
        {
            const std::string name = presets.LectureNomBanque(0, j);
            SCOPED_TRACE(name);
            EXPECT_EQ(name, expected[j].subBank);
            EXPECT_EQ(types.lookupInstrument(name), expected[j].type);
            EXPECT_EQ(presets.GetNbrInstrument(0, j), soundsIn[name]);
            typesSeen.insert(types.lookupInstrument(name));
        }
        EXPECT_GE(typesSeen.size(), 10u);
    }
    EXPECT_EQ(TempDataFolder::readFile(bankFolder(temp, kleo::factory::kBankName) / "NomPreset"),
              std::string(kleo::factory::kBankName) + " FACTORY" + std::string(1, '\0'));
    EXPECT_EQ(contents(bankFolder(temp, "Mine")), usersOwn);
}
}  // namespace
