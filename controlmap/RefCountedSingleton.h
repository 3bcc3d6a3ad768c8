#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A process-wide T that lives while someone holds a counted reference to it: the first
// getInstance creates it, the release of the last reference destroys it, and the next
// getInstance creates a new one.
//
// The counting is this class's own, not the JUCE base's: the release that reaches zero must
// unpublish and destroy the instance under the same lock that getInstance takes, or a
// getInstance on another thread could take a reference to an instance that is being deleted,
// or create a second one that reads files the dying one has not finished writing.
template <class T>
class RefCountedSingleton : public juce::ReferenceCountedObject, public T
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RefCountedSingleton>;

    // A reference to the instance, created when there is none. A call made from inside the
    // instance's own construction gets nothing.
    static Ptr getInstance()
    {
        const juce::ScopedLock sl(_singletonLock);
        if (sInstance != nullptr)
            return Ptr(sInstance);

        static bool creating = false;
        if (creating)
            return {};
        creating = true;
        RefCountedSingleton* created = nullptr;
        try
        {
            created = new RefCountedSingleton();
        }
        catch (...)
        {
            creating = false;
            throw;
        }
        creating = false;
        sInstance = created;
        return Ptr(created);
    }

    // Whether an instance exists right now (it may go at any moment afterwards).
    static bool hasInstance()
    {
        const juce::ScopedLock sl(_singletonLock);
        return sInstance != nullptr;
    }

    // These hide the JUCE base's counting; ReferenceCountedObjectPtr<RefCountedSingleton>
    // calls them by name.
    void incReferenceCount() noexcept { mCount.fetch_add(1, std::memory_order_relaxed); }

    bool decReferenceCountWithoutDeleting() noexcept
    {
        const juce::ScopedLock sl(_singletonLock);
        if (mCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return false;
        delete this; // under the lock: nobody can pick it up or start a new one meanwhile
        return false;
    }

    void decReferenceCount() noexcept { decReferenceCountWithoutDeleting(); }

    int getReferenceCount() const noexcept { return mCount.load(std::memory_order_relaxed); }

    // Public only because the reference-counted pointer's deletion policy must be able to name
    // it; the instance is deleted by the last release above, never by its holders.
    ~RefCountedSingleton() override
    {
        if (sInstance == this)
            sInstance = nullptr;
    }

private:
    RefCountedSingleton() = default;

    inline static RefCountedSingleton* sInstance = nullptr;
    inline static juce::CriticalSection _singletonLock;
    std::atomic<int> mCount{0};
};
