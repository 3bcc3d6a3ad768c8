#pragma once

#include <atomic>

// The motion-recorder curves (384 points inside the program record) and the recorders' display
// trails are shared between the render thread and the editor's thread without a lock: every
// value is read and written whole, through std::atomic_ref, never as a plain float. Relaxed
// order is enough: each value stands alone, nothing is published through it.
namespace CurvePoints
{
inline float Load(const float* values, int i)
{
    return std::atomic_ref<float>(const_cast<float&>(values[i])).load(std::memory_order_relaxed);
}

inline void Store(float* values, int i, float v)
{
    std::atomic_ref<float>(values[i]).store(v, std::memory_order_relaxed);
}

// Values [from, to) take v.
inline void Fill(float* values, int from, int to, float v)
{
    for (int i = from; i < to; ++i)
        Store(values, i, v);
}

// A trail entry holding this marks "no position": a trail ends at its first such entry.
constexpr float kNoPosition = -1.0f;
} // namespace CurvePoints
