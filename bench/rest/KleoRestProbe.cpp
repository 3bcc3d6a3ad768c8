// A host process of its own for what a plug-in costs at rest, run by RestCostBench.cpp: a fresh
// process, so that nothing another benchmark left behind (threads, freed memory the heap keeps)
// counts. It loads N instances as a host does (open, sample rate, block size, resume) and prints
// what they cost, one "key value" per line:
//
//   kleo_rest_probe idle PLUGIN N SECONDS
//       cpu_percent   CPU time of the process's threads (the plug-ins', the host's own that
//                     only sleeps aside) over SECONDS of no calls, as a percentage of one core
//       wakeups       the sleeps its threads went into over that time, per second
//   kleo_rest_probe editor SECONDS PLUGIN [PLUGIN ...]
//       one instance of each plug-in given (the same one named again is a further instance), each
//       editor opened in an X window of its own, idled for a second at a host's 30 Hz and closed;
//       then, over SECONDS in which the host calls nothing, the same figures as idle:
//       cpu_percent and wakeups, of every thread of the process but the host's own. Exit status
//       3 without an X display.
//   kleo_rest_probe open SECONDS PLUGIN [PLUGIN ...]
//       the same editors, left open: after a second of settling, over SECONDS in which the host
//       idles every editor at 30 Hz and reads its own window events (as a Linux host does while
//       the user looks at an editor and touches nothing), the figures of every thread of the
//       process, the host's own included (it runs the editors' idle): cpu_percent; wakeups, each
//       time a thread was switched out (its waits, and the times the scheduler took the core
//       from it); voluntary, the waits alone; and for each thread name, "thread_<name>" (spaces
//       as "_"), that name's wake-ups per second; and, for comparison, host_cpu_percent and
//       host_wakeups, the same loop's own figures measured first, with nothing loaded. Exit
//       status 3 without an X display.
//   kleo_rest_probe memory PLUGIN N SECONDS
//       first_mb      resident memory the first instance added (the library's start included)
//       further_mb    resident memory each further instance added, on average; further_max_mb
//                     the most one added
//       open_ms       time of each further open, on average; first_open_ms the first's
//       silence_mb    resident memory each instance added while SECONDS of silence played
//                     through every instance (a host that runs its plug-ins with the transport
//                     stopped)
//
// The plug-in keeps its files below KLEO_HOME, which the caller sets. Exit status 1 with a
// message on standard error when an instance does not load.
#include "KleoOfflineHost.h"

#include <X11/Xlib.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kleo::host::KleoOfflineHost;
using Clock = std::chrono::steady_clock;

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<std::string> threadIds()
{
    std::vector<std::string> ids;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.emplace_back(entry->d_name);
        closedir(dir);
    }
    return ids;
}

// Time on a CPU of every thread of the process but the calling one (the host's own thread, which
// only sleeps and reads these counts), from the scheduler's own count, exact; where the kernel does
// not keep it, the process's user and system time.
double cpuSeconds()
{
    const std::string self = std::to_string(gettid());
    if (!std::ifstream("/proc/self/task/" + self + "/schedstat"))
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    double ns = 0.0;
    for (const auto& id : threadIds())
    {
        double onCpu = 0.0;
        if (id != self && std::ifstream("/proc/self/task/" + id + "/schedstat") >> onCpu)
            ns += onCpu;
    }
    return ns * 1e-9;
}

// The name of a thread of the process, spaces as "_" (one word of the output's "key value" lines).
std::string threadName(const std::string& id)
{
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + id + "/comm"), name);
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name.empty() ? "?" : name;
}

// Switches of one thread: the waits it went into, and the times the scheduler took the core from
// it (each one is a wake-up to come).
struct Switches
{
    long voluntary = 0;
    long involuntary = 0;
};

Switches switchesOf(const std::string& id)
{
    Switches s;
    const std::string voluntary = "voluntary_ctxt_switches:";
    const std::string involuntary = "nonvoluntary_ctxt_switches:";
    std::ifstream status("/proc/self/task/" + id + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, voluntary.size(), voluntary) == 0)
            s.voluntary = std::stol(line.substr(voluntary.size()));
        else if (line.compare(0, involuntary.size(), involuntary) == 0)
            s.involuntary = std::stol(line.substr(involuntary.size()));
    return s;
}

// Sleeps of every thread but the calling one: each wait a thread went into.
long sleeps()
{
    const std::string self = std::to_string(gettid());
    long total = 0;
    for (const auto& id : threadIds())
        if (id != self)
            total += switchesOf(id).voluntary;
    return total;
}

// What every thread of the process has done so far, by thread id.
struct ThreadCounts
{
    std::string name;
    Switches switches;
    double cpuNs = 0.0;
};

std::map<std::string, ThreadCounts> everyThread()
{
    std::map<std::string, ThreadCounts> all;
    for (const auto& id : threadIds())
    {
        ThreadCounts c;
        c.name = threadName(id);
        c.switches = switchesOf(id);
        std::ifstream("/proc/self/task/" + id + "/schedstat") >> c.cpuNs;
        all[id] = c;
    }
    return all;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool loadInstances(const std::string& plugin, int count, std::vector<std::unique_ptr<KleoOfflineHost>>& hosts,
                   std::vector<double>* residentAfter = nullptr, std::vector<double>* openMs = nullptr)
{
    for (int i = 0; i < count; ++i)
    {
        auto host = std::make_unique<KleoOfflineHost>();
        const auto start = Clock::now();
        if (!host->load(plugin))
        {
            std::fprintf(stderr, "instance %d: %s\n", i + 1, host->error().c_str());
            return false;
        }
        if (openMs != nullptr)
            openMs->push_back(millisecondsSince(start));
        if (residentAfter != nullptr)
            residentAfter->push_back(residentMb());
        hosts.push_back(std::move(host));
    }
    return true;
}


// Prints what the process's threads cost over `seconds` of no calls, after what the last calls set
// going has ended.
void measureRest(double seconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuBefore = cpuSeconds();
    const long sleepsBefore = sleeps();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = millisecondsSince(start) * 1e-3;
    const double cpu = cpuSeconds() - cpuBefore;
    const long woke = sleeps() - sleepsBefore;
    std::printf("cpu_percent %.5f\n", 100.0 * cpu / elapsed);
    std::printf("wakeups %.3f\n", static_cast<double>(woke) / elapsed);
    std::printf("seconds %.3f\n", elapsed);
}

int idle(const std::string& plugin, int count, double seconds)
{
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    if (!loadInstances(plugin, count, hosts))
        return 1;
    // What the opens set going (a deferred save, the first paint of nothing) ends first.
    measureRest(seconds);
    return 0;
}

// The host's side of editors in X windows, as a Linux host has them: a top-level window per
// editor, the editor opened in it, idled from this (the host's GUI) thread.
class EditorWindows
{
public:
    EditorWindows() : display(XOpenDisplay(nullptr)) {}
    ~EditorWindows()
    {
        if (display == nullptr)
            return;
        for (Window w : windows)
            XDestroyWindow(display, w);
        XCloseDisplay(display);
    }
    bool available() const { return display != nullptr; }

    bool open(KleoOfflineHost& host)
    {
        ERect* rect = nullptr;
        if (host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
            return false;
        const int screen = DefaultScreen(display);
        const Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                             static_cast<unsigned>(rect->right - rect->left),
                                             static_cast<unsigned>(rect->bottom - rect->top), 0,
                                             BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, w);
        XSync(display, False);
        windows.push_back(w);
        const bool opened = host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(w)) != 0;
        XSync(display, False);
        return opened;
    }

    // What the host's own windows were told, dropped: this host draws nothing.
    void handleEvents()
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    void destroyAll()
    {
        for (Window w : windows)
            XDestroyWindow(display, w);
        windows.clear();
        XSync(display, False);
    }

private:
    Display* display;
    std::vector<Window> windows;
};

// An instance of each plug-in, its editor open in a window of its own; the exit status when that
// failed (1, or 3 without an X display), else 0.
int openEveryEditor(EditorWindows& windows, const std::vector<std::string>& plugins,
                    std::vector<std::unique_ptr<KleoOfflineHost>>& hosts)
{
    if (!windows.available())
    {
        std::fprintf(stderr, "no X display\n");
        return 3;
    }
    for (const auto& plugin : plugins)
        if (!loadInstances(plugin, 1, hosts))
            return 1;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        if (!windows.open(*hosts[i]))
        {
            std::fprintf(stderr, "instance %zu: the editor did not open\n", i + 1);
            return 1;
        }
    return 0;
}

int afterEditor(const std::vector<std::string>& plugins, double seconds)
{
    EditorWindows windows;
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    if (const int failed = openEveryEditor(windows, plugins, hosts))
        return failed;
    // A second of looking at the editors.
    for (int idles = 0; idles < 30; ++idles)
    {
        windows.handleEvents();
        for (auto& host : hosts)
            host->dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    for (auto& host : hosts)
        host->dispatch(effEditClose);
    windows.destroyAll();
    measureRest(seconds);
    return 0;
}

// What every thread of the process did between two looks.
struct Spent
{
    double cpuPercent = 0.0;
    double wakeUps = 0.0;    // per second, waits and preemptions
    double voluntary = 0.0;  // per second, waits alone
    std::map<std::string, double> wakeUpsByName;
};

Spent spentBetween(const std::map<std::string, ThreadCounts>& before, const std::map<std::string, ThreadCounts>& after,
                   double seconds)
{
    Spent spent;
    double cpuNs = 0.0;
    long voluntary = 0, involuntary = 0;
    std::map<std::string, long> byName;
    for (const auto& [id, now] : after)
    {
        const auto was = before.find(id);
        const ThreadCounts zero;
        const ThreadCounts& then = was != before.end() ? was->second : zero;
        const long v = now.switches.voluntary - then.switches.voluntary;
        const long n = now.switches.involuntary - then.switches.involuntary;
        voluntary += v;
        involuntary += n;
        cpuNs += now.cpuNs - then.cpuNs;
        byName[now.name] += v + n;
    }
    spent.cpuPercent = 100.0 * cpuNs * 1e-9 / seconds;
    spent.wakeUps = static_cast<double>(voluntary + involuntary) / seconds;
    spent.voluntary = static_cast<double>(voluntary) / seconds;
    for (const auto& [name, count] : byName)
        spent.wakeUpsByName[name] = static_cast<double>(count) / seconds;
    return spent;
}

// A host's idle loop at 30 Hz: its own window events, then every editor's idle.
class HostIdleLoop
{
public:
    HostIdleLoop(EditorWindows& windows, std::vector<std::unique_ptr<KleoOfflineHost>>& hosts)
        : windows(windows), hosts(hosts)
    {
    }

    void runFor(double seconds)
    {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end)
        {
            windows.handleEvents();
            for (auto& host : hosts)
                host->dispatch(effEditIdle);
            next += kPeriod;
            std::this_thread::sleep_until(next);
        }
    }

    // What the process spends over `seconds` of the loop.
    Spent measure(double seconds)
    {
        const auto before = everyThread();
        const auto start = Clock::now();
        runFor(seconds);
        const double elapsed = millisecondsSince(start) * 1e-3;
        lastSeconds = elapsed;
        return spentBetween(before, everyThread(), elapsed);
    }

    double lastSeconds = 0.0;

private:
    static constexpr auto kPeriod = std::chrono::microseconds(1000000 / 30);
    EditorWindows& windows;
    std::vector<std::unique_ptr<KleoOfflineHost>>& hosts;
    Clock::time_point next = Clock::now();
};

// The editors left open and idled at a host's rate; see the file comment.
int openEditors(const std::vector<std::string>& plugins, double seconds)
{
    EditorWindows windows;
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    // The host's loop alone first, with nothing loaded: what a host costs that idles at 30 Hz here.
    Spent hostAlone;
    if (windows.available())
        hostAlone = HostIdleLoop(windows, hosts).measure(std::min(seconds, 2.0));
    if (const int failed = openEveryEditor(windows, plugins, hosts))
        return failed;
    HostIdleLoop loop(windows, hosts);
    // The first paint, the tree's first look and the window manager's first events end first.
    loop.runFor(1.0);
    const Spent open = loop.measure(seconds);
    std::printf("cpu_percent %.5f\n", open.cpuPercent);
    std::printf("wakeups %.3f\n", open.wakeUps);
    std::printf("voluntary %.3f\n", open.voluntary);
    for (const auto& [name, rate] : open.wakeUpsByName)
        std::printf("thread_%s %.3f\n", name.c_str(), rate);
    std::printf("host_cpu_percent %.5f\n", hostAlone.cpuPercent);
    std::printf("host_wakeups %.3f\n", hostAlone.wakeUps);
    std::printf("seconds %.3f\n", loop.lastSeconds);
    for (auto& host : hosts)
        host->dispatch(effEditClose);
    windows.destroyAll();
    return 0;
}

int memory(const std::string& plugin, int count, double seconds)
{
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    std::vector<double> resident, openMs;
    const double before = residentMb();
    if (!loadInstances(plugin, count, hosts, &resident, &openMs))
        return 1;
    std::printf("first_mb %.3f\n", resident[0] - before);
    std::printf("first_open_ms %.3f\n", openMs[0]);
    if (count > 1)
    {
        double most = 0.0, opens = 0.0;
        for (int i = 1; i < count; ++i)
        {
            most = std::max(most, resident[i] - resident[i - 1]);
            opens += openMs[i];
        }
        std::printf("further_mb %.3f\n", (resident.back() - resident[0]) / (count - 1));
        std::printf("further_max_mb %.3f\n", most);
        std::printf("open_ms %.3f\n", opens / (count - 1));
    }

    const double beforeSilence = residentMb();
    constexpr std::int32_t kBlock = 512;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto& host : hosts)
        for (double done = 0.0; done < seconds * host->options().sampleRate; done += kBlock)
            host->processBlock({}, left.data(), right.data(), kBlock);
    std::printf("silence_mb %.3f\n", (residentMb() - beforeSilence) / count);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && (std::string(argv[1]) == "editor" || std::string(argv[1]) == "open"))
    {
        const double seconds = std::atof(argv[2]);
        if (!(seconds >= 0.0))
            return 2;
        const std::vector<std::string> plugins(argv + 3, argv + argc);
        return std::string(argv[1]) == "open" ? openEditors(plugins, seconds) : afterEditor(plugins, seconds);
    }
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s idle|memory PLUGIN INSTANCES SECONDS\n"
                             "       %s editor|open SECONDS PLUGIN [PLUGIN ...]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    if (count < 1 || !(seconds >= 0.0))
        return 2;
    if (mode == "idle")
        return idle(argv[2], count, seconds);
    if (mode == "memory")
        return memory(argv[2], count, seconds);
    return 2;
}
