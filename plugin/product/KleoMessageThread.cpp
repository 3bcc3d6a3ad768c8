#include "KleoMessageThread.h"

#include "IEditorEventLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace juce
{
// The library's Linux dispatch step (window events, then one posted message); false when nothing
// was pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
std::mutex startStopLock;
bool started = false;
bool ownsLibrary = false;      // this class initialised the library
int openEditors = 0;           // editor openings not yet closed
bool handedOver = false;       // our thread is stopped and a host thread is the message thread
std::atomic<bool> stopRequested{false};
// Set for the last stop: the thread then shuts the library down before it ends, since the objects
// the library deletes at shutdown belong to the message thread.
std::atomic<bool> shutdownOnExit{false};

// Our loop thread's owner. A host that exits with instances still open never stops the loop; a
// joinable std::thread destroyed at exit would then abort the process. The owner is made after
// the library has started (so it is destroyed before the library's own statics), and at exit it
// ends the loop and joins it, leaving the library's objects to the ending process.
struct LoopThread
{
    std::thread thread;
    ~LoopThread()
    {
        if (!thread.joinable())
            return;
        // The process may end on our thread itself: Xlib ends it there when the X server goes
        // away. A thread cannot join itself; it is left to the ending process.
        if (thread.get_id() == std::this_thread::get_id())
        {
            thread.detach();
            return;
        }
        shutdownOnExit = false;
        stopRequested = true;
        thread.join();
    }
};

LoopThread& loop()
{
    static LoopThread owner;
    return owner;
}

void* callStdFunction(void* userData)
{
    (*static_cast<const std::function<void()>*>(userData))();
    return nullptr;
}

// Runs the library's loop on our thread until asked to stop. Short slices rather than one endless
// loop: the stop flag ends the thread even when the library's quit message is swallowed by a nested
// loop (deleting windows runs one).
void runLoop(juce::MessageManager* mm)
{
    while (!stopRequested.load())
        mm->runDispatchLoopUntil(20);
    if (shutdownOnExit.load())
        juce::shutdownJuce_GUI();
}

// Starts our thread as the message thread of a running library. Caller holds startStopLock.
void startLoopThread()
{
    stopRequested = false;
    std::promise<void> ready;
    auto readyFuture = ready.get_future();
    loop().thread = std::thread([&ready] {
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        ready.set_value();
        runLoop(mm);
    });
    readyFuture.wait();
}

// Ends our thread without stopping the library. Caller holds startStopLock.
void stopLoopThread()
{
    if (!loop().thread.joinable())
        return;
    stopRequested = true;
    loop().thread.join();
}

void makeThisTheMessageThread()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

// Caller holds startStopLock.
void takeBack()
{
    if (!handedOver)
        return;
    handedOver = false;
    startLoopThread();
}

class EditorLoop final : public IEditorEventLoop
{
public:
    void editorOpening() override
    {
        std::lock_guard<std::mutex> lock(startStopLock);
        ++openEditors;
        if (!started || !ownsLibrary)
            return;
        if (!handedOver)
        {
            stopLoopThread();
            handedOver = true;
        }
        makeThisTheMessageThread();
    }

    void hostIdle() override
    {
        {
            std::lock_guard<std::mutex> lock(startStopLock);
            if (!handedOver)
                return;
            makeThisTheMessageThread();
        }
        // Without the lock: what runs here may start or stop editors of other instances.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }

    void editorClosed() override
    {
        std::lock_guard<std::mutex> lock(startStopLock);
        if (openEditors > 0)
            --openEditors;
        if (openEditors == 0)
            takeBack();
    }
};

EditorLoop editorLoop;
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
    std::unique_lock<std::mutex> lock(startStopLock);
    if (started || juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        started = true;
        lock.unlock();
        runOnMessageThread(onMessageThread);
        return;
    }

    stopRequested = false;
    std::promise<void> ready;
    auto readyFuture = ready.get_future();
    std::thread thread([&ready, &onMessageThread] {
        juce::initialiseJuce_GUI();
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        onMessageThread();
        ready.set_value();
        runLoop(mm);
    });
    readyFuture.wait();
    loop().thread = std::move(thread);
    started = true;
    ownsLibrary = true;
}

void KleoMessageThread::stop(const std::function<void()>& onMessageThread)
{
    std::unique_lock<std::mutex> lock(startStopLock);
    if (!started)
        return;
    // Editors still open: the library stops on our thread all the same.
    takeBack();
    openEditors = 0;
    lock.unlock();
    runOnMessageThread(onMessageThread);
    lock.lock();
    if (ownsLibrary)
    {
        shutdownOnExit = true;
        stopLoopThread();
        shutdownOnExit = false;
    }
    started = false;
    ownsLibrary = false;
}

bool KleoMessageThread::isStarted()
{
    std::lock_guard<std::mutex> lock(startStopLock);
    return started;
}

bool KleoMessageThread::ownsMessageThread()
{
    std::lock_guard<std::mutex> lock(startStopLock);
    return ownsLibrary;
}

bool KleoMessageThread::isHandedOver()
{
    std::lock_guard<std::mutex> lock(startStopLock);
    return handedOver;
}

IEditorEventLoop& KleoMessageThread::editorEventLoop()
{
    return editorLoop;
}
