// The hosted plug-in's MIDI queue: which events a render sends, at which offsets, what stays for
// later, what a full queue drops, and senders on other threads than the render (the thread test
// also runs under ThreadSanitizer).
#include "VstMidiQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Sent
{
    int delta;
    int note;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sendDue(VstMidiQueue& q, int frames)
{
    std::vector<Sent> sent;
    q.sendDue(frames, [&](VstMidiEvent& e) { sent.push_back({e.deltaFrames, e.midiData[1]}); });
    return sent;
}

std::vector<Sent> pending(const VstMidiQueue& q)
{
    std::vector<Sent> out;
    for (std::uint32_t i = 0; i < q.pending(); ++i)
        out.push_back({q.pendingAt(i).deltaFrames, q.pendingAt(i).midiData[1]});
    return out;
}
} // namespace

TEST(VstMidiQueue, SendsWhatIsDueInOrderAndKeepsTheRestForLaterRenders)
{
    struct Case
    {
        const char* name;
        std::vector<int> startFrames;     // the note number is the event's index
        std::vector<Sent> sentFirst;      // in a render of 512 frames
        std::vector<Sent> pendingAfter;
        std::vector<Sent> sentSecond;     // in the next render of 512
    };
    const Case cases[] = {
        {"due in the first render", {100}, {{100, 0}}, {}, {}},
        {"past the first render", {600}, {}, {{88, 0}}, {{88, 0}}},
        {"two due, one later", {10, 20, 700}, {{10, 0}, {20, 1}}, {{188, 2}}, {{188, 2}}},
        {"the last frame of the render is due", {511, 512}, {{511, 0}}, {{0, 1}}, {{0, 1}}},
        // An event behind a later one waits for it; its time has passed by then: frame 0.
        {"out of order", {700, 30}, {}, {{188, 0}, {0, 1}}, {{188, 0}, {0, 1}}},
        {"far ahead", {2000, 2100}, {}, {{1488, 0}, {1588, 1}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VstMidiQueue q;
        for (std::size_t i = 0; i < c.startFrames.size(); ++i)
            ASSERT_TRUE(q.push(0x90, static_cast<std::uint8_t>(i), 100, c.startFrames[i]));
        EXPECT_EQ(sendDue(q, 512), c.sentFirst);
        EXPECT_EQ(pending(q), c.pendingAfter);
        EXPECT_EQ(sendDue(q, 512), c.sentSecond);
    }
}

TEST(VstMidiQueue, AFullQueueDropsTheNewestAndCountsThem)
{
    VstMidiQueue q;
    for (int i = 0; i < 300; ++i)
        q.push(0x90, static_cast<std::uint8_t>(i & 0x7F), 1, i);
    EXPECT_EQ(q.pending(), VstMidiQueue::kCapacity);
    EXPECT_EQ(q.droppedCount(), 300u - VstMidiQueue::kCapacity);
    // The oldest events survive, none is overwritten.
    const std::vector<Sent> sent = sendDue(q, 100000);
    ASSERT_EQ(sent.size(), VstMidiQueue::kCapacity);
    for (std::uint32_t i = 0; i < VstMidiQueue::kCapacity; ++i)
        EXPECT_EQ(sent[i].delta, static_cast<int>(i));
    // Emptied, it takes events again.
    EXPECT_TRUE(q.push(0x80, 1, 0, -5));
    EXPECT_EQ(sendDue(q, 1), (std::vector<Sent>{{0, 1}})) << "a negative start frame is frame 0";
    q.push(0x90, 2, 1, 5000);
    q.clear();
    EXPECT_EQ(q.pending(), 0u);
}

TEST(VstMidiQueueThread, MidiFromOtherThreadsAgainstTheRender)
{
    // Two senders and the render run at once: every event arrives exactly once, in each sender's
    // order, or is counted as dropped.
    VstMidiQueue q;
    constexpr int kPerSender = 16000;   // within the 14 bits the two data bytes carry
    std::atomic<bool> sendersDone{false};
    std::vector<int> received[2];
    std::thread render([&] {
        for (;;)
        {
            const bool last = sendersDone.load();
            q.sendDue(64, [&](VstMidiEvent& e) {
                const int sender = e.midiData[0] & 0x0F;
                received[sender].push_back((e.midiData[1] << 7) | e.midiData[2]);
            });
            if (last && q.pending() == 0)
                break;
        }
    });
    std::vector<std::thread> senders;
    for (int s = 0; s < 2; ++s)
        senders.emplace_back([&q, s] {
            for (int i = 0; i < kPerSender; ++i)
                q.push(static_cast<std::uint8_t>(0x90 | s), static_cast<std::uint8_t>((i >> 7) & 0x7F),
                       static_cast<std::uint8_t>(i & 0x7F), 0);
        });
    for (auto& t : senders)
        t.join();
    sendersDone = true;
    render.join();

    std::size_t total = 0;
    for (const auto& r : received)
    {
        total += r.size();
        for (std::size_t i = 1; i < r.size(); ++i)
            ASSERT_LT(r[i - 1], r[i]) << "a sender's events stay in order";
    }
    EXPECT_EQ(total + q.droppedCount(), 2u * kPerSender);
}
