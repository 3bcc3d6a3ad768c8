#pragma once

// The X clipboard as another program of the user's desktop holds it, for tests on their own X
// server (PrivateXServer.h): offer() makes a window of the test's own the owner of CLIPBOARD with a
// text and answers every request for it (as UTF8_STRING, STRING or TEXT, and the TARGETS list) on
// a thread of its own, as a text editor or a terminal does after its Ctrl+C; read() asks whoever
// owns CLIPBOARD now for its text, as a program pasting does. Header only; the test links X11.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kleo::test
{
class XClipboard
{
public:
    XClipboard()
    {
        owner = XOpenDisplay(nullptr);
        if (owner == nullptr)
            return;
        ownerWindow = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(owner, "CLIPBOARD", False);
        utf8 = XInternAtom(owner, "UTF8_STRING", False);
        targets = XInternAtom(owner, "TARGETS", False);
        textAtom = XInternAtom(owner, "TEXT", False);
        XSync(owner, False);
        server = std::thread([this] { serve(); });
    }
    ~XClipboard()
    {
        stop = true;
        if (server.joinable())
            server.join();
        if (owner != nullptr)
            XCloseDisplay(owner);
    }
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    bool open() const { return owner != nullptr; }

    // This object owns CLIPBOARD with `text` from now on (until another program takes it).
    bool offer(const std::string& text)
    {
        if (owner == nullptr)
            return false;
        {
            std::lock_guard<std::mutex> hold(lock);
            offered = text;
            XSetSelectionOwner(owner, clipboard, ownerWindow, CurrentTime);
            XSync(owner, False);
            return XGetSelectionOwner(owner, clipboard) == ownerWindow;
        }
    }

    // Whether a program other than this object owns CLIPBOARD.
    bool ownedElsewhere()
    {
        std::lock_guard<std::mutex> hold(lock);
        const Window now = XGetSelectionOwner(owner, clipboard);
        return now != None && now != ownerWindow;
    }

    // The text CLIPBOARD's owner gives as UTF8_STRING, or nothing when there is no owner or it
    // does not answer within `timeout` (the owner may answer only at its next event loop pass).
    std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return std::nullopt;
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(display, "CLIPBOARD", False);
        const Atom format = XInternAtom(display, "UTF8_STRING", False);
        const Atom property = XInternAtom(display, "KLEO_TEST_PASTE", False);
        std::optional<std::string> out;
        if (XGetSelectionOwner(display, selection) != None)
        {
            XConvertSelection(display, selection, format, property, window, CurrentTime);
            XFlush(display);
            const auto limit = std::chrono::steady_clock::now() + timeout;
            while (std::chrono::steady_clock::now() < limit)
            {
                XEvent event;
                if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
                {
                    if (event.xselection.property != None)
                        out = propertyText(display, window, property);
                    break;
                }
                pollfd p{ConnectionNumber(display), POLLIN, 0};
                poll(&p, 1, 20);
            }
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return out;
    }

private:
    static std::optional<std::string> propertyText(Display* display, Window window, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<std::string> out;
        if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success && format == 8)
            out = std::string(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return out;
    }

    void serve()
    {
        while (!stop)
        {
            pollfd p{ConnectionNumber(owner), POLLIN, 0};
            poll(&p, 1, 20);
            std::lock_guard<std::mutex> hold(lock);
            while (XPending(owner) > 0)
            {
                XEvent event;
                XNextEvent(owner, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
            }
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // An old requestor names no property: the target's name is the property then.
        const Atom property = request.property != None ? request.property : request.target;
        reply.xselection.property = property;
        if (request.target == targets)
        {
            const Atom list[] = {targets, utf8, XA_STRING, textAtom};
            XChangeProperty(owner, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 4);
        }
        else if (request.target == utf8 || request.target == XA_STRING || request.target == textAtom)
        {
            XChangeProperty(owner, request.requestor, property, request.target == textAtom ? XA_STRING : request.target,
                            8, PropModeReplace, reinterpret_cast<const unsigned char*>(offered.data()),
                            static_cast<int>(offered.size()));
        }
        else
        {
            reply.xselection.property = None;
        }
        XSendEvent(owner, request.requestor, False, NoEventMask, &reply);
        XFlush(owner);
    }

    Display* owner = nullptr;
    Window ownerWindow = 0;
    Atom clipboard = None, utf8 = None, targets = None, textAtom = None;
    std::mutex lock;
    std::string offered;
    std::atomic<bool> stop{false};
    std::thread server;
};
}  // namespace kleo::test
