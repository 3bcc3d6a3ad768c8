#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Bounded lock-free multi-producer single-consumer queue of fixed-size items.
//
// Producers are any threads that give the engine a command while another thread renders;
// the single consumer is whichever thread currently holds the engine (the render thread at
// the start of a block, or a thread holding the engine exclusively). Each cell carries a
// sequence number: a producer claims a cell by advancing the tail with a compare-exchange,
// fills it and publishes it by storing the next sequence with release ordering.
template <typename T>
class KleoCommandQueue
{
public:
    explicit KleoCommandQueue(std::size_t capacityPowerOfTwo)
        : m_mask(capacityPowerOfTwo - 1), m_cells(new Cell[capacityPowerOfTwo])
    {
        for (std::size_t i = 0; i < capacityPowerOfTwo; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    std::size_t capacity() const { return m_mask + 1; }

    // Returns false when the queue is full, or when fewer than `reserve` cells would stay free
    // after this one; the item is then not taken.
    bool push(const T& item, std::size_t reserve = 0)
    {
        std::size_t pos = m_tail.load(std::memory_order_relaxed);
        for (;;)
        {
            if (reserve > 0)
            {
                const std::size_t ahead = pos + reserve;
                const std::size_t seq = m_cells[ahead & m_mask].sequence.load(std::memory_order_acquire);
                if (static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(ahead) < 0)
                    return false;
            }
            Cell& cell = m_cells[pos & m_mask];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0)
            {
                if (m_tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
                return false;
            else
                pos = m_tail.load(std::memory_order_relaxed);
        }
    }

    // Single consumer only.
    bool pop(T& item)
    {
        Cell& cell = m_cells[m_head & m_mask];
        const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(m_head + 1) < 0)
            return false;
        item = cell.item;
        cell.sequence.store(m_head + m_mask + 1, std::memory_order_release);
        ++m_head;
        return true;
    }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };

    const std::size_t m_mask;
    std::unique_ptr<Cell[]> m_cells;
    alignas(64) std::atomic<std::size_t> m_tail{0};
    alignas(64) std::size_t m_head = 0;
};
