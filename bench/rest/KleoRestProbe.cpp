// A host process of its own for what a plug-in costs at rest, run by RestCostBench.cpp: a fresh
// process, so that nothing another benchmark left behind (threads, freed memory the heap keeps)
// counts. It loads N instances as a host does (open, sample rate, block size, resume) and prints
// what they cost, one "key value" per line:
//
//   kleo_rest_probe idle PLUGIN N SECONDS
//       cpu_percent   CPU time of the process's threads (the plug-ins', the host's own that
//                     only sleeps aside) over SECONDS of no calls, as a percentage of one core
//       wakeups       the sleeps its threads went into over that time, per second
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

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Sleeps of every thread but the calling one: each wait a thread went into.
long sleeps()
{
    const std::string self = std::to_string(gettid());
    const std::string key = "voluntary_ctxt_switches:";
    long total = 0;
    for (const auto& id : threadIds())
    {
        if (id == self)
            continue;
        std::ifstream status("/proc/self/task/" + id + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0)
                total += std::stol(line.substr(key.size()));
    }
    return total;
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

int idle(const std::string& plugin, int count, double seconds)
{
    std::vector<std::unique_ptr<KleoOfflineHost>> hosts;
    if (!loadInstances(plugin, count, hosts))
        return 1;
    // What the opens set going (a deferred save, the first paint of nothing) ends first.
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
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s idle|memory PLUGIN INSTANCES SECONDS\n", argv[0]);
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
