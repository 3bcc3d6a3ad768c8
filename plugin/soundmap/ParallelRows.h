#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Hands the indices 0..count-1 out one at a time to a few worker threads and the calling thread,
// for loops whose iterations write disjoint data (rows of a matrix or of a picture), so the result
// does not depend on how many threads ran. `body(i)` must not throw. `keepGoing()` is asked before
// each index; once it answers false no further index starts. Answers whether every index ran.
namespace kleo::soundmap
{
inline unsigned workerCount(std::size_t count, std::size_t minimumPerThread)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t byWork = minimumPerThread > 0 ? count / minimumPerThread : count;
    return static_cast<unsigned>(std::clamp<std::size_t>(byWork, 1, std::min(hardware, 8u)));
}

template <class Body, class KeepGoing>
bool parallelRows(std::size_t count, std::size_t minimumPerThread, Body&& body, KeepGoing&& keepGoing)
{
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (;;)
        {
            if (stopped.load(std::memory_order_relaxed))
                return;
            if (!keepGoing())
            {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            body(i);
            done.fetch_add(1, std::memory_order_relaxed);
        }
    };

    std::vector<std::thread> helpers;
    const unsigned threads = workerCount(count, minimumPerThread);
    for (unsigned t = 1; t < threads; ++t)
    {
        try
        {
            helpers.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break;  // fewer helpers; the calling thread still covers every index
        }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    return done.load() == count;
}

template <class Body>
void parallelRows(std::size_t count, std::size_t minimumPerThread, Body&& body)
{
    parallelRows(count, minimumPerThread, std::forward<Body>(body), [] { return true; });
}
}  // namespace kleo::soundmap
