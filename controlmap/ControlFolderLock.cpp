/*
 * Polls a non-blocking flock until it succeeds, fails outright or runs out of time; only success
 * sets mFd, which the destructor closes.
 */
#include "ControlFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

ControlFolderLock::ControlFolderLock(const juce::File& folder, std::chrono::milliseconds wait)
{
    if (folder == juce::File())
        return;
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, and the lock
    // with it.
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
        {
            ::close(fd); // no such locks here
            return;
        }
        // Checked only after a failed attempt, so a wait of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ::close(fd);
            mBusy = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    mFd = fd;
}

ControlFolderLock::~ControlFolderLock()
{
    if (mFd >= 0)
        ::close(mFd); // lets the lock go with the last descriptor of the open folder
}
