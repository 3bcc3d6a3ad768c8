/*
 * Drives a bounded message ring through filling, draining and refused input, first on one thread
 * and then with a producer and a consumer running together. Items are built from an integer by
 * itemFor and checked against that same integer, so one number tells which item came out and
 * whether its fields belong together. A return of 1 means the call took effect, and 0 means it was
 * refused.
 */
#include "AKMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t kEmpty = AKMessageQueueItem::kEmpty;

// For n = 7 the fields are 1, 3, 7 and 0x5a5a5d.
AKMessageQueueItem itemFor(int32_t n)
{
    // Every field depends on n, so a torn or stale slot shows up as a mismatch.
    return {n % 2, n % 4, n, n ^ 0x5a5a5a};
}

// Non-fatal expectations let all four fields report, which shows whether the whole item is wrong
// or one field alone.
void expectItem(const AKMessageQueueItem& item, int32_t n)
{
    EXPECT_EQ(item.type, n % 2);
    EXPECT_EQ(item.recorder, n % 4);
    EXPECT_EQ(item.argument, n);
    EXPECT_EQ(item.reserved, n ^ 0x5a5a5a);
}

TEST(AKMessageQueue, NewQueueIsEmpty)
{
    AKMessageQueue q(200);
    AKMessageQueueItem item{1, 2, 3, 4};
    EXPECT_EQ(q.Dequeue(item), 0);
    EXPECT_EQ(item.argument, 3) << "a refused dequeue leaves the item alone";
}

TEST(AKMessageQueue, FullQueueRefusesUntilTheOldestIsTaken)
{
    AKMessageQueue q(200);
    for (int32_t n = 0; n < 200; ++n)
        ASSERT_EQ(q.Enqueue(itemFor(n)), 1) << n;
    EXPECT_EQ(q.Enqueue(itemFor(200)), 0) << "the 201st is refused, nothing overwritten";

    AKMessageQueueItem item;
    ASSERT_EQ(q.Dequeue(item), 1);
    expectItem(item, 0);
    // The write index has wrapped onto the slot just freed.
    ASSERT_EQ(q.Enqueue(itemFor(1000)), 1);
    // Item 1000 took the single slot freed by item 0, so the ring is full again.
    EXPECT_EQ(q.Enqueue(itemFor(1001)), 0);

    for (int32_t n = 1; n < 200; ++n)
    {
        ASSERT_EQ(q.Dequeue(item), 1) << n;
        expectItem(item, n);
    }
    ASSERT_EQ(q.Dequeue(item), 1);
    expectItem(item, 1000);
    EXPECT_EQ(q.Dequeue(item), 0);
}

TEST(AKMessageQueue, ItemsCarryingTheEmptyMarkerAreRefused)
{
    const AKMessageQueueItem marked[] = {
        {kEmpty, 1, 2, 0}, {0, kEmpty, 2, 0}, {0, 1, kEmpty, 0}, {0, 1, 2, kEmpty}, {},
    };
    // Four slots with one item inside leave room, so a refusal below cannot be blamed on a full
    // ring.
    AKMessageQueue q(4);
    ASSERT_EQ(q.Enqueue(itemFor(7)), 1);
    for (const auto& m : marked)
        EXPECT_EQ(q.Enqueue(m), 0);
    AKMessageQueueItem item;
    ASSERT_EQ(q.Dequeue(item), 1);
    expectItem(item, 7);
    EXPECT_EQ(q.Dequeue(item), 0) << "no refused item got in";
}

TEST(AKMessageQueue, UnusableCapacityRefusesEverything)
{
    for (int capacity : {0, -5})
    {
        SCOPED_TRACE(capacity);
        AKMessageQueue q(capacity);
        AKMessageQueueItem item;
        EXPECT_EQ(q.Enqueue(itemFor(1)), 0);
        EXPECT_EQ(q.Dequeue(item), 0);
    }
    // A one-slot ring goes from empty to full in a single call, and the two states must still be
    // told apart.
    AKMessageQueue one(1);
    AKMessageQueueItem item;
    EXPECT_EQ(one.Enqueue(itemFor(1)), 1);
    EXPECT_EQ(one.Enqueue(itemFor(2)), 0);
    EXPECT_EQ(one.Dequeue(item), 1);
    expectItem(item, 1);
    EXPECT_EQ(one.Enqueue(itemFor(2)), 1);
}

// One producer and one consumer hammering a small ring: every accepted item arrives once,
// intact and in order; a refusal only ever means the ring was full, so resending loses nothing.
TEST(AKMessageQueue, TwoThreadsKeepOrderAndLoseNothing)
{
    constexpr int32_t kItems = 200000;
    struct Case { int capacity; };
    for (const Case c : {Case{2}, Case{7}, Case{200}})
    {
        SCOPED_TRACE(c.capacity);
        AKMessageQueue q(c.capacity);
        std::atomic<bool> failed{false};

        std::thread producer([&] {
            for (int32_t n = 0; n < kItems; ++n)
                while (q.Enqueue(itemFor(n)) == 0)
                    std::this_thread::yield();
        });

        // Serves both as the count of items taken and as the n the next one must carry, so a lost,
        // repeated or swapped item shows up as a mismatch.
        int32_t expected = 0;
        AKMessageQueueItem item;
        while (expected < kItems && !failed)
        {
            if (q.Dequeue(item) == 0)
            {
                std::this_thread::yield();
                continue;
            }
            const AKMessageQueueItem want = itemFor(expected);
            if (item.type != want.type || item.recorder != want.recorder
                || item.argument != want.argument || item.reserved != want.reserved)
            {
                failed = true;
                ADD_FAILURE() << "item " << expected << " arrived as " << item.argument;
            }
            ++expected;
        }
        // Joining first keeps the producer from touching q after its destruction and lets the
        // emptiness check below see a finished stream.
        producer.join();
        EXPECT_EQ(expected, kItems);
        EXPECT_EQ(q.Dequeue(item), 0) << "nothing extra left behind";
    }
}
} // namespace
