#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Holds the process lock for a scope: the counter that makes the audio callback output silence
// while another thread rewrites the sound (a preset load, a chunk restore, a morph, the map
// builder). Several holders may nest; the counter counts them. The first holder waits so that a
// block already in progress can finish before the work begins; the counter is given back on
// every way out of the scope, exceptions included. A null counter holds nothing.
//
// Thread: any thread but the render thread (the first holder sleeps; the audio callback only
// reads the counter). Checked in debug builds.
class ScopedProcessLock
{
public:
    static constexpr std::chrono::milliseconds kSettle{10};

    explicit ScopedProcessLock(std::atomic<int32_t>* counter, std::chrono::milliseconds settle = kSettle);
    ~ScopedProcessLock();

    ScopedProcessLock(const ScopedProcessLock&) = delete;
    ScopedProcessLock& operator=(const ScopedProcessLock&) = delete;

    // Whether this holder was the first and waited.
    bool waited() const { return m_waited; }

private:
    std::atomic<int32_t>* m_counter;
    bool m_waited = false;
};
