#pragma once

#include <atomic>
#include <cstdint>

// Fixed-size single-producer, single-consumer ring. One slot always stays free to tell a full
// ring from an empty one, so it holds at most N items. The producer writes a slot before the
// write index that publishes it (release); the consumer reads a slot before the read index that
// frees it (release); each side reads the other's index with acquire. Neither side blocks or
// allocates, so the producer may be the audio thread.
template <typename T, unsigned N>
class CircularFifo
{
public:
    static constexpr uint32_t kSlots = N + 1;

    CircularFifo() = default;
    virtual ~CircularFifo() = default;

    // Copies both indices and every slot. Only while neither side is working on the source.
    CircularFifo(const CircularFifo& other) { copyFrom(other); }
    CircularFifo& operator=(const CircularFifo& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    // Producer side. False (and nothing written) when the ring is full.
    bool push(const T& item)
    {
        const uint32_t write = mWrite.load(std::memory_order_relaxed);
        const uint32_t next = (write + 1) % kSlots;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side. False when the ring is empty.
    bool pop(T& item)
    {
        const uint32_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        item = mSlots[read];
        mRead.store((read + 1) % kSlots, std::memory_order_release);
        return true;
    }

    bool isEmpty() const
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }

    bool isFull() const
    {
        return (mWrite.load(std::memory_order_acquire) + 1) % kSlots == mRead.load(std::memory_order_acquire);
    }

    unsigned size() const
    {
        const uint32_t w = mWrite.load(std::memory_order_acquire);
        const uint32_t r = mRead.load(std::memory_order_acquire);
        return (w + kSlots - r) % kSlots;
    }

private:
    void copyFrom(const CircularFifo& other)
    {
        for (uint32_t i = 0; i < kSlots; ++i)
            mSlots[i] = other.mSlots[i];
        mRead.store(other.mRead.load(std::memory_order_acquire) % kSlots, std::memory_order_release);
        mWrite.store(other.mWrite.load(std::memory_order_acquire) % kSlots, std::memory_order_release);
    }

    std::atomic<uint32_t> mWrite{0};
    T mSlots[kSlots]{};
    std::atomic<uint32_t> mRead{0};
};
