/*
 * Gives the time in milliseconds, from an installed clock or else the steady one.
 */
#include "VSTGUIClock.h"

#include <atomic>
#include <chrono>

namespace
{
std::atomic<long long (*)()> testClock{nullptr};
}

long long vstguiMillis()
{
    // Loaded once, so that the pointer tested is the one called.
    if (auto clock = testClock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setVstguiClock(long long (*clock)())
{
    testClock = clock;
}
