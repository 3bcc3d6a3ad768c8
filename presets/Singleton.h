#pragma once

#include <atomic>
#include <mutex>

// One lazily created process-wide object. Creation is safe when two threads ask at once (hosts
// may construct plug-in instances on different threads); deleteInstance clears the pointer before
// deleting, so a later getInstance creates a fresh object.
template <class T>
class Singleton
{
public:
    static T* getInstance()
    {
        if (T* p = theInstance_.load(std::memory_order_acquire))
            return p;
        std::lock_guard<std::mutex> guard(creationLock_);
        T* p = theInstance_.load(std::memory_order_relaxed);
        if (p == nullptr)
        {
            p = new T();
            theInstance_.store(p, std::memory_order_release);
        }
        return p;
    }

    static void deleteInstance()
    {
        std::lock_guard<std::mutex> guard(creationLock_);
        delete theInstance_.exchange(nullptr);
    }

    static inline std::atomic<T*> theInstance_{ nullptr };

private:
    static inline std::mutex creationLock_;
};
