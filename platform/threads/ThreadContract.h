#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Thread contracts. Where a class comment says which thread may call an entry point ("the audio
// thread", "any thread but the audio thread", "the editor's thread"), the entry point starts with
// the matching check, so a call from the wrong thread fails at once instead of being quietly
// clamped, dropped or raced. The checks run in debug and sanitizer builds; with NDEBUG (Release)
// they compile to nothing. Define KLEO_THREAD_CHECKS to 0 or 1 to choose otherwise.
//
// The render thread is whichever thread is inside a RenderRole: a plug-in's audio callbacks
// (process, processReplacing, processDoubleReplacing, processEvents as the host calls them
// through the plug-in's entry) hold one for the call. The GUI thread is the GUI library's
// message thread; its check (KLEO_EXPECT_GUI) lives with the GUI layer, platform/vstgui.
//
// A broken contract goes to the hook a test installed, which records it; without one the process
// prints what was called on which thread and aborts.
//
// Header only, so every layer down to the engine can use it without a link of its own. A plug-in
// shared object holds its own copy of the marks, as it holds its own audio callbacks.

// The sanitizer builds count as debug builds here whatever NDEBUG the GUI library's settings
// bring in (the ThreadSanitizer build has no build type, which gives NDEBUG to its targets).
#ifndef KLEO_THREAD_CHECKS
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KLEO_THREAD_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KLEO_THREAD_CHECKS 1
#else
#define KLEO_THREAD_CHECKS 0
#endif
#else
#define KLEO_THREAD_CHECKS 0
#endif
#endif

namespace kleo::threads
{
// What a broken contract calls: `contract` says which threads may call, `where` the entry point.
using ViolationHook = void (*)(const char* contract, const char* where);

namespace detail
{
inline thread_local int t_renderDepth = 0;
inline std::atomic<ViolationHook> g_violationHook{nullptr};
} // namespace detail

// Marks the calling thread as the render thread for the scope's lifetime; scopes nest. This mark
// is live in every build: the plug-in base also reads it to decide where a host call goes.
class RenderRole
{
public:
    RenderRole() noexcept { ++detail::t_renderDepth; }
    ~RenderRole() { --detail::t_renderDepth; }
    RenderRole(const RenderRole&) = delete;
    RenderRole& operator=(const RenderRole&) = delete;
};

inline bool onRenderThread() noexcept
{
    return detail::t_renderDepth > 0;
}

// Installs the hook (null: print and abort) and answers the one it replaces.
inline ViolationHook setViolationHook(ViolationHook hook) noexcept
{
    return detail::g_violationHook.exchange(hook);
}

[[gnu::cold, gnu::noinline]] inline void violated(const char* contract, const char* where)
{
    if (ViolationHook hook = detail::g_violationHook.load())
    {
        hook(contract, where);
        return;
    }
    std::fprintf(stderr, "Thread contract broken: %s is for %s\n", where, contract);
    std::abort();
}

inline constexpr const char* kRenderOnly = "the render thread only";
inline constexpr const char* kNotRender = "any thread but the render thread";
inline constexpr const char* kGuiOnly = "the GUI library's message thread only";
} // namespace kleo::threads

#if KLEO_THREAD_CHECKS
#define KLEO_EXPECT_RENDER(where)                                                                        \
    (::kleo::threads::onRenderThread() ? (void) 0                                                        \
                                       : ::kleo::threads::violated(::kleo::threads::kRenderOnly, where))
#define KLEO_EXPECT_NOT_RENDER(where)                                                                    \
    (!::kleo::threads::onRenderThread() ? (void) 0                                                       \
                                        : ::kleo::threads::violated(::kleo::threads::kNotRender, where))
#else
#define KLEO_EXPECT_RENDER(where) ((void) 0)
#define KLEO_EXPECT_NOT_RENDER(where) ((void) 0)
#endif
