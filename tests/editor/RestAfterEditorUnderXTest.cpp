// What the process costs while its editors are open and show no change, and at rest once they
// have closed, counted over every thread of the process but the host's own (the editor host
// tool's main thread, which goes on idling the editors): no timer of the GUI library wakes the
// process then (the windows' paint timers stop when nothing is left to paint, the tooltip window
// lives only while a window of the library shows), neither before a close nor after it, nor once
// the editors opened again. The instrument alone, and the instrument with the effect in one
// process (each with a copy of the GUI library of its own), in the editor host tool on an X
// server of the test's own.
#if defined(KLEO_INSTRUMENT) && defined(KLEO_EFFECT) && defined(KLEO_VST_EDITOR)

#include "EditorHostProcess.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
// Each thread's sleeps so far (its voluntary context switches), by thread id, with its name.
std::map<std::string, std::pair<std::string, long>> sleepsByThread(pid_t process)
{
    std::map<std::string, std::pair<std::string, long>> out;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    if (DIR* dir = opendir(tasks.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string id = entry->d_name;
            if (id[0] == '.' || id == std::to_string(process))
                continue;
            std::string name;
            std::getline(std::ifstream(tasks + "/" + id + "/comm"), name);
            std::ifstream status(tasks + "/" + id + "/status");
            const std::string key = "voluntary_ctxt_switches:";
            for (std::string line; std::getline(status, line);)
                if (line.compare(0, key.size(), key) == 0)
                    out[id] = {name, std::stol(line.substr(key.size()))};
        }
        closedir(dir);
    }
    return out;
}

// The sleeps of the process's threads but the host's own over an interval, and which threads
// they were (for the message when a check fails).
struct WakeUps
{
    long total = 0;
    std::string threads;
};

WakeUps wakeUpsOver(pid_t process, std::chrono::milliseconds interval)
{
    const auto before = sleepsByThread(process);
    std::this_thread::sleep_for(interval);
    WakeUps w;
    for (const auto& [id, thread] : sleepsByThread(process))
    {
        const auto was = before.find(id);
        const long n = thread.second - (was != before.end() ? was->second.second : 0);
        w.total += n;
        if (n > 0)
            w.threads += " " + thread.first + ":" + std::to_string(n);
    }
    return w;
}

class RestAfterEditorUnderX : public TempDataFolderTest, public ::testing::WithParamInterface<std::vector<std::string>>
{
};

INSTANTIATE_TEST_SUITE_P(Plugins, RestAfterEditorUnderX,
                         ::testing::Values(std::vector<std::string>{KLEO_INSTRUMENT},
                                           std::vector<std::string>{KLEO_INSTRUMENT, KLEO_EFFECT}),
                         [](const auto& info) { return info.param.size() == 1 ? "Instrument" : "InstrumentAndEffect"; });
} // namespace

TEST_P(RestAfterEditorUnderX, NoTimerWakesTheProcessWhileTheEditorsShowNoChangeNorOnceTheyClosed)
{
#if !KLEO_JUCE_TIMER_THREAD_CHANGED || !KLEO_JUCE_WINDOW_PAINT_TIMER_CHANGED
    GTEST_SKIP() << "the build could not change the library's timers (see the configure warning)";
#endif
    using namespace std::chrono_literals;
    // The goal is one wake-up a second at most; two seconds leave room for a sleep a thread was on
    // its way into. The windows' paint timers alone woke an open editor's process some 180 times.
    constexpr long kAtMostAtRest = 3;
    KLEO_PRIVATE_X_SERVER(xserver);
    const auto& plugins = GetParam();
    EditorHost host(plugins);
    ASSERT_TRUE(host.running());
    const auto openAndLook = [&] {
        for (std::size_t k = 0; k < plugins.size(); ++k)
            ASSERT_EQ(host.waitFor("open " + std::to_string(k)), "open " + std::to_string(k) + " 1");
        host.send("idle 30");
        ASSERT_FALSE(host.waitFor("idled").empty());
        // What the opening set going ends first: the first paints and the pages' settling, which
        // take a second or more in a sanitizer build, and the first look at the preset tree, at
        // the 42nd idle, whose names the toolbar shows. Quiet for a second and a half then; the
        // limit only ends a hung run.
        for (int i = 0, quiet = 0; i < 60 && quiet < 3; ++i)
            quiet = wakeUpsOver(host.processId(), 500ms).total <= 1 ? quiet + 1 : 0;
    };
    openAndLook();
    if (HasFatalFailure())
        return;
    const WakeUps open = wakeUpsOver(host.processId(), 2000ms);
    EXPECT_LE(open.total, kAtMostAtRest) << "editors open:" << open.threads;

    host.send("close");
    for (std::size_t k = 0; k < plugins.size(); ++k)
        ASSERT_FALSE(host.waitFor("close " + std::to_string(k)).empty());
    // What the closing set going (the windows' last events) ends first.
    std::this_thread::sleep_for(500ms);
    const WakeUps closed = wakeUpsOver(host.processId(), 2000ms);
    EXPECT_LE(closed.total, kAtMostAtRest) << "every editor closed:" << closed.threads;

    host.send("open");
    openAndLook();
    if (HasFatalFailure())
        return;
    const WakeUps reopened = wakeUpsOver(host.processId(), 2000ms);
    EXPECT_LE(reopened.total, kAtMostAtRest) << "the editors open again:" << reopened.threads;
    EXPECT_EQ(host.finish(), 0);
}

#endif
