#pragma once

// The window system's side of a test on its own X server (PrivateXServer.h), as a window manager
// would do it: the atoms a desktop session has, and close requests sent to windows. Header only;
// the test links X11.
#include <X11/Xlib.h>

#include <cstring>
#include <string>

namespace kleo::test
{
// A connection of the test's own to the server, open for the whole test. It makes the atoms a
// window manager's session has (the bare server has none of them, and the GUI library only looks
// them up: without them it would take no close request, and would ask for window properties named
// by atom 0, an X error), and keeps them: the server would forget them if its last client went.
class WindowSystem
{
public:
    WindowSystem() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        for (const char* name : {"WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_PING", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                 "_NET_FRAME_EXTENTS"})
            XInternAtom(display, name, False);
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSync(display, False);
    }
    ~WindowSystem()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    bool open() const { return display != nullptr; }
    Display* connection() const { return display; }

    // A close request, as a window manager sends it when its close box is clicked.
    bool requestClose(const std::string& window)
    {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(window);
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
        XSync(display, False);
        return sent;
    }

private:
    Display* display;
    Atom protocols = 0, deleteWindow = 0;
};
} // namespace kleo::test
