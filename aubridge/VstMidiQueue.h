#pragma once

// The hosted plug-in's MIDI queue: events an Audio Unit receives wait here, each with its start
// frame in the coming render, until the render hands the due ones to the plug-in, one event per
// dispatcher call.
//
// Hosts may send MIDI from another thread than the render thread, and more than one thread may
// send at once, so the queue is lock-free: any number of senders reserve a slot with one
// compare-and-swap and publish it through the slot's sequence number; the render thread alone
// reads and releases slots. Nothing here allocates after construction.
//
// It holds at most kCapacity events. An event that finds it full is dropped (the newest is lost,
// never the queued ones) and counted. Events are due in the order they were queued; an event
// queued behind a later one is held back by it, and when its start frame has passed meanwhile it
// is sent at frame 0 rather than at a negative offset.

#include "VstAbi.h"

#include <atomic>
#include <cstdint>

class VstMidiQueue
{
public:
    static constexpr std::uint32_t kSlots = 256;
    static constexpr std::uint32_t kCapacity = kSlots - 1;

    VstMidiQueue()
    {
        for (Slot& s : slots)
        {
            s.event = VstMidiEvent{};
            s.event.type = kVstMidiType;
            s.event.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
            s.sequence.store(0, std::memory_order_relaxed);
        }
    }

    VstMidiQueue(const VstMidiQueue&) = delete;
    VstMidiQueue& operator=(const VstMidiQueue&) = delete;

    // Any thread. False when the queue is full: the event is dropped and counted.
    bool push(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, VstInt32 startFrame)
    {
        std::uint32_t h = head.load(std::memory_order_relaxed);
        for (;;)
        {
            const std::uint32_t t = tail.load(std::memory_order_acquire);
            if (h - t >= kCapacity)
            {
                dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            if (head.compare_exchange_weak(h, h + 1, std::memory_order_relaxed, std::memory_order_relaxed))
                break;
        }
        Slot& s = slots[h % kSlots];
        VstMidiEvent& e = s.event;
        e.type = kVstMidiType;
        e.byteSize = 24;    // the interface's convention: the record's size less its first two fields
        e.deltaFrames = startFrame < 0 ? 0 : startFrame;
        e.flags = 0;
        e.noteLength = 0;
        e.noteOffset = 0;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        e.midiData[3] = 0;
        e.detune = 0;
        e.noteOffVelocity = 0;
        e.reserved1 = 0;
        e.reserved2 = 0;
        s.sequence.store(h + 1, std::memory_order_release);
        return true;
    }

    // Render thread only. Visits the events queued when it is called, oldest first: while every
    // visited event was due, an event whose start frame lies within `frames` is handed to
    // send(VstMidiEvent&) and leaves the queue. The first one that is not due ends the sending; it
    // and the rest stay, their start frames moved `frames` earlier (never below 0).
    template <typename Send>
    void sendDue(VstInt32 frames, Send&& send)
    {
        const std::uint32_t start = tail.load(std::memory_order_relaxed);
        const std::uint32_t count = publishedFrom(start);
        std::uint32_t t = start;
        bool sending = true;
        for (std::uint32_t k = 0; k < count; ++k)
        {
            VstMidiEvent& e = slots[(start + k) % kSlots].event;
            if (sending && e.deltaFrames < frames)
            {
                send(e);
                tail.store(++t, std::memory_order_release);
                continue;
            }
            sending = false;
            e.deltaFrames = e.deltaFrames - frames < 0 ? 0 : e.deltaFrames - frames;
        }
    }

    // Render thread only: drops every published event.
    void clear()
    {
        const std::uint32_t start = tail.load(std::memory_order_relaxed);
        tail.store(start + publishedFrom(start), std::memory_order_release);
    }

    // Render thread only: the pending events in order, for inspection.
    std::uint32_t pending() const { return publishedFrom(tail.load(std::memory_order_relaxed)); }
    const VstMidiEvent& pendingAt(std::uint32_t i) const
    {
        return slots[(tail.load(std::memory_order_relaxed) + i) % kSlots].event;
    }

    std::uint64_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<std::uint32_t> sequence;   // position + 1 once the slot of that position is written
        VstMidiEvent event;
    };

    std::uint32_t publishedFrom(std::uint32_t start) const
    {
        std::uint32_t n = 0;
        while (n < kCapacity && slots[(start + n) % kSlots].sequence.load(std::memory_order_acquire) == start + n + 1)
            ++n;
        return n;
    }

    Slot slots[kSlots];
    alignas(64) std::atomic<std::uint32_t> head{0};   // next position a sender reserves
    alignas(64) std::atomic<std::uint32_t> tail{0};   // next position the render reads
    std::atomic<std::uint64_t> dropped{0};
};
