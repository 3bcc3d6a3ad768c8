#pragma once

#include "ParamRegistry.h"

#include <array>
#include <atomic>

// Parameter changes that arrived while another thread was rewriting the whole program record
// (a chunk restore, a preset load, a morph): the latest value of each id, kept without a lock
// or an allocation until whoever holds the record next applies them, in id order. A change that
// met the rewrite thus lands after it, as it came after it, and the thread that made it (the
// host's audio thread among them) never waits for the rewrite.
//
// Threads: keep from any thread; apply only by the thread that holds the record guard.
class DeferredParameters
{
public:
    static constexpr int kIds = kParamLastRecordId + 1;

    // Whether id can be kept: the ids that have a place in the record.
    static bool keeps(int id) { return id >= 0 && id < kIds; }

    void keep(int id, float value)
    {
        if (!keeps(id))
            return;
        m_value[id].store(value, std::memory_order_relaxed);
        m_kept[id].store(true, std::memory_order_release);
        m_any.store(true, std::memory_order_release);
    }

    bool pending() const { return m_any.load(std::memory_order_acquire); }

    // Hands each kept change to apply(id, value) once, in id order. A change kept again while
    // this runs is handed over now or by the next call, never lost.
    template <typename F>
    void apply(F&& applyOne)
    {
        if (!m_any.exchange(false, std::memory_order_acq_rel))
            return;
        for (int id = 0; id < kIds; ++id)
            if (m_kept[id].exchange(false, std::memory_order_acq_rel))
                applyOne(id, m_value[id].load(std::memory_order_relaxed));
    }

private:
    std::array<std::atomic<float>, kIds> m_value{};
    std::array<std::atomic<bool>, kIds> m_kept{};
    std::atomic<bool> m_any{false};
};
