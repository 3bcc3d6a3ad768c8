/*
 * Adds calls under one lock, older backlog first, so the ring has one writer at a time and order
 * holds.
 */
#include "HostEditQueue.h"

bool HostEditQueue::tryWrite(const Call& call)
{
    const std::uint32_t write = writeIndex.load(std::memory_order_relaxed);
    // The indices are never reduced to the ring's size; their unsigned difference survives
    // wraparound: write 2, read 4294967294 gives 4 waiting.
    if (write - readIndex.load(std::memory_order_acquire) >= kSlots)
        return false;
    ring[write % kSlots] = call;
    writeIndex.store(write + 1, std::memory_order_release);
    return true;
}

void HostEditQueue::moveBacklog()
{
    while (!backlog.empty() && tryWrite(backlog.front()))
        backlog.pop_front();
}

void HostEditQueue::push(const Call& call)
{
    KLEO_EXPECT_NOT_RENDER("HostEditQueue::push");
    std::lock_guard<std::mutex> hold(adders);
    moveBacklog();
    // While older calls still wait in the backlog, a direct write would overtake them.
    if (backlog.empty() && tryWrite(call))
        return;
    // Looks at the last entry only, so an end edit between two automates keeps both.
    if (call.opcode == audioMasterAutomate && !backlog.empty() && backlog.back().opcode == audioMasterAutomate &&
        backlog.back().index == call.index)
    {
        backlog.back().value = call.value;
        return;
    }
    backlog.push_back(call);
}

void HostEditQueue::flush()
{
    KLEO_EXPECT_NOT_RENDER("HostEditQueue::flush");
    std::lock_guard<std::mutex> hold(adders);
    moveBacklog();
}

bool HostEditQueue::empty()
{
    KLEO_EXPECT_NOT_RENDER("HostEditQueue::empty");
    std::lock_guard<std::mutex> hold(adders);
    return backlog.empty() &&
           writeIndex.load(std::memory_order_relaxed) == readIndex.load(std::memory_order_acquire);
}
