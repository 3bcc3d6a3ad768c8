#pragma once

// How often a thread of this process went to sleep, as the kernel counts it (its voluntary context
// switches): a thread that waits for work without polling adds none while nothing comes. Tests
// compare two readings over an interval in which nothing is sent to the thread.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kleo::test
{
// -1 when the kernel does not tell (no such thread).
inline long voluntarySwitches(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// The thread's sleeps over an interval of the given length.
inline long wakeUpsOver(pid_t tid, std::chrono::milliseconds interval)
{
    const long before = voluntarySwitches(tid);
    std::this_thread::sleep_for(interval);
    const long after = voluntarySwitches(tid);
    return before < 0 || after < 0 ? -1 : after - before;
}
} // namespace kleo::test
