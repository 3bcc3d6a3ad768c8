#include "AKMessageQueue.h"

#include <new>

namespace
{
constexpr int32_t kEmpty = AKMessageQueueItem::kEmpty;

bool carriesMarker(const AKMessageQueueItem& item)
{
    return item.type == kEmpty || item.recorder == kEmpty || item.argument == kEmpty
        || item.reserved == kEmpty;
}
} // namespace

AKMessageQueue::AKMessageQueue(int capacity)
{
    if (capacity < 1)
        return;
    m_ring = new (std::nothrow) Slot[capacity];
    if (m_ring == nullptr)
        return;
    m_capacity = capacity;
    for (int i = 0; i < capacity; ++i)
        for (auto& f : m_ring[i].field)
            f.store(kEmpty, std::memory_order_relaxed);
    // The ring is published to the other thread by whatever hands it the queue.
}

AKMessageQueue::~AKMessageQueue()
{
    delete[] m_ring;
}

int AKMessageQueue::Enqueue(AKMessageQueueItem item)
{
    if (m_capacity == 0 || carriesMarker(item))
        return 0;
    Slot& slot = m_ring[m_writeIndex];
    // Every field must be clear: a slot the consumer is still clearing counts as occupied.
    for (const auto& f : slot.field)
        if (f.load(std::memory_order_acquire) != kEmpty)
            return 0;
    slot.field[0].store(item.type, std::memory_order_release);
    slot.field[1].store(item.recorder, std::memory_order_release);
    slot.field[2].store(item.argument, std::memory_order_release);
    slot.field[3].store(item.reserved, std::memory_order_release);
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    return 1;
}

int AKMessageQueue::Dequeue(AKMessageQueueItem& item)
{
    if (m_capacity == 0)
        return 0;
    Slot& slot = m_ring[m_readIndex];
    int32_t v[4];
    // A slot the producer is still filling has a marker left in some field: not ready yet.
    for (int i = 0; i < 4; ++i)
    {
        v[i] = slot.field[i].load(std::memory_order_acquire);
        if (v[i] == kEmpty)
            return 0;
    }
    item.type = v[0];
    item.recorder = v[1];
    item.argument = v[2];
    item.reserved = v[3];
    for (auto& f : slot.field)
        f.store(kEmpty, std::memory_order_release);
    m_readIndex = (m_readIndex + 1) % m_capacity;
    return 1;
}
