// Files in the data folder that are not regular files: a FIFO blocks whoever opens it until some
// other process writes, a link to /dev/zero never ends. An instance that meets them starts, loads
// and imports as if they were unreadable files. Each run happens in a child process with a time
// limit, so a reader that blocks fails the test instead of hanging it.
#include "ChildProcess.h"
#include "PresetRig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;
using kleo::test::TempDataFolder;

class HostileDataFilesTest : public PresetLibraryTest
{
public:
    void makeFifo(const std::string& rel)
    {
        std::filesystem::create_directories((data() / rel).parent_path());
        std::filesystem::remove(data() / rel);
        ASSERT_EQ(::mkfifo((data() / rel).c_str(), 0600), 0);
    }
    void linkToZero(const std::string& rel)
    {
        std::filesystem::remove(data() / rel);
        std::filesystem::create_symlink("/dev/zero", data() / rel);
    }
};

TEST_F(HostileDataFilesTest, AnInstanceStartsLoadsAndImportsPastFifosAndDevices)
{
    struct Case
    {
        const char* name;
        std::function<void(HostileDataFilesTest&)> plant;
        // What the instance shows after start, selection, loading Alpha/Bass/b2 and the auto-load.
        std::string expected;
    };
    const Case cases[] = {
        {"a FIFO as a bank's name file", [](HostileDataFilesTest& t) { t.makeFifo("save/P1/NomPreset"); },
         "Alpha b2 0.12"},  // the banks end where a name cannot be read, as at a missing one
        {"a FIFO as a preset's name file", [](HostileDataFilesTest& t) { t.makeFifo("save/P1/B0/I0/NomInstrument"); },
         "Alpha,Beta,Gamma b2 0.12"},
        {"a FIFO in the auto-load folder", [](HostileDataFilesTest& t) { t.makeFifo("autoload/Pipe.kleobank"); },
         "Alpha,Beta,Gamma b2 0.12"},
        {"the loaded preset's parameters linked to /dev/zero",
         [](HostileDataFilesTest& t) { t.linkToZero("save/P0/B0/I1/Parametres"); }, "Alpha,Beta,Gamma b2 default"},
        {"the tree cache as a FIFO", [](HostileDataFilesTest& t) { t.makeFifo("ambt.dat"); }, "Alpha,Beta,Gamma b2 0.12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data());
        std::filesystem::create_directories(data());
        makeBank(0, "Alpha", {{"Bass", {voiced("b1", 0.11f), voiced("b2", 0.12f)}}});
        makeBank(1, "Beta", {{"Bass", {voiced("x1", 0.21f)}}});
        makeBank(2, "Gamma", {{"Pads", {voiced("p1", 0.31f)}}});
        c.plant(*this);

        const auto answer = kleo::test::runInChild([this] {
            PresetRig& r = start();
            r.nav.InitPresetSelection();
            r.nav.loadNewBanksIfNeeded();
            std::string banks;
            for (long i = 0; i < r.nav.GetNbrFichiers() - 1; ++i)
                banks += (i ? "," : "") + r.nav.LectureNomFichier(i);
            r.nav.SetIndicePreset(0, 0, 1);
            ParamProgramme d{};
            d.setToDefault();
            const float volume = r.params.getRecord().VOLUME;
            return banks + " " + r.nav.LectureNomInstrument(0, 0, 1) + " "
                 + (volume == d.VOLUME ? std::string("default") : std::to_string(volume).substr(0, 4));
        });
        ASSERT_TRUE(answer.has_value()) << "the instance blocked or crashed";
        EXPECT_EQ(*answer, c.expected);
    }
}
} // namespace
