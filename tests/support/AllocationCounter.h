#pragma once

// Counts the allocations made by the thread that armed the count, for tests that hold a path
// (the audio thread's) to allocating nothing. The replacement operators below are definitions:
// include this header in one source file of a test executable only.
//
//   t_countAllocations = true;  ...  t_countAllocations = false;  g_allocations.load()

#include <atomic>
#include <cstdlib>
#include <new>

namespace kleo::test
{
inline std::atomic<long> g_allocations{0};
inline thread_local bool t_countAllocations = false;

namespace allocation_detail
{
inline void* counted(std::size_t n) noexcept
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}

inline void* countedOrThrow(std::size_t n)
{
    if (void* p = counted(n))
        return p;
    throw std::bad_alloc();
}
} // namespace allocation_detail
} // namespace kleo::test

// Every plain form, so that whatever one of them allocates another frees consistently.
void* operator new(std::size_t n) { return kleo::test::allocation_detail::countedOrThrow(n); }
void* operator new[](std::size_t n) { return kleo::test::allocation_detail::countedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return kleo::test::allocation_detail::counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return kleo::test::allocation_detail::counted(n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
