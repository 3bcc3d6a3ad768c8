#pragma once

#include <atomic>
#include <cstdint>

// The process lock's counter. Several holders may hold it at once (it counts them); the audio
// callback reads it once per block and outputs silence while it is not 0. Holders take it through
// ScopedProcessLock. The counter is the only state the audio thread shares with the sound map.
class ProcessLockImpl
{
public:
    ProcessLockImpl() = default;
    ProcessLockImpl(const ProcessLockImpl&) = delete;
    ProcessLockImpl& operator=(const ProcessLockImpl&) = delete;

    std::atomic<int32_t>* processLockCounter() { return &m_processLock; }
    // The audio callback's one read per block.
    bool isProcessLocked() const;

protected:
    ~ProcessLockImpl() = default;

    std::atomic<int32_t> m_processLock{0};
};
