#pragma once

#include "ThreadContract.h"
#include "VstAbi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

// The edit calls to the host (begin edit, automate, end edit) that a plug-in holds for the host's
// audio thread, for a host that must get them there (see AudioEffect::editCallsOnAudioThread).
//
// Threads. Any thread but the audio thread adds calls (push, flush); the adders take turns under a
// lock of their own. The audio thread alone takes them out (drain), with no lock and no
// allocation: a fixed ring of kSlots calls, one write and one read index. Calls come out in the
// order they went in, with the values they went in with.
//
// When the ring is full (the host runs no audio for a while: stopped engine, plug-in switched
// off) the adders keep what follows in a backlog of their own, in order, and move it into the ring
// as room comes, at every push and flush. In the backlog an automate call that follows one of the
// same parameter replaces it, so a drag held while no audio runs keeps its gesture and its last
// value without growing for ever.
class HostEditQueue
{
public:
    struct Call
    {
        VstInt32 opcode = 0;  // audioMasterBeginEdit, audioMasterAutomate or audioMasterEndEdit
        VstInt32 index = 0;
        float value = 0.0f;   // automate only
    };
    static constexpr std::uint32_t kSlots = 512;

    HostEditQueue() = default;
    HostEditQueue(const HostEditQueue&) = delete;
    HostEditQueue& operator=(const HostEditQueue&) = delete;

    // Any thread but the audio thread.
    void push(const Call& call);
    // Moves what the backlog holds into the ring as far as there is room. Any thread but the
    // audio thread.
    void flush();

    // The audio thread: hands every call the ring holds to `deliver`, oldest first.
    template <typename Deliver>
    void drain(Deliver&& deliver)
    {
        KLEO_EXPECT_RENDER("HostEditQueue::drain");
        std::uint32_t read = readIndex.load(std::memory_order_relaxed);
        const std::uint32_t write = writeIndex.load(std::memory_order_acquire);
        while (read != write)
        {
            const Call call = ring[read % kSlots];
            ++read;
            // Room for the adders before the host runs with the call.
            readIndex.store(read, std::memory_order_release);
            deliver(call);
        }
    }

    // Whether nothing waits, in the ring or the backlog. Any thread but the audio thread.
    bool empty();

private:
    // Under the adders' lock.
    bool tryWrite(const Call& call);
    void moveBacklog();

    std::array<Call, kSlots> ring{};
    std::atomic<std::uint32_t> writeIndex{0};
    std::atomic<std::uint32_t> readIndex{0};
    std::mutex adders;
    std::deque<Call> backlog;
};
