// Hosts in other PID namespaces (a sandboxed host, a container) share one data folder, and see
// other process ids than this one, or none of them. An auto-load import's work folder belongs to
// its writer for as long as the writer lives, whatever ids either side sees: a clean-up started in
// another namespace leaves a write under way alone, so the bank arrives whole; and a writer killed
// where it was process 1 of its namespace leaves nothing behind for ever.
#include "BankAutoLoader.h"
#include "BankFileBytes.h"
#include "PresetRig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace
{
using kleo::test::PresetLibraryTest;
using kleo::test::PresetRig;
using kleo::test::TempDataFolder;
namespace fs = std::filesystem;

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A child of this process whose own child runs `work` as process 1 of a PID namespace of its own,
// entered as root, or else from a user namespace of its own. `inner` is that process's id as this
// process sees it; -1 when no PID namespace can be made here.
class NamespacedProcess
{
public:
    explicit NamespacedProcess(const std::function<int()>& work)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        std::fflush(nullptr);
        outer_ = ::fork();
        if (outer_ == 0)
        {
            ::close(channel[0]);
            pid_t inner = -1;
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            bool entered = ::unshare(CLONE_NEWPID) == 0;
            if (!entered && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0)
                entered = writeProcFile("/proc/self/setgroups", "deny")
                       && writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
                       && writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
            if (entered)
                inner = ::fork();
            if (inner == 0)
            {
                ::close(channel[1]);
                ::_exit(::getpid() == 1 ? work() : 125);
            }
            const bool told = ::write(channel[1], &inner, sizeof inner) == static_cast<ssize_t>(sizeof inner);
            ::close(channel[1]);
            if (inner < 0 || !told)
                ::_exit(125);
            int status = 0;
            while (::waitpid(inner, &status, 0) < 0 && errno == EINTR)
            {
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        ::close(channel[1]);
        if (outer_ > 0 && ::read(channel[0], &inner_, sizeof inner_) != static_cast<ssize_t>(sizeof inner_))
            inner_ = -1;
        ::close(channel[0]);
    }
    ~NamespacedProcess()
    {
        if (outer_ > 0 && status_ == kRunning)
        {
            if (inner_ > 0)
                ::kill(inner_, SIGKILL);
            wait();
        }
    }
    NamespacedProcess(const NamespacedProcess&) = delete;
    NamespacedProcess& operator=(const NamespacedProcess&) = delete;

    pid_t inner() const { return inner_; }
    // The work's exit status; 128 + the signal that ended it.
    int wait()
    {
        if (status_ == kRunning && outer_ > 0)
        {
            int status = 0;
            while (::waitpid(outer_, &status, 0) < 0 && errno == EINTR)
            {
            }
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }

private:
    static constexpr int kRunning = -2;
    pid_t outer_ = -1;
    pid_t inner_ = -1;
    int status_ = kRunning;
};

class AutoLoadNamespaceTest : public PresetLibraryTest
{
protected:
    static constexpr int kPresets = 500;

    // "autoload/Big.kleobank": kPresets presets of a few parameter lines, written in the background.
    void installBank()
    {
        std::string bank;
        appendBankRecord(bank, "KLEO", "0000");
        appendBankRecord(bank, "BANK", "Big");
        appendBankRecord(bank, "NBSB", "01");
        appendBankRecord(bank, "SBNK", "Many");
        appendBankRecord(bank, "NBPR", std::to_string(kPresets));
        for (int k = 0; k < kPresets; ++k)
        {
            appendBankRecord(bank, "PRST", "p" + std::to_string(k));
            appendBankRecord(bank, "NBPA", "02");
            for (const char* id : {"VOLUME", "CUT_OFF"})
            {
                appendBankRecord(bank, "PARA", id);
                appendBankRecord(bank, "PARV", "5.000000e-01");
            }
        }
        write("autoload/Big.kleobank", bank);
    }

    // The work folder of an import under way whose first sub-bank holds preset `k`; empty when
    // none shows within the limit, which only ends a hung run.
    fs::path writingAt(int k) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(data(), ec))
                if (e.path().filename().string().rfind("autoload-writing-", 0) == 0
                    && fs::exists(e.path() / "B0" / ("I" + std::to_string(k)), ec))
                    return e.path();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }

    int leftovers() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(data()))
            n += e.is_directory() && e.path().filename().string().rfind("autoload-", 0) == 0 ? 1 : 0;
        return n;
    }

    // A host's start on this data folder, going on with its calls until the import has ended.
    static void importAll(PresetRig& r)
    {
        r.nav.loadNewBanksIfNeeded();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (r.nav.finishAutoLoad(false) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The clean-up that may follow.
        r.nav.finishAutoLoad(true);
        r.nav.finishAutoLoad(true);
    }

    long presetsOfBig()
    {
        PresetRig& r = start();
        return r.nav.GetNbrFichiers() == 2 && r.nav.LectureNomFichier(0) == "Big" ? r.nav.GetNbrInstrument(0, 0) : -1;
    }
};
} // namespace

// One host writes a large bank in the background (stopped here in the middle, as a busy machine
// may hold it); another host starts in a PID namespace of its own, where the writer's process id
// names no process, and cleans up what ended writers left. It removes the left-over folder of a
// writer that ended (its lock is free), and never the write under way: the bank arrives whole.
TEST_F(AutoLoadNamespaceTest, ACleanUpInAnotherPidNamespaceLeavesAWriteUnderWayAlone)
{
    installBank();
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0)
    {
        PresetRig r(product);
        importAll(r);
        ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    const fs::path underWay = writingAt(3);
    ASSERT_FALSE(underWay.empty());
    ASSERT_EQ(::kill(writer, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status));

    // What a writer that ended left: its lock file, no longer locked.
    const fs::path ended = data() / "autoload-writing-999999-0";
    write("autoload-writing-999999-0/B0/I0/NomInstrument", "p0");
    write("autoload-writing-999999-0/" + std::string(BankAutoLoader::kWriterLock), "");

    NamespacedProcess sandboxed([&] {
        PresetRig r(product);
        r.nav.loadNewBanksIfNeeded();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (fs::exists(ended) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A clean-up that took the write under way for a left-over one is given the time to
        // remove it.
        const auto more = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (fs::exists(underWay) && std::chrono::steady_clock::now() < more)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fs::exists(ended) ? 3 : 0;
    });
    if (sandboxed.inner() < 0)
    {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
        GTEST_SKIP() << "no PID namespace can be made here";
    }
    EXPECT_EQ(sandboxed.wait(), 0) << "the clean-up ran in the other namespace";
    EXPECT_TRUE(fs::exists(underWay / "B0/I2/Parametres")) << "the write under way is the writer's";

    ASSERT_EQ(::kill(writer, SIGCONT), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(presetsOfBig(), kPresets) << "the bank arrived whole";
    EXPECT_EQ(read(BankAutoLoader::kRecord), "Big.kleobank\n");
    rig.reset();
    EXPECT_EQ(leftovers(), 0);
}

// A writer that was process 1 of its PID namespace is killed in the middle of a large bank: its
// folder goes with the next start's clean-up (process 1 always exists somewhere, which says nothing
// about the writer), and that start imports the bank whole.
TEST_F(AutoLoadNamespaceTest, AWriterKilledAsProcess1OfItsNamespaceLeavesNothingBehind)
{
    installBank();
    NamespacedProcess writer([&] {
        PresetRig r(product);
        importAll(r);
        return 0;
    });
    if (writer.inner() < 0)
        GTEST_SKIP() << "no PID namespace can be made here";
    const fs::path underWay = writingAt(3);
    ASSERT_FALSE(underWay.empty());
    EXPECT_EQ(underWay.filename().string().rfind("autoload-writing-1-", 0), 0u) << "written as process 1";
    ASSERT_EQ(::kill(writer.inner(), SIGKILL), 0);
    EXPECT_EQ(writer.wait(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(underWay));
    EXPECT_EQ(read(BankAutoLoader::kRecord).find("Big.kleobank"), std::string::npos);

    importAll(start());
    EXPECT_FALSE(fs::exists(underWay));
    EXPECT_EQ(presetsOfBig(), kPresets);
    EXPECT_EQ(read(BankAutoLoader::kRecord), "Big.kleobank\n");
    rig.reset();
    EXPECT_EQ(leftovers(), 0);
}
