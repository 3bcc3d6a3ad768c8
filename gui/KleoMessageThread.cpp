#include "KleoMessageThread.h"

#include "IEditorEventLoop.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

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

// Wakes our thread out of its wait: for a stop, and when the library's set of descriptors changes
// (a display opened or closed), so that the next wait watches the new set. An eventfd of our own,
// made once: a stop never depends on the library's queue accepting a message.
class LoopWaker final : public juce::LinuxEventLoopInternal::Listener
{
public:
    int fd()
    {
        std::call_once(made, [this] { descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); });
        return descriptor;
    }

    ~LoopWaker() override
    {
        if (descriptor >= 0)
            close(descriptor);
    }

    void wake()
    {
        const std::uint64_t one = 1;
        if (fd() >= 0)
        {
            [[maybe_unused]] auto written = write(descriptor, &one, sizeof one);
        }
    }

    void drain()
    {
        std::uint64_t count = 0;
        if (fd() >= 0)
        {
            [[maybe_unused]] auto got = read(descriptor, &count, sizeof count);
        }
    }

    void fdCallbacksChanged() override { wake(); }

private:
    std::once_flag made;
    int descriptor = -1;
};

LoopWaker waker;

void requestStop()
{
    stopRequested = true;
    waker.wake();
}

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
        requestStop();
        thread.join();
    }
};

// The window-manager atoms the GUI library only looks up (asking the server not to make them) and
// then uses as it found them. On a display where no window manager ever ran they do not exist:
// the library then asks, at every move of a window, for the window property named by atom 0
// (WM_STATE, whether the window is minimised), and the server answers with an X error. A plug-in
// shares the host's X error handler, and Xlib's or GTK's ends the process at any error. So they
// are made before the library opens its display, on a connection of our own that stays open while
// the library runs: an X server that loses its last client forgets its atoms, and the host may
// have no connection of its own. libX11 is opened the way the library opens it, at run time.
class WindowManagerAtoms
{
public:
    void reserve()
    {
        if (display != nullptr)
            return;
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == 0)
            return;
        if (library == nullptr)
            library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtoms = int (*)(void*, char**, int, int, unsigned long*);
        auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtoms>(dlsym(library, "XInternAtoms"));
        if (open == nullptr || intern == nullptr || (display = open(nullptr)) == nullptr)
            return;
        static const char* const kNames[] = {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
            "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
            "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS",
            "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
            "_NET_WM_ACTION_RESIZE", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
            "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"};
        constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
        unsigned long atoms[kCount] = {};
        // Making an atom is never an error; the call waits for the server's answer.
        intern(display, const_cast<char**>(kNames), kCount, 0, atoms);
    }

    void release()
    {
        if (display == nullptr)
            return;
        using CloseDisplay = int (*)(void*);
        if (auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay")))
            close(display);
        display = nullptr;
    }

private:
    void* library = nullptr;  // kept loaded: the process may still end with the connection open
    void* display = nullptr;
};

WindowManagerAtoms windowManagerAtoms;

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

// The library's approximate clock (what it times double clicks, button repeats and its caches
// with) moves only when something reads the exact one. Its timer thread no longer reads it every
// 100 ms while no timer runs (cmake/JuceChanges.cmake), so whoever dispatches the library's messages reads
// it first: the first event after a long rest is timed from now.
void refreshApproximateClock()
{
    juce::Time::getMillisecondCounter();
}

// Runs the library's loop on our thread until asked to stop. Between messages the thread sleeps in
// poll on every descriptor the library reads (its message queue, the display's connection) and on
// our waker, with no timeout: a plug-in left alone costs no wake-up at all. The library's own loop
// would not do: without a message it sleeps 1 ms and polls again, some 650 wake-ups a second per
// process. The stop flag, not the library's quit message, ends the loop, since a nested loop
// (deleting windows runs one) may swallow that message.
void runLoop()
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(waker);
    waker.drain();  // a wake meant for an earlier thread of ours
    std::vector<pollfd> watched;
    while (!stopRequested.load())
    {
        // Everything pending: each call runs the callbacks of the descriptors that are ready.
        while (!stopRequested.load() && juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (stopRequested.load())
            break;
        watched.clear();
        watched.push_back({waker.fd(), POLLIN, 0});
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            watched.push_back({fd, POLLIN, 0});
        // Without a waker (no descriptor left in the process) the flag is looked at every 20 ms.
        const int timeoutMs = waker.fd() >= 0 ? -1 : 20;
        if (poll(watched.data(), static_cast<nfds_t>(watched.size()), timeoutMs) > 0 && watched[0].revents != 0)
            waker.drain();
        refreshApproximateClock();
    }
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(waker);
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
        runLoop();
    });
    readyFuture.wait();
}

// Ends our thread without stopping the library. Caller holds startStopLock.
void stopLoopThread()
{
    if (!loop().thread.joinable())
        return;
    requestStop();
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
        refreshApproximateClock();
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
    windowManagerAtoms.reserve();
    std::promise<void> ready;
    auto readyFuture = ready.get_future();
    std::thread thread([&ready, &onMessageThread] {
        juce::initialiseJuce_GUI();
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        onMessageThread();
        ready.set_value();
        runLoop();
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
        windowManagerAtoms.release();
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
