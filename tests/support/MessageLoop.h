#pragma once

// Runs the GUI library's message loop on the calling thread (which must be its message thread)
// until a condition holds, for tests that wait on something posted or timed: broadcasts, clicks
// delivered asynchronously, timers; or until everything posted so far has run. Users link the
// library's GUI modules.
//
// The limit only ends a hung test. It is far above what any wait needs, because a loaded machine
// under the sanitizers can take seconds for what takes milliseconds alone: a test that fails
// only because the limit passed would fail by timing, not by fault.

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>

namespace kleo::test
{
inline constexpr std::chrono::seconds kMessageLoopLimit{120};

template <class Done>
bool pumpMessagesUntil(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + kMessageLoopLimit;
    while (!done() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
}

// Runs every message posted before the call (and whatever those post ahead of it): the queue is
// first in, first out, so a message posted now runs after them. Timers are not waited for.
inline bool runPostedMessages()
{
    auto ran = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([ran] { *ran = true; });
    return pumpMessagesUntil([&] { return *ran; });
}
}  // namespace kleo::test
