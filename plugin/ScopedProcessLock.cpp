/*
 * Raises the counter on construction and lowers it on destruction, so the hold lasts exactly one
 * scope.
 */
#include "ScopedProcessLock.h"

#include "ThreadContract.h"

#include <thread>

ScopedProcessLock::ScopedProcessLock(std::atomic<int32_t>* counter, std::chrono::milliseconds settle)
    : m_counter(counter)
{
    if (m_counter == nullptr)
        return;
    KLEO_EXPECT_NOT_RENDER("ScopedProcessLock");
    // fetch_add gives the old count: 0 to 1 sleeps, 1 to 2 does not.
    if (m_counter->fetch_add(1, std::memory_order_acq_rel) == 0)
    {
        m_waited = true;
        if (settle.count() > 0)
            std::this_thread::sleep_for(settle);
    }
}

ScopedProcessLock::~ScopedProcessLock()
{
    if (m_counter != nullptr)
        m_counter->fetch_sub(1, std::memory_order_acq_rel);
}
