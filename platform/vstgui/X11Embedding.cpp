// The X11 calls of embedding the frame in a host's window. The library's own X11 declarations are
// only visible with this switch, set before its header comes in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "FramePeer.h"

#include <cstdint>

namespace
{
bool trappedError = false;

int trapError(::Display*, XErrorEvent*)
{
    trappedError = true;
    return 0;
}

::Window windowOf(void* handle)
{
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle));
}
} // namespace

namespace vstgui_detail
{
bool x11WindowExists(void* window)
{
    if (window == nullptr)
        return false;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // A bad id is an X error, reported asynchronously: trap it around a synchronous request.
    x->xSync(display, False);
    trappedError = false;
    auto previous = x->xSetErrorHandler(trapError);
    XWindowAttributes attributes{};
    const Status ok = x->xGetWindowAttributes(display, windowOf(window), &attributes);
    x->xSync(display, False);
    x->xSetErrorHandler(previous);
    return ok != 0 && !trappedError;
}

bool x11AddToDesktop(juce::Component& component, void* parent)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    // The library leaves X errors to its host; one raised while the window is made (a property
    // the window manager has not defined, under a bare server) must not end a host that kept
    // Xlib's default handler.
    auto previous = x->xSetErrorHandler(trapError);
    component.addToDesktop(0, parent);
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        x->xSync(display, False);
    }
    x->xSetErrorHandler(previous);
    return component.isOnDesktop();
}

bool x11Reparent(juce::Component& component, void* parent)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* handle = component.getWindowHandle();
    if (display == nullptr || handle == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    trappedError = false;
    auto previous = x->xSetErrorHandler(trapError);
    x->xReparentWindow(display, windowOf(handle), windowOf(parent), 0, 0);
    // Hosts move and resize the window right after the open: the server must know of the new
    // parent before that.
    x->xSync(display, False);
    x->xSetErrorHandler(previous);
    return !trappedError;
}

namespace
{
// Whether the window that has the focus is `window` or lies inside it. Caller holds the X lock.
bool focusIsWithin(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus(display, &focus, &revert);
    while (focus != 0 && focus != PointerRoot)
    {
        if (focus == window)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree(display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x->xFree(children);
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}
} // namespace

unsigned long x11TakeInputFocus(juce::Component& component)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system ? system->getDisplay() : nullptr;
    auto* handle = component.getWindowHandle();
    if (display == nullptr || handle == nullptr)
        return 0;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window previous = 0;
    int revert = 0;
    x->xGetInputFocus(display, &previous, &revert);
    if (focusIsWithin(display, windowOf(handle)))
        return 0;
    x->xSync(display, False);
    trappedError = false;
    auto old = x->xSetErrorHandler(trapError);
    // No time stamp of our own: the host's window manager, if any, has just given the host the
    // focus for the same click, with that click's time.
    x->xSetInputFocus(display, windowOf(handle), RevertToParent, CurrentTime);
    x->xSync(display, False);
    x->xSetErrorHandler(old);
    if (trappedError)
        return 0;
    // None (0) is a valid previous focus too: it comes back as PointerRoot, the server's default.
    return previous == None ? static_cast<unsigned long>(PointerRoot) : static_cast<unsigned long>(previous);
}

void x11ReturnInputFocus(juce::Component& component, unsigned long previous)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system ? system->getDisplay() : nullptr;
    auto* handle = component.getWindowHandle();
    if (display == nullptr || handle == nullptr || previous == 0 || previous == windowOf(handle))
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Somebody else (the host, its window manager) moved the focus meanwhile: theirs stands.
    if (!focusIsWithin(display, windowOf(handle)))
        return;
    x->xSync(display, False);
    auto old = x->xSetErrorHandler(trapError);
    x->xSetInputFocus(display, static_cast<::Window>(previous), RevertToParent, CurrentTime);
    x->xSync(display, False);
    x->xSetErrorHandler(old);
}
} // namespace vstgui_detail

namespace vstgui_detail
{
void x11Flush()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSync(display, False);
}

void x11DispatchQueuedEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        queued = x->xEventsQueued(display, QueuedAlready);
        connection = x->xConnectionNumber(display);
    }
    // The library's own handler for its connection: it takes the lock itself and reads until the
    // queue is empty.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
}
} // namespace vstgui_detail
