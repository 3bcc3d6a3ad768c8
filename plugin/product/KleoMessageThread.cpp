#include "KleoMessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace
{
std::mutex startStopLock;
std::thread loopThread;
bool started = false;
std::atomic<bool> stopRequested{ false };

void* callStdFunction(void* userData)
{
    (*static_cast<const std::function<void()>*>(userData))();
    return nullptr;
}
} // namespace

bool KleoMessageThread::runOnMessageThread(const std::function<void()>& fn)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return false;
    if (mm->isThisTheMessageThread())
    {
        fn();
        return true;
    }
    mm->callFunctionOnMessageThread(&callStdFunction, const_cast<std::function<void()>*>(&fn));
    return true;
}

void KleoMessageThread::start(const std::function<void()>& onMessageThread)
{
    std::lock_guard<std::mutex> lock(startStopLock);
    if (started || juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        started = true;
        runOnMessageThread(onMessageThread);
        return;
    }

    stopRequested = false;
    std::promise<void> ready;
    auto readyFuture = ready.get_future();
    loopThread = std::thread([&ready, &onMessageThread] {
        juce::initialiseJuce_GUI();
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        onMessageThread();
        ready.set_value();
        // Short slices rather than one endless loop: the stop flag ends the thread even when the
        // library's quit message is swallowed by a nested loop (deleting windows runs one).
        while (!stopRequested.load())
            mm->runDispatchLoopUntil(20);
        // Objects the library deletes at shutdown belong to this thread: end them here.
        juce::shutdownJuce_GUI();
    });
    readyFuture.wait();
    started = true;
}

void KleoMessageThread::stop(const std::function<void()>& onMessageThread)
{
    std::lock_guard<std::mutex> lock(startStopLock);
    if (!started)
        return;
    runOnMessageThread(onMessageThread);
    if (loopThread.joinable())
    {
        stopRequested = true;
        loopThread.join();
    }
    started = false;
}

bool KleoMessageThread::isStarted()
{
    std::lock_guard<std::mutex> lock(startStopLock);
    return started;
}

bool KleoMessageThread::ownsMessageThread()
{
    std::lock_guard<std::mutex> lock(startStopLock);
    return loopThread.joinable();
}
