/*
 * Checks a controller map and the ring buffer type tested with it. Control input takes two steps:
 * processControl() sets the target of each mapping on that controller, and repeated
 * processMapping() calls glide towards it and report parameter and value to a handler, here a spy
 * that records them. New assignments are queued by requestForAssignment() and take effect only in
 * handleAssignmentRequest(). Both audio-side calls give up at once when another thread holds the
 * global lock, which the tests provoke with a second thread.
 */
#include "CircularFifo.h"
#include "ControlMap.h"
#include "ControlMapTestSupport.h"
#include "ControlSmoothing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using T = ControlMapInterface;
using kleo::test::HandlerSpy;

// Runs `work` on a second thread while this thread holds `lock`: the recursive locks would let
// this thread straight back in.
template <typename Work>
void runWhileHeldElsewhere(juce::CriticalSection& lock, Work work)
{
    const juce::ScopedLock held(lock);
    std::thread t(work);
    // The join happens while the lock is still held, so work must only try the lock. If it waited
    // for it, both threads would hang.
    t.join();
}

// One call to processMapping() is one smoothing step, so the number of steps stands in for time.
void runSteps(ControlMap& map, HandlerSpy& spy, int steps)
{
    for (int i = 0; i < steps; ++i)
        map.processMapping(&spy);
}

TEST(ControlMap, AssignmentRingHoldsSixteenRequestsAndDropsTheSeventeenth)
{
    ControlMap map(0, "ring");
    // Requests 0 to 15 use cc 20 to 35. The seventeenth, cc 36 for parameter 16, is dropped, and
    // the oldest request is not overwritten to make room.
    for (int i = 0; i < 17; ++i)
        map.requestForAssignment(T::kCC, 20 + i, i, 0.5f);
    EXPECT_EQ(map.getPendingRequestCount(), 16u);

    map.handleAssignmentRequest();
    EXPECT_EQ(map.getPendingRequestCount(), 0u);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.getControlType(i), T::kCC);
        EXPECT_EQ(map.getControlId(i), 20 + i);
    }
    EXPECT_EQ(map.getControlType(16), T::kNone);
    EXPECT_EQ(map.getControlId(16), -1);

    // Room again after the drain.
    map.requestForAssignment(T::kCC, 99, 16, 0.5f);
    map.handleAssignmentRequest();
    EXPECT_EQ(map.getControlId(16), 99);
}

// Parameter 5 is requested twice. The later request wins and removes cc 1, so three requests leave
// two entries.
TEST(ControlMap, AssignmentsApplyInQueueOrderAndTheNewMappingGlidesFromZero)
{
    ControlMap map(0, "order");
    map.requestForAssignment(T::kCC, 1, 5, 0.2f);
    map.requestForAssignment(T::kNRPN, 300, 5, 0.9f);
    map.requestForAssignment(T::kCC, 2, 6, 0.8f);
    map.handleAssignmentRequest();

    EXPECT_EQ(map.getControlType(5), T::kNRPN);
    EXPECT_EQ(map.getControlId(5), 300);
    EXPECT_EQ(map.getContent().getEntryCount(), 2u);

    const ControlMapEntry* e = map.getContent().findEntry(T::kNRPN, 300, 5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTargetValue(), 0.9f) << "the teaching position is the target";
    EXPECT_EQ(e->getSmoothedValue(), 0.0f);

    HandlerSpy spy;
    map.processMapping(&spy);
    const auto v = spy.valuesOf(5);
    ASSERT_EQ(v.size(), 1u);
    // One step from 0 towards 0.9 covers the fast coefficient's share of the distance, so the
    // first value reported is 0.9 times that coefficient. Parameter 5 is filtered out because
    // parameter 6 glides too.
    EXPECT_FLOAT_EQ(v[0], 0.9f * ControlSmoothing::sSmoothingCoeffFast);
}

TEST(ControlMap, RemappingKeepsOneControlPerParameter)
{
    struct Mapping
    {
        T::Type type;
        int id;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the edits capture nothing and work only on the
        // map passed in.
        void (*edit)(ControlMap&);
        Mapping param1;
        Mapping param2;
        std::size_t entries;
    };
    // Start: parameter 1 on cc 7, parameter 2 on nrpn 200.
    const Case cases[] = {
        {"reassign moves the parameter", [](ControlMap& m) { m.addEntry(T::kCC, 8, 1); }, {T::kCC, 8}, {T::kNRPN, 200}, 2},
        {"two parameters on one controller", [](ControlMap& m) { m.addEntry(T::kCC, 7, 2); }, {T::kCC, 7}, {T::kCC, 7}, 2},
        {"remove one parameter", [](ControlMap& m) { m.removeParameter(1); }, {T::kNone, -1}, {T::kNRPN, 200}, 1},
        {"remove a key's entries", [](ControlMap& m) {
             m.addEntry(T::kCC, 7, 2);
             // Parameter -1 stands for every entry of the key. Parameter 2 had just moved from
             // nrpn 200 to cc 7, so both mappings go and none is left.
             m.removeEntry(T::kCC, 7, -1);
         }, {T::kNone, -1}, {T::kNone, -1}, 0},
        {"remove one entry of a key", [](ControlMap& m) {
             m.addEntry(T::kCC, 7, 2);
             // Same start as above, but naming parameter 1 removes that entry alone, and parameter
             // 2 stays on cc 7.
             m.removeEntry(T::kCC, 7, 1);
         }, {T::kNone, -1}, {T::kCC, 7}, 1},
        {"remove an entry that does not exist", [](ControlMap& m) { m.removeEntry(T::kCC, 7, 2); }, {T::kCC, 7}, {T::kNRPN, 200}, 2},
        {"clear", [](ControlMap& m) { m.clear(); }, {T::kNone, -1}, {T::kNone, -1}, 0},
        {"clear then assign again", [](ControlMap& m) {
             m.clear();
             m.addEntry(T::kNRPN, 200, 1);
         }, {T::kNRPN, 200}, {T::kNone, -1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlMap map(0, "remap");
        map.addEntry(T::kCC, 7, 1);
        map.addEntry(T::kNRPN, 200, 2);
        c.edit(map);
        EXPECT_EQ(map.getControlType(1), c.param1.type);
        EXPECT_EQ(map.getControlId(1), c.param1.id);
        EXPECT_EQ(map.getControlType(2), c.param2.type);
        EXPECT_EQ(map.getControlId(2), c.param2.id);
        EXPECT_EQ(map.getContent().getEntryCount(), c.entries);
        // Doubles as a check for unmapped parameters: asked with kNone and -1, hasEntry() must
        // answer false.
        EXPECT_EQ(map.hasEntry(c.param1.type, c.param1.id, 1), c.param1.type != T::kNone);
    }
}

TEST(ControlMap, ReassigningResetsTheRangeAndMissingMappingsAnswerZeroAndOne)
{
    ControlMap map(0, "range");
    map.addEntry(T::kCC, 7, 1);
    map.setMin(T::kCC, 7, 1, 0.25f);
    map.setMax(T::kCC, 7, 1, 0.75f);
    EXPECT_EQ(map.getMin(T::kCC, 7, 1), 0.25f);
    EXPECT_EQ(map.getMax(T::kCC, 7, 1), 0.75f);

    // Adding a mapping that already exists is not a no-op: it starts afresh with the range 0 to 1,
    // so a caller who wants to keep a range must set it again.
    map.addEntry(T::kCC, 7, 1);
    EXPECT_EQ(map.getMin(T::kCC, 7, 1), 0.0f);
    EXPECT_EQ(map.getMax(T::kCC, 7, 1), 1.0f);

    map.setMin(T::kCC, 9, 1, 0.5f); // no such mapping: ignored
    // The ignored setMin() created no entry, so the answers are the defaults 0 and 1. The last
    // check shows that it did not spill over to cc 7 either.
    EXPECT_EQ(map.getMin(T::kCC, 9, 1), 0.0f);
    EXPECT_EQ(map.getMax(T::kCC, 9, 1), 1.0f);
    EXPECT_EQ(map.getMin(T::kCC, 7, 1), 0.0f);
}

TEST(ControlMap, TwoParametersOnOneControllerFollowItEachWithItsRange)
{
    ControlMap map(0, "pair");
    map.addEntry(T::kCC, 7, 1);
    map.addEntry(T::kCC, 7, 2);
    map.setMin(T::kCC, 7, 2, 1.0f); // inverted
    map.setMax(T::kCC, 7, 2, 0.0f);

    // With its range inverted, parameter 2 gets 1 + 0 * (0 - 1) = 1 as its target and has to glide
    // there, while parameter 1 is already at its target of 0.
    map.processControl(T::kCC, 7, 0.0f);
    map.processControl(T::kCC, 8, 1.0f); // nobody listens to cc 8
    HandlerSpy spy;
    runSteps(map, spy, 3000);

    const auto p1 = spy.valuesOf(1);
    const auto p2 = spy.valuesOf(2);
    // 3000 steps gave a single call, so an entry goes quiet once it has reached its target.
    // Parameter 2 likewise ends on exactly 1 and not just close to it.
    ASSERT_EQ(p1.size(), 1u) << "already at its target 0: one landing step";
    EXPECT_EQ(p1.back(), 0.0f);
    ASSERT_GT(p2.size(), 100u);
    EXPECT_EQ(p2.back(), 1.0f);
    EXPECT_EQ(spy.calls.size(), p1.size() + p2.size());

    // Entries of one control report in the order they were added.
    spy.calls.clear();
    map.processControl(T::kCC, 7, 0.5f);
    map.processMapping(&spy);
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.calls[0].first, 1);
    EXPECT_EQ(spy.calls[1].first, 2);
}

TEST(ControlMap, ThreadTryLockBusyMakesAudioCallsSkipWithoutEffect)
{
    ControlMap map(0, "busy");
    map.addEntry(T::kCC, 7, 1);
    HandlerSpy spy;

    runWhileHeldElsewhere(gControlMapMutex, [&] {
        map.processControl(T::kCC, 7, 1.0f);
        map.processMapping(&spy);
    });
    EXPECT_TRUE(spy.calls.empty());
    // The control value was lost, not stored for later: the entry is still inactive after the lock
    // is released, and the sender has to send again.
    EXPECT_FALSE(map.getContent().findEntry(T::kCC, 7, 1)->isActive());

    // The same calls go through once the lock is free.
    std::thread([&] {
        map.processControl(T::kCC, 7, 1.0f);
        map.processMapping(&spy);
    }).join();
    EXPECT_EQ(spy.calls.size(), 1u);

    // A step skipped while busy is simply made later.
    runWhileHeldElsewhere(gControlMapMutex, [&] { map.processMapping(&spy); });
    EXPECT_EQ(spy.calls.size(), 1u);
    // Unlike a lost control value, a skipped step costs nothing but time, because the glide's
    // state stays in the entry.
    map.processMapping(&spy);
    EXPECT_EQ(spy.calls.size(), 2u);
}

TEST(ControlMap, CopyCarriesContentIdNameAndPendingRequests)
{
    ControlMap map(4, "source");
    map.addEntry(T::kCC, 7, 1);
    map.setMax(T::kCC, 7, 1, 0.5f);
    map.requestForAssignment(T::kCC, 9, 3, 0.1f);

    ControlMap copy(map);
    EXPECT_EQ(copy.getId(), 4);
    EXPECT_EQ(copy.getName(), "source");
    EXPECT_EQ(copy.compare(map), 0);
    EXPECT_EQ(copy.getPendingRequestCount(), 1u);
    // Draining the copy assigns parameter 3 there only. The queues are separate, so the source
    // still has its request pending.
    copy.handleAssignmentRequest();
    EXPECT_EQ(copy.getControlId(3), 9);
    EXPECT_EQ(map.getControlId(3), -1) << "the source keeps its own ring";

    ControlMap other(1, "other");
    // Assignment replaces the id as well as the content, so other stops being number 1.
    other = map;
    EXPECT_EQ(other.getId(), 4);
    EXPECT_EQ(other.compare(map), 0);
    other.setMax(T::kCC, 7, 1, 0.6f);
    // A difference in range alone answers -1, and an additional mapping answers 1. Here 0.6 is
    // larger than 0.5 and still gives -1, so the sign is not a numeric order of the ranges.
    EXPECT_EQ(other.compare(map), -1);
    other.addEntry(T::kCC, 8, 2);
    EXPECT_EQ(other.compare(map), 1);
}

TEST(ControlMap, GetParameterValuesNeverWritesPastTheCapacity)
{
    ControlMap map(0, "values");
    for (int p = 0; p < 5; ++p)
        map.addEntry(T::kCC, 7, p);
    map.setMin(T::kCC, 7, 4, 1.0f);
    map.setMax(T::kCC, 7, 4, 0.0f);

    ParamCommand out[8];
    // count goes both ways: capacity in, number of values written out. It has to be set again
    // before the next call, since this one leaves 5 in it.
    int count = 8;
    map.getParameterValues(ControlEvent{T::kCC, 7, 0.25f}, out, count);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(out[0].param, 0);
    EXPECT_FLOAT_EQ(out[0].value, 0.25f);
    EXPECT_EQ(out[4].param, 4);
    // Range 1 to 0 at position 0.25 gives 1 + 0.25 * (0 - 1) = 0.75.
    EXPECT_FLOAT_EQ(out[4].value, 0.75f);

    ParamCommand small[2];
    count = 2;
    map.getParameterValues(ControlEvent{T::kCC, 7, 0.25f}, small, count);
    EXPECT_EQ(count, 2);
}

TEST(CircularFifo, ThreadSingleProducerSingleConsumerKeepsEveryItemInOrder)
{
    CircularFifo<int, 16u> fifo;
    constexpr int kItems = 20000;
    std::atomic<bool> producerDone{false};

    std::thread producer([&] {
        // The counter moves on only after a successful push, so a full ring delays an item but
        // does not skip it.
        for (int i = 0; i < kItems;)
        {
            if (fifo.push(i))
                ++i;
            else
                std::this_thread::yield();
        }
        producerDone = true;
    });

    int expected = 0;
    int item = -1;
    // The loop ends by the number of items received and not by producerDone, because the producer
    // can finish while items are still waiting in the ring.
    while (expected < kItems)
    {
        if (fifo.pop(item))
        {
            // Demanding the exact next number catches lost, repeated and swapped items alike.
            ASSERT_EQ(item, expected);
            ++expected;
        }
        else
        {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(producerDone);
    EXPECT_TRUE(fifo.isEmpty());
}

TEST(CircularFifo, FullAtSixteen)
{
    CircularFifo<int, 16u> fifo;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(fifo.push(i));
    EXPECT_TRUE(fifo.isFull());
    // A push into a full ring is refused without touching the content: the next pop still gives 0,
    // the oldest item, and frees room for one more.
    EXPECT_FALSE(fifo.push(16));
    int v = -1;
    ASSERT_TRUE(fifo.pop(v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(fifo.push(16)) << "wraps around the 17 slots";
    EXPECT_EQ(fifo.size(), 16u);
}
} // namespace
