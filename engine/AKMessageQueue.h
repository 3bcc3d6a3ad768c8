#pragma once

#include <atomic>
#include <cstdint>

// One engine-to-editor event. Every field at kEmpty marks an unused slot, so no real event
// may carry that value in any field.
struct AKMessageQueueItem
{
    static constexpr int32_t kEmpty = -10000;

    int32_t type = kEmpty;      // 0 recording started, 1 recording stopped
    int32_t recorder = kEmpty;  // 0..3
    int32_t argument = kEmpty;  // type 1: recorded parameter index, or -1
    int32_t reserved = kEmpty;  // always 0 in real events
};

// Lock-free single-producer (audio thread) / single-consumer (editor thread) ring.
// The only signal between the two sides is the marker in the slot itself: the producer fills
// a slot whose four fields are all empty, the consumer takes a slot whose four fields are all
// set. A half-written or half-cleared slot looks occupied to the producer and empty to the
// consumer, so neither side acts on it. Fields are stored with release and loaded with
// acquire ordering; each index is touched by its own side only.
class AKMessageQueue
{
public:
    // A capacity below 1, or a failed allocation, leaves a queue that refuses everything.
    explicit AKMessageQueue(int capacity);
    virtual ~AKMessageQueue();

    AKMessageQueue(const AKMessageQueue&) = delete;
    AKMessageQueue& operator=(const AKMessageQueue&) = delete;

    // 1 when stored; 0 when the item carries the empty marker or the next slot is occupied
    // (queue full). Never waits, never allocates.
    int Enqueue(AKMessageQueueItem item);

    // 1 and the oldest item when one is ready; 0 otherwise. Never waits, never allocates.
    int Dequeue(AKMessageQueueItem& item);

    int GetCapacity() const { return m_capacity; }

private:
    struct Slot
    {
        std::atomic<int32_t> field[4];
    };

    Slot* m_ring = nullptr;
    int m_capacity = 0;
    int m_readIndex = 0;   // consumer only
    int m_writeIndex = 0;  // producer only
};
