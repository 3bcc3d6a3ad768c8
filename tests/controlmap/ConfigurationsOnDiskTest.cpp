// The MIDI configurations in the control folder as other processes see them. Every change made
// through a client (New Config, Save As, the choice of a configuration, the learn window, Delete) is
// on disk when the call returns: another process reads it while the host that made it still lives,
// and finds it whole after that host is killed (SIGKILL: no destructor, no exit handler runs).
// A write killed halfway leaves its temporary file only until the next start that holds the
// folder's lock, while a writer that still lives keeps its own; several processes changing
// configurations at once leave whole files and give no name or id twice.
#include "ChildProcess.h"
#include "ControlFolder.h"
#include "ControlFolderLock.h"
#include "ControlMapAlreadyExists.h"
#include "ControlMapClient.h"
#include "ControlMapNotSaved.h"
#include "ControlMapTestSupport.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using T = ControlMapInterface;
using Repository = ControlMapClient::Repository;
using namespace kleo::test;
namespace fs = std::filesystem;

class ConfigurationsOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the install leaves it: one empty configuration, "Default", the default.
        writeText(folder.getChildFile("Default.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                                      "<map name=\"Default\" id=\"0\">\n  <map name=\"map\"/>\n</map>\n");
        writeText(folder.getChildFile("configurations.props"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                  "  <VALUE name=\"default\" val=\"Default\"/>\n</PROPERTIES>\n");
    }

    // The hidden files of the folder (what writes leave while they run), by name.
    std::set<std::string> hiddenFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.getFullPathName().toStdString()))
            if (entry.path().filename().string().front() == '.')
                names.insert(entry.path().filename().string());
        return names;
    }

    static std::string temporaryOf(const char* file, pid_t writer)
    {
        return std::string(".") + file + "." + std::to_string(writer) + ControlMapRepository::kTemporarySuffix;
    }

    TempHome home;
    juce::File folder = kleo::controlmap::getControlFolder();
};

// What a plug-in instance does at its construction (the repository reads the folder, the default
// configuration becomes current), then `change` (after `started`, when given); answers what the
// change answered, "changed" when nothing, or why it was refused. The instance is never destroyed,
// as in a host that is killed next: nothing it would write at its end reaches the disk.
std::string hostAndChange(const std::function<std::string(ControlMapClient&)>& change,
                          const std::function<void()>& started = {})
{
    try
    {
        auto* repository = new Repository::Ptr(Repository::getInstance());
        (*repository)->init(kleo::controlmap::getControlFolder());
        auto* client = new ControlMapClient();
        if (const auto def = ControlMapClient::getDefault())
            client->load(def->getName());
        if (started)
            started();
        const std::string said = change(*client);
        return said.empty() ? "changed" : said;
    }
    catch (const std::exception& e)
    {
        return std::string("refused: ") + e.what();
    }
}

// The learn window's assignments for `count` parameters, and the editor idle that writes them:
// a file of several kilobytes.
std::string assignMany(ControlMapClient& client, int count)
{
    for (int i = 0; i < count; ++i)
        client.assign(T::kCC, i % 120, ControlMapBase::kFirstParameterId + i);
    client.handleAssignmentRequest();
    return client.takeWriteProblem().toStdString();
}

// One byte from a pipe, waiting a minute at most (which only ends a hung run).
bool waitForByte(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1;
}

TEST_F(ConfigurationsOnDisk, EveryChangeIsReadByAnotherProcessAtOnceAndSurvivesAKilledHost)
{
    struct Step
    {
        const char* name;
        std::function<void(ControlMapClient&)> change;
        juce::StringArray names;
        const char* defaultName;
        std::function<void(const ControlMapRepository&)> content;
    };
    const Step steps[] = {
        {"New Config", [](ControlMapClient& c) { c.create("Live Rig A"); }, {"Default", "Live Rig A"}, "Live Rig A",
         [](const ControlMapRepository& r) { EXPECT_EQ(r.get("Live Rig A")->getContent().getEntryCount(), 0u); }},
        {"Save As, after an assignment made in the learn window",
         [](ControlMapClient& c) {
             c.assign(T::kCC, 74, 20);
             c.duplicate("Live Rig B");
         },
         {"Default", "Live Rig A", "Live Rig B"}, "Live Rig B",
         [](const ControlMapRepository& r) { EXPECT_EQ(r.get("Live Rig B")->getControlId(20), 74); }},
        {"the choice of a configuration in the menu", [](ControlMapClient& c) { c.select("Default"); },
         {"Default", "Live Rig A", "Live Rig B"}, "Default", nullptr},
        {"a range set in the learn window, at the editor's next idle",
         [](ControlMapClient& c) {
             c.setLearntParameter(5);
             c.assign(T::kCC, 7, 5);
             c.setMin(0.25f);
             c.handleAssignmentRequest();
         },
         {"Default", "Live Rig A", "Live Rig B"}, "Default",
         [](const ControlMapRepository& r) {
             EXPECT_EQ(r.get("Default")->getControlId(5), 7);
             EXPECT_EQ(r.get("Default")->getMin(T::kCC, 7, 5), 0.25f);
         }},
        {"Delete Current Config, the default: the next name becomes the default",
         [](ControlMapClient& c) {
             c.select("Live Rig A");
             c.remove();
         },
         {"Default", "Live Rig B"}, "Live Rig B", nullptr},
    };

    // Reads the folder as a process starting now does.
    auto expectOnDisk = [&](const Step& step) {
        EXPECT_TRUE(hiddenFiles().empty()) << "no write left anything beside the files";
        ControlMapRepository reader;
        reader.init(folder);
        EXPECT_EQ(reader.getConfigNames().joinIntoString(", ").toStdString(), step.names.joinIntoString(", ").toStdString());
        EXPECT_TRUE(reader.getLoadProblems().isEmpty()) << "every file whole: "
                                                        << reader.getLoadProblems().joinIntoString("; ");
        ASSERT_NE(reader.getDefault(), nullptr);
        EXPECT_EQ(reader.getDefault()->getName().toStdString(), step.defaultName);
        if (step.content)
            step.content(reader);
    };

    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // A new host for each change: it starts from what the killed one before it left.
        PausedChild host([&] {
            return hostAndChange([&](ControlMapClient& c) {
                step.change(c);
                return std::string();
            });
        });
        ASSERT_TRUE(host.started());
        EXPECT_EQ(host.said(), "changed");
        {
            SCOPED_TRACE("read while the host lives");
            expectOnDisk(step);
        }
        ASSERT_TRUE(host.kill()) << "the host died without closing anything";
        {
            SCOPED_TRACE("read after the host was killed");
            expectOnDisk(step);
        }
    }
}

// Set in a writer process: the pipes its file-size signal handler talks through.
int gPausedOut = -1;
int gGoIn = -1;

// The writer is held inside its write (the disk just refused a byte) until the test lets it go;
// only async-signal-safe calls.
extern "C" void holdTheWriter(int)
{
    const char paused = 'p';
    [[maybe_unused]] const ssize_t told = ::write(gPausedOut, &paused, 1);
    char go = 0;
    while (::read(gGoIn, &go, 1) < 0 && errno == EINTR)
    {
    }
}

TEST_F(ConfigurationsOnDisk, AWriteKilledHalfwayLeavesItsTemporaryFileOnlyUntilTheNextStartThatHoldsTheLock)
{
    constexpr rlim_t kRefusedPast = 1024; // bytes; the configurations written here hold several kilobytes

    // A host whose write is killed halfway: past the size limit the system ends the process.
    PausedChild killed([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        return hostAndChange([](ControlMapClient& c) {
            c.create("Big");
            const rlimit small{kRefusedPast, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &small);
            return assignMany(c, 100);
        });
    });
    ASSERT_TRUE(killed.started());
    const auto said = killed.said();
    EXPECT_EQ(said, std::nullopt);
    if (said.has_value())
        killed.kill(); // it wrote nothing that large: it waits to be killed
    const int status = killed.waitForEnd();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed inside its write, status " << status;
    const std::string leftOver = temporaryOf("Big.xml", killed.pid());
    ASSERT_EQ(hiddenFiles(), std::set<std::string>{leftOver});
    EXPECT_EQ(folder.getChildFile(leftOver).getSize(), static_cast<juce::int64>(kRefusedPast)) << "half written";
    const juce::String bigBefore = folder.getChildFile("Big.xml").loadFileAsString();
    EXPECT_TRUE(bigBefore.contains("<map name=\"map\"/>")) << "the file as New Config wrote it, whole";

    // Another host, held inside the same write while the test looks at the folder, then let go:
    // the disk refuses the rest of the file. Its start holds the lock: what the killed writer left
    // goes there.
    int paused[2];
    int go[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(go), 0);
    PausedChild live([&] {
        gPausedOut = paused[1];
        gGoIn = go[0];
        struct sigaction hold{};
        hold.sa_handler = holdTheWriter;
        ::sigaction(SIGXFSZ, &hold, nullptr);
        return hostAndChange([](ControlMapClient& c) {
            c.load("Big");
            const rlimit small{kRefusedPast, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &small);
            return assignMany(c, 100);
        });
    });
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(waitForByte(paused[0])) << "the writer reached the refused byte";
    const std::string writing = temporaryOf("Big.xml", live.pid());
    EXPECT_EQ(hiddenFiles(), std::set<std::string>{writing}) << "the killed writer's file went at the host's start";
    {
        const ControlFolderLock probe(folder, std::chrono::milliseconds(50));
        EXPECT_TRUE(probe.wasBusy()) << "a writer holds the folder's lock while its temporary file is there";
    }
    {
        // A start while the writer lives: it reads the folder but can tell no file abandoned.
        ControlMapRepository start;
        start.init(folder);
        EXPECT_EQ(start.getConfigNames(), juce::StringArray({"Big", "Default"}));
        EXPECT_EQ(hiddenFiles(), std::set<std::string>{writing}) << "nothing a live writer writes is removed";
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(live.said(), "could not save configuration, Big.xml: File too large")
        << "the refusal reaches the caller, with the file and the reason";
    EXPECT_TRUE(hiddenFiles().empty()) << "a writer that lives takes its own file away";
    EXPECT_EQ(folder.getChildFile("Big.xml").loadFileAsString(), bigBefore) << "the old file stays";
    EXPECT_TRUE(live.kill());
    for (const int fd : {paused[0], paused[1], go[0], go[1]})
        ::close(fd);
}

// A change waits while another process holds the folder, and reaches the disk once it is free.
TEST_F(ConfigurationsOnDisk, AChangeWaitsForAnotherProcessThatHoldsTheFolder)
{
    ControlMapRepository repository;
    repository.init(folder);
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    PausedChild holder([&] {
        const ControlFolderLock lock(folder, std::chrono::milliseconds(0));
        [[maybe_unused]] const ssize_t told = ::write(held[1], lock.isHeld() ? "h" : "-", 1);
        waitForByte(release[0]);
        return std::string();
    });
    ASSERT_TRUE(holder.started());
    char what = 0;
    ASSERT_EQ(::read(held[0], &what, 1), 1);
    ASSERT_EQ(what, 'h');

    std::atomic<std::int64_t> releasedAt{0};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        releasedAt = juce::Time::getHighResolutionTicks();
        [[maybe_unused]] const ssize_t sent = ::write(release[1], "r", 1);
    });
    repository.add("Waited", ControlMap(repository.takeAvailableId(), "Waited"));
    const std::int64_t addedAt = juce::Time::getHighResolutionTicks();
    releaser.join();
    EXPECT_NE(releasedAt.load(), 0);
    EXPECT_GE(addedAt, releasedAt.load()) << "the write waited for the folder";
    EXPECT_TRUE(folder.getChildFile("Waited.xml").existsAsFile());
    for (const int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
}

// Four hosts change the configurations at the same moment, each making its own, learning into
// them and choosing them, and all trying to make the same name: every file is whole, the name made
// by all is made once, and no id is given twice (a session's chunk names its configuration by id).
TEST_F(ConfigurationsOnDisk, HostsChangingConfigurationsAtOnceLeaveWholeFilesAndNoNameOrIdTwice)
{
    constexpr int kHosts = 4;
    constexpr int kEach = 6;
    int ready[2];
    int start[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(start), 0);
    std::vector<std::unique_ptr<PausedChild>> hosts;
    for (int h = 0; h < kHosts; ++h)
        hosts.push_back(std::make_unique<PausedChild>([&, h] {
            ::close(start[1]);
            // Every host has read the folder before any changes it.
            auto together = [&] {
                [[maybe_unused]] const ssize_t told = ::write(ready[1], "s", 1);
                char c = 0;
                while (::read(start[0], &c, 1) > 0) // until every copy of the write end is closed
                {
                }
            };
            return hostAndChange([h](ControlMapClient& c) {
                int made = 0;
                for (int i = 0; i < kEach; ++i)
                {
                    const juce::String name = "Host " + juce::String(h) + " " + juce::String(i);
                    c.create(name);
                    c.assign(T::kCC, 10 + i, h * 10 + i);
                    c.handleAssignmentRequest();
                    if (i == kEach / 2)
                    {
                        try
                        {
                            c.create("Shared");
                            ++made;
                        }
                        catch (const ControlMapAlreadyExists&)
                        {
                        }
                    }
                }
                const std::string problem = c.takeWriteProblem().toStdString();
                return problem.empty() ? "made shared " + std::to_string(made) : problem;
            }, together);
        }));
    for (int h = 0; h < kHosts; ++h)
        ASSERT_TRUE(waitForByte(ready[0])) << "host " << h << " started";
    ::close(start[1]);
    int shared = 0;
    for (auto& host : hosts)
    {
        const auto said = host->said();
        ASSERT_TRUE(said.has_value());
        ASSERT_EQ(said->rfind("made shared ", 0), 0u) << *said;
        shared += std::stoi(said->substr(12));
    }
    for (const int fd : {start[0], ready[0], ready[1]})
        ::close(fd);
    EXPECT_EQ(shared, 1) << "one host made \"Shared\", the others were told it exists";
    for (auto& host : hosts)
        EXPECT_TRUE(host->kill());

    EXPECT_TRUE(hiddenFiles().empty());
    // The ids as the files hold them, before any reading could give a clashing one another.
    std::map<int, std::string> ids;
    for (const auto& entry : fs::directory_iterator(folder.getFullPathName().toStdString()))
    {
        if (entry.path().extension() != ".xml")
            continue;
        ControlMap map(-1, {});
        ASSERT_TRUE(map.load(juce::File(entry.path().string()))) << entry.path();
        const auto [at, fresh] = ids.emplace(map.getId(), entry.path().filename().string());
        EXPECT_TRUE(fresh) << "id " << map.getId() << " in " << at->second << " and " << entry.path().filename();
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(1 + kHosts * kEach + 1));

    ControlMapRepository reader;
    reader.init(folder);
    EXPECT_TRUE(reader.getLoadProblems().isEmpty());
    EXPECT_EQ(reader.getConfigCount(), 1 + kHosts * kEach + 1);
    for (int h = 0; h < kHosts; ++h)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(reader.get("Host " + juce::String(h) + " " + juce::String(i))->getControlId(h * 10 + i), 10 + i);
    ASSERT_NE(reader.getDefault(), nullptr);
    EXPECT_TRUE(reader.getDefault()->getName().startsWith("Host ")) << "one host's last choice";
}

// A disk that refuses (full) keeps the old files, changes nothing in memory either, and says why.
TEST_F(ConfigurationsOnDisk, ARefusedWriteKeepsTheOldFilesAndSaysWhy)
{
    ControlMapRepository repository;
    repository.init(folder);
    auto filesNow = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder.getFullPathName().toStdString()))
            files[entry.path().filename().string()] = juce::File(entry.path().string()).loadFileAsString().toStdString();
        return files;
    };
    const auto before = filesNow();
    ControlMap big(repository.takeAvailableId(), "Big");
    for (int i = 0; i < 100; ++i)
        big.addEntry(T::kCC, i % 120, ControlMapBase::kFirstParameterId + i);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char* said;
    };
    const Case cases[] = {
        {"a new configuration", [&] { repository.add("Big", big); }, "could not save configuration, Big.xml: File too large"},
        {"new content", [&] { repository.update("Default", big); }, "could not save configuration, Default.xml: File too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.set());
        try
        {
            c.change();
            ADD_FAILURE() << "reported as saved";
        }
        catch (const ControlMapNotSaved& e)
        {
            EXPECT_STREQ(e.what(), c.said);
        }
    }
    EXPECT_EQ(filesNow(), before);
    EXPECT_EQ(repository.getConfigNames(), juce::StringArray("Default")) << "what could not be written is not there";
    EXPECT_EQ(repository.get("Default")->getContent().getEntryCount(), 0u);
}
} // namespace
