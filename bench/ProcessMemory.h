#pragma once

// This process's resident memory as Linux tells it, for benchmarks that report a peak.

#include <cstdlib>
#include <fstream>
#include <string>

namespace kleo::bench
{
// Resident memory of this process in kB: "VmRSS" now, "VmHWM" its highest since the last reset;
// -1 when it cannot be read.
inline long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Starts the highest-resident count again from now ("5" into clear_refs).
inline bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}
}  // namespace kleo::bench
