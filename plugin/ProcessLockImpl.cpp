/*
 * One acquire load, paired with the holders' updates, tells whether anyone holds.
 */
#include "ProcessLockImpl.h"

static_assert(std::atomic<int32_t>::is_always_lock_free, "the audio thread reads the counter without a lock");

bool ProcessLockImpl::isProcessLocked() const
{
    return m_processLock.load(std::memory_order_acquire) != 0;
}
