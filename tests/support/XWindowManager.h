#pragma once

// A window manager (openbox) on the test's X server, as a desktop has one: it reparents and
// decorates top-level windows and moves the input focus on clicks, which a bare server does not.
// Tests that fault only with or only without a manager run both ways. The manager ends with this
// object, or with the test process however it ends.
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kleo::test
{
class XWindowManager
{
public:
    // Starts openbox on the display and waits until it manages the screen (it owns the
    // selection WM_S0). `running()` says whether it does.
    explicit XWindowManager(const std::string& display)
    {
        if (display.empty() || !installed())
            return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            return;
        Display* x = XOpenDisplay(display.c_str());
        if (x == nullptr)
            return;
        const Atom selection = XInternAtom(x, "WM_S0", False);
        // The manager's start-up sends this connection no event to wait on: its selection is
        // looked at every 20 ms, for at most a minute.
        for (int tries = 0; tries < 3000 && !managing; ++tries)
        {
            managing = XGetSelectionOwner(x, selection) != None;
            int status = 0;
            if (managing || waitpid(pid, &status, WNOHANG) == pid)
                break;
            usleep(20 * 1000);
        }
        XCloseDisplay(x);
    }
    ~XWindowManager()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    XWindowManager(const XWindowManager&) = delete;
    XWindowManager& operator=(const XWindowManager&) = delete;

    bool running() const { return managing; }
    static bool installed() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

private:
    pid_t pid = -1;
    bool managing = false;
};
} // namespace kleo::test
