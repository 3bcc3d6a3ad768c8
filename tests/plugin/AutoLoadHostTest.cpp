// A bank file in the auto-load folder as hosts meet it: the built plug-ins loaded by two
// processes that start at the same moment (a host scanning plug-ins in parallel after an install)
// import it once; a large bank is not read while the host builds the instance, and joins the
// library at the host's next call on its main thread, with no editor ever opened; an instance
// closed while it writes leaves the library, the record and the file as they were.
#include "BankAutoLoader.h"
#include "FakeVstHost.h"
#include "KleoOfflineHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVPresets.h"
#include "PresetRig.h"
#include "PresetTree.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
namespace fs = std::filesystem;

void record(std::string& out, const char* id, const std::string& data)
{
    out.append(id, 4);
    out.push_back(static_cast<char>(data.size() >> 8));
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out += data;
}

// A factory bank "Trelline" as its exchange file: `presets` presets in sub-banks of at most 100,
// each with `params` parameter lines of about 24 bytes. Another bank name makes another bank.
std::string factoryBank(int presets, int params, const std::string& bankName = "Trelline FACTORY")
{
    std::string out;
    record(out, "KLEO", "0000");
    record(out, "BANK", bankName);
    const int subBanks = (presets + 99) / 100;
    record(out, "NBSB", std::to_string(subBanks));
    for (int j = 0, done = 0; j < subBanks; ++j)
    {
        const int here = std::min(100, presets - done);
        record(out, "SBNK", "Kind" + std::to_string(j));
        record(out, "NBPR", std::to_string(here));
        for (int k = 0; k < here; ++k, ++done)
        {
            record(out, "PRST", "Sound_" + std::to_string(done));
            record(out, "NBPA", std::to_string(params));
            for (int n = 0; n < params; ++n)
            {
                record(out, "PARA", "CURVE_" + std::to_string(n));
                record(out, "PARV", std::to_string(n % 10) + ".500000e-01");
            }
        }
    }
    return out;
}

// Another process holding the library, as a host stopped in a debugger in the middle of an edit:
// a child that takes the library's lock and stops itself (SIGSTOP). It is killed when this goes.
class LibraryHeldElsewhere
{
public:
    explicit LibraryHeldElsewhere(const fs::path& dataFolder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0)
        {
            const int fd = ::open((dataFolder / PresetTree::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                _exit(1);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                _exit(1);
            ::raise(SIGSTOP);
            _exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool told = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        int status = 0;
        held_ = told && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    ~LibraryHeldElsewhere() { release(); }
    LibraryHeldElsewhere(const LibraryHeldElsewhere&) = delete;
    LibraryHeldElsewhere& operator=(const LibraryHeldElsewhere&) = delete;

    // The child stopped holding the library.
    bool held() const { return held_; }
    // Ends the child, and with it its lock.
    void release()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        held_ = false;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

class AutoLoadHostTest : public TempDataFolderTest
{
protected:
    AutoLoadHostTest() { host.vendor = "Test Host"; }

    void install(const std::string& bank)
    {
        fs::create_directories(temp.dataFolder() / "autoload");
        TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank", bank);
    }
    std::string record() const
    {
        const fs::path file = temp.dataFolder() / BankAutoLoader::kRecord;
        return fs::exists(file) ? TempDataFolder::readFile(file) : std::string();
    }
    // The name files of the library's banks, in folder order.
    std::vector<std::string> bankNameFiles() const
    {
        std::vector<std::string> names;
        for (int i = 0; fs::exists(temp.dataFolder() / ("save/P" + std::to_string(i)) / "NomPreset"); ++i)
        {
            std::string name = TempDataFolder::readFile(temp.dataFolder() / ("save/P" + std::to_string(i)) / "NomPreset");
            name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
            names.push_back(name);
        }
        return names;
    }
    int leftovers() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(temp.dataFolder()))
            n += e.is_directory() && e.path().filename().string().rfind("autoload-", 0) == 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }
    static VstIntPtr dispatch(KleoVarnV& k, VstInt32 opcode)
    {
        AEffect* fx = k.getAeffect();
        return fx->dispatcher(fx, opcode, 0, 0, nullptr, 0.0f);
    }
    static std::vector<std::string> banks(KleoVarnV& k)
    {
        std::vector<std::string> names;
        KleoVarnVPresets& p = *k.getPresets();
        for (long i = 0; i < p.GetNbrFichiers() - 1; ++i)
            names.push_back(p.LectureNomFichier(i));
        return names;
    }
    static bool holdsTrelline(KleoVarnV& k)
    {
        const auto names = banks(k);
        return std::find(names.begin(), names.end(), "Trelline") != names.end();
    }
    // A MIDI program change as the host's audio thread hands it over, with the block after it.
    static void programChange(KleoVarnV& k, int program)
    {
        std::thread audio([&] {
            VstMidiEvent change{};
            change.type = kVstMidiType;
            change.byteSize = sizeof(VstMidiEvent) - 8;
            change.midiData[0] = static_cast<char>(0xC0);
            change.midiData[1] = static_cast<char>(program);
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&change);
            k.processEvents(&list);
            std::vector<float> left(256), right(256);
            float* outputs[2] = {left.data(), right.data()};
            k.processReplacing(nullptr, outputs, 256);
        });
        audio.join();
    }
    static std::string presetName(KleoVarnV& k)
    {
        char bank[24], subBank[24], preset[24];
        k.getPresets()->GetNouveauxNoms(bank, subBank, preset);
        return preset;
    }
    // Whether a background write reaches preset k of its first sub-bank within two minutes.
    bool writesPreset(int k) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(temp.dataFolder(), ec))
                if (e.path().filename().string().rfind("autoload-writing-", 0) == 0
                    && fs::exists(e.path() / "B0" / ("I" + std::to_string(k)), ec))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Loads the plug-in as a host does and goes on with its main-thread calls until the record of
    // imported files lists something (two minutes at most). The exit status of a child process
    // that does it: 0 listed, 1 not loaded, 2 never listed.
    int hostUntilRecorded(const char* plugin) const
    {
        kleo::host::KleoOfflineHost offline;
        if (!offline.load(plugin))
            return 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (record().empty() && std::chrono::steady_clock::now() < deadline)
        {
            offline.dispatch(effGetProgram);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const int status = record().empty() ? 2 : 0;
        offline.unload();
        return status;
    }
    // A process that loads the built instrument as a host does and goes on with its calls until
    // the record of imported files lists something.
    pid_t importElsewhere()
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            _exit(hostUntilRecorded(KLEO_PLUGIN_PATH));
        }
        return child;
    }
    static bool ended(pid_t child)
    {
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The host's own calls on its main thread, until the bank is in the library; the limit only
    // ends a hung run.
    static bool callsUntilItJoins(KleoVarnV& k)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!holdsTrelline(k) && std::chrono::steady_clock::now() < deadline)
        {
            dispatch(k, effGetProgram);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return holdsTrelline(k);
    }

    FakeVstHost host;
};

// Both processes load the built plug-in at once, each released by the same barrier, and go on
// with a host's calls until the library holds the bank; neither opens an editor.
TEST_F(AutoLoadHostTest, TwoProcessesStartingTogetherImportTheBankOnce)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
        int presets;
    };
    const Case cases[] = {
        {"the instrument and the effect, a bank imported at construction", KLEO_PLUGIN_PATH, KLEO_EFFECT_PATH, 40},
        {"two instruments, a bank imported at construction", KLEO_PLUGIN_PATH, KLEO_PLUGIN_PATH, 40},
        {"the instrument and the effect, a bank written in the background", KLEO_PLUGIN_PATH, KLEO_EFFECT_PATH,
         BankAutoLoader::kBackgroundImportPresets + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.root());
        fs::create_directories(temp.root());
        install(factoryBank(c.presets, 40));
        int barrier[2];
        ASSERT_EQ(::pipe(barrier), 0);
        std::fflush(nullptr);
        std::vector<pid_t> children;
        for (const char* plugin : {c.first, c.second})
        {
            const pid_t child = fork();
            if (child == 0)
            {
                ::close(barrier[1]);
                char byte;
                while (::read(barrier[0], &byte, 1) < 0 && errno == EINTR)
                    ;
                _exit(hostUntilRecorded(plugin));
            }
            ASSERT_GT(child, 0);
            children.push_back(child);
        }
        ::close(barrier[0]);
        ::close(barrier[1]);
        for (pid_t child : children)
        {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process saw no bank arrive";
        }
        EXPECT_EQ(bankNameFiles(), std::vector<std::string>{"Trelline FACTORY"});
        EXPECT_EQ(record(), "Trelline.kleobank\n");
        EXPECT_EQ(leftovers(), 0);
    }
}

// Construction does not import a large bank, whether it is large by its count of presets or by
// its file's size: here another process's import of the same file (its lock on the file) is under
// way until the instance is built. The bank then arrives at one of the host's later calls on its
// main thread (a call from another thread leaves it for later), whole and recorded.
TEST_F(AutoLoadHostTest, ALargeBankJoinsAtTheHostsNextCallWithoutAnEditor)
{
    struct Case
    {
        const char* what;
        int presets;
        int params;
    };
    const Case cases[] = {
        {"many presets", BankAutoLoader::kBackgroundImportPresets + 1, 4},
        {"a long file", 120, static_cast<int>(BankAutoLoader::kBackgroundImportBytes / 120 / 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.dataFolder());
        install(factoryBank(c.presets, c.params));
        const fs::path bankFile = temp.dataFolder() / "autoload/Trelline.kleobank";
        const int elsewhere = ::open(bankFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(elsewhere, 0);
        ASSERT_EQ(::flock(elsewhere, LOCK_EX), 0);
        auto k = make();
        ASSERT_NE(k, nullptr);
        EXPECT_FALSE(holdsTrelline(*k)) << "imported inside construction";
        EXPECT_EQ(record(), "");
        ::close(elsewhere);

        // Written, but a call from another of the host's threads does not take it in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!k->getPresets()->autoLoader()->ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(k->getPresets()->autoLoader()->ready());
        std::thread other([&] { dispatch(*k, effGetProgram); });
        other.join();
        EXPECT_FALSE(holdsTrelline(*k));

        ASSERT_TRUE(callsUntilItJoins(*k));
        KleoVarnVPresets& p = *k->getPresets();
        long presets = 0;
        for (long j = 0; j < p.GetNbrBanque(0); ++j)
            presets += p.GetNbrInstrument(0, j);
        EXPECT_EQ(presets, c.presets);
        EXPECT_FALSE(p.IsBankWritable(0)) << "a factory bank";
        EXPECT_EQ(record(), "Trelline.kleobank\n");
        EXPECT_EQ(leftovers(), 0);
        k.reset();
    }
}

// An instance the host closes while it writes a large bank leaves the library and the record as
// they were; the next instance imports the bank, and removes what the first one wrote.
TEST_F(AutoLoadHostTest, AnInstanceClosedWhileWritingLeavesTheBankForTheNext)
{
    install(factoryBank(4000, 4));
    {
        // Held back until the instance is built (another process imports the file), then closed
        // once its thread has written a few presets.
        const fs::path bankFile = temp.dataFolder() / "autoload/Trelline.kleobank";
        const int elsewhere = ::open(bankFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(elsewhere, 0);
        ASSERT_EQ(::flock(elsewhere, LOCK_EX), 0);
        auto first = make();
        ASSERT_NE(first, nullptr);
        ::close(elsewhere);
        ASSERT_TRUE(writesPreset(3));
    }
    EXPECT_EQ(bankNameFiles(), std::vector<std::string>{});
    EXPECT_EQ(record(), "");

    auto k = make();
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(callsUntilItJoins(*k));
    EXPECT_EQ(bankNameFiles(), std::vector<std::string>{"Trelline FACTORY"});
    EXPECT_EQ(record(), "Trelline.kleobank\n");
    k.reset();
    EXPECT_EQ(leftovers(), 0);
}

// Another process holds the library (a host stopped in a debugger, here by SIGSTOP, in the middle
// of an edit) while two small banks and a large one are new. Instances are built without waiting
// for it beyond a brief look; the banks join at the host's calls once the library is free, and
// nothing is lost.
TEST_F(AutoLoadHostTest, ALibraryHeldByAnotherProcessKeepsNoInstanceWaiting)
{
    fs::create_directories(temp.dataFolder() / "autoload");
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Alpha.kleobank", factoryBank(20, 4, "Alpha"));
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Beta.kleobank", factoryBank(20, 4, "Beta"));
    install(factoryBank(BankAutoLoader::kBackgroundImportPresets + 1, 4));

    LibraryHeldElsewhere holder(temp.dataFolder());
    ASSERT_TRUE(holder.held());

    // Each new small bank kept an instance waiting 10 s for the library: 40 s for these two.
    const auto before = std::chrono::steady_clock::now();
    auto k = make();
    auto second = make();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_NE(k, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(seconds, 5.0);
    for (int i = 0; i < 20; ++i)
        dispatch(*k, effGetProgram);
    EXPECT_EQ(banks(*k), std::vector<std::string>{}) << "the library is held";
    EXPECT_EQ(record(), "");

    holder.release();
    const std::vector<std::string> all = {"Trelline", "Alpha", "Beta"};  // the factory bank first
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (banks(*k) != all && std::chrono::steady_clock::now() < deadline)
    {
        dispatch(*k, effGetProgram);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(banks(*k), all);
    dispatch(*second, effGetProgram);
    EXPECT_EQ(banks(*second), all);
    std::vector<std::string> recorded;
    for (std::istringstream in(record()); !in.eof();)
    {
        std::string line;
        std::getline(in, line);
        if (!line.empty())
            recorded.push_back(line);
    }
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::string>{"Alpha.kleobank", "Beta.kleobank", "Trelline.kleobank"}));
    second.reset();
    k.reset();
    EXPECT_EQ(leftovers(), 0);
}

// A bank joins the library in another process: the file came after this instance started, or
// both saw it and the other won its import. This instance, with no editor, lists the bank at the
// host's next call on its main thread, and a MIDI program change then loads from it.
TEST_F(AutoLoadHostTest, ABankThatJoinedElsewhereIsListedAtTheNextMainThreadCall)
{
    struct Case
    {
        const char* what;
        bool lostTheRace;
    };
    const Case cases[] = {{"the file came after this instance started", false},
                          {"this instance lost the import of the file", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.dataFolder());
        fs::create_directories(temp.dataFolder());
        std::unique_ptr<KleoVarnV> k;
        pid_t other = -1;
        if (c.lostTheRace)
        {
            // A large bank the other process is writing when this instance starts (held there).
            install(factoryBank(500, 4));
            other = importElsewhere();
            ASSERT_GT(other, 0);
            ASSERT_TRUE(writesPreset(3));
            ASSERT_EQ(::kill(other, SIGSTOP), 0);
            int status = 0;
            ASSERT_EQ(waitpid(other, &status, WUNTRACED), other);
            k = make();
            ::kill(other, SIGCONT);
        }
        else
        {
            k = make();
            install(factoryBank(40, 4));
            other = importElsewhere();
            ASSERT_GT(other, 0);
        }
        ASSERT_NE(k, nullptr);
        ASSERT_TRUE(ended(other));
        ASSERT_EQ(record(), "Trelline.kleobank\n");
        programChange(*k, 5);
        EXPECT_FALSE(holdsTrelline(*k)) << "not read again off the main thread";

        dispatch(*k, effGetProgram);
        EXPECT_EQ(banks(*k), std::vector<std::string>{"Trelline"});
        programChange(*k, 5);
        EXPECT_EQ(presetName(*k), "Sound_5");
        k.reset();
    }
}

// What an instance's thread read is settled only under the library's lock. An instance closed
// while another process holds the library, or closed off the host's main thread, writes nothing
// into the record of imported files and tells nothing, even of a file that is no bank or one caught
// half-copied; both stay new, and the next instance records each as it must: the one that is no
// bank as tried (told once), the half-copied one with its size and time.
TEST_F(AutoLoadHostTest, AnInstanceClosedWithoutTheLibraryLeavesTheRecordToTheNextInstance)
{
    const std::string notABank = std::string("KLEO\0\4" "0000" "JUNK\0\3" "Big", 19);
    const std::string whole = factoryBank(40, 4);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool offTheMainThread;  // else closed on it while another process holds the library
        const char* told;
    };
    const Case cases[] = {
        {"no bank, the library held elsewhere", notABank, false, "Import failed"},
        {"half-copied, the library held elsewhere", whole.substr(0, whole.size() * 2 / 5), false, nullptr},
        {"no bank, closed off the host's main thread", notABank, true, "Import failed"},
        {"half-copied, closed off the host's main thread", whole.substr(0, whole.size() * 2 / 5), true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.dataFolder());
        install(c.bytes);
        const fs::path bankFile = temp.dataFolder() / "autoload/Trelline.kleobank";
        SilentDialogs dialogs;
        {
            // The pass leaves the file to its thread: the library is held elsewhere, or the file is
            // (another process's import of it) until the instance is built.
            std::optional<LibraryHeldElsewhere> holder;
            int elsewhere = -1;
            if (c.offTheMainThread)
            {
                elsewhere = ::open(bankFile.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(elsewhere, 0);
                ASSERT_EQ(::flock(elsewhere, LOCK_EX), 0);
            }
            else
            {
                holder.emplace(temp.dataFolder());
                ASSERT_TRUE(holder->held());
            }
            auto k = make();
            ASSERT_NE(k, nullptr);
            if (elsewhere >= 0)
                ::close(elsewhere);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!k->getPresets()->autoLoader()->ready() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(k->getPresets()->autoLoader()->ready()) << "the thread read the file";
            if (c.offTheMainThread)
                std::thread([&] { k.reset(); }).join();
            else
                k.reset();
        }
        EXPECT_EQ(record(), "") << "written without the library";
        EXPECT_TRUE(dialogs.warnings.empty()) << "told at the close";

        // The next instance, which also removes what the first one wrote beside the library.
        auto next = make();
        ASSERT_NE(next, nullptr);
        next->getPresets()->finishAutoLoad(true);
        next.reset();
        if (c.told != nullptr)
        {
            EXPECT_EQ(record(), "Trelline.kleobank\n");
            EXPECT_EQ(dialogs.warnings, std::vector<std::string>{c.told});
        }
        else
        {
            EXPECT_EQ(record().rfind("Trelline.kleobank/" + std::to_string(c.bytes.size()) + "/", 0), 0u) << record();
            EXPECT_TRUE(dialogs.warnings.empty());
        }
        EXPECT_EQ(bankNameFiles(), std::vector<std::string>{});
        EXPECT_EQ(leftovers(), 0);
    }
}
} // namespace
