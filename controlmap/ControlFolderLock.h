#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

// The lock that every process (and every repository of one process) holds on the control folder
// while it changes anything in it, and while it clears away what killed writers left.
//
// It is a flock on the folder itself, so the folder holds no file of its own for it. The kernel
// lets it go when its holder dies, however it dies. Every writer holds it from the moment its
// temporary file appears until that file is renamed over its target or removed, so whoever holds
// the lock and still finds a temporary file knows that its writer is gone.
//
// Two locks on one folder exclude each other even inside one thread (each opens the folder
// afresh): take it once per operation, never nested.
class ControlFolderLock
{
public:
    // Waits up to `wait` for the folder, which must exist, to be free.
    ControlFolderLock(const juce::File& folder, std::chrono::milliseconds wait);
    ~ControlFolderLock();

    ControlFolderLock(const ControlFolderLock&) = delete;
    ControlFolderLock& operator=(const ControlFolderLock&) = delete;

    bool isHeld() const { return mFd >= 0; }
    // Someone else held it for the whole wait. A folder that is missing, or a file system without
    // such locks, is not busy: nobody can be holding it there either.
    bool wasBusy() const { return mBusy; }

private:
    int mFd = -1;
    bool mBusy = false;
};
