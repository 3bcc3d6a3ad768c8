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
::Display* displayOf(juce::Component& component, ::Window& window)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system ? system->getDisplay() : nullptr;
    auto* handle = component.getWindowHandle();
    window = windowOf(handle);
    return handle != nullptr ? display : nullptr;
}

// Xlib has one error handler for the whole process, and the host's ends it at any error: while one
// of these lives, an error of ours (a window of another client gone between two requests) is
// only noted. The caller holds the X lock.
class ErrorTrap
{
public:
    explicit ErrorTrap(::Display* display) : display(display)
    {
        x->xSync(display, False);
        trappedError = false;
        previous = x->xSetErrorHandler(trapError);
    }
    ~ErrorTrap()
    {
        x->xSync(display, False);
        x->xSetErrorHandler(previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether an error came, the requests sent so far included.
    bool failed()
    {
        x->xSync(display, False);
        return trappedError;
    }

private:
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    ::Display* display;
    XErrorHandler previous = nullptr;
};

// The parent of a window, 0 for the root, a child of the root or a window gone.
::Window parentOf(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        x->xFree(children);
    return parent == root ? 0 : parent;
}

// Whether the window that has the focus is `window` or lies inside it.
bool focusIsWithin(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus(display, &focus, &revert);
    for (; focus != 0 && focus != PointerRoot; focus = parentOf(display, focus))
        if (focus == window)
            return true;
    return false;
}

// Whether nobody has the focus: none, the pointer's window, or the root (where the focus goes back
// to when the window that had it is destroyed, a pop-up list among them).
bool focusIsLost(::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus(display, &focus, &revert);
    return focus == None || focus == PointerRoot || focus == x->xRootWindow(display, x->xDefaultScreen(display));
}

// The host's top-level window holding `window`: the outermost ancestor that a window manager
// manages (the one carrying WM_STATE, inside the manager's frame), or with no manager the child of
// the root. 0 when `window` is gone.
::Window topLevelOf(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    // Looked up only: a server where no manager ever ran has no such atom, and no managed window.
    const Atom wmState = x->xInternAtom(display, "WM_STATE", True);
    ::Window outermost = 0, managed = 0;
    for (::Window w = window; w != 0; w = parentOf(display, w))
    {
        outermost = w;
        if (wmState == None)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (x->xGetWindowProperty(display, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                                  &data) == Success && type != None)
            managed = w;
        if (data != nullptr)
            x->xFree(data);
    }
    return managed != 0 ? managed : outermost;
}
} // namespace

void x11SelectKeys(juce::Component& component, bool keys)
{
    ::Window window = 0;
    auto* display = displayOf(component, window);
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (x->xGetWindowAttributes(display, window, &attributes) == 0)
        return;
    constexpr long kKeys = KeyPressMask | KeyReleaseMask;
    const long mask = keys ? (attributes.your_event_mask | kKeys) : (attributes.your_event_mask & ~kKeys);
    if (mask != attributes.your_event_mask)
        x->xSelectInput(display, window, mask);
}

unsigned long x11HostWindowOf(juce::Component& component)
{
    ::Window window = 0;
    auto* display = displayOf(component, window);
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ErrorTrap trap(display);
    const ::Window top = topLevelOf(display, window);
    return trap.failed() || top == window ? 0 : static_cast<unsigned long>(top);
}

unsigned long x11TakeInputFocus(juce::Component& component)
{
    ::Window window = 0;
    auto* display = displayOf(component, window);
    if (display == nullptr)
        return 0;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ErrorTrap trap(display);
    ::Window previous = 0;
    int revert = 0;
    x->xGetInputFocus(display, &previous, &revert);
    // The library moves the focus to the window of every press it handles: a focus already here
    // came with the click that asks for the keys, and belongs back to the host's window.
    const bool here = focusIsWithin(display, window);
    if (here || focusIsLost(display))
        previous = topLevelOf(display, window);
    if (previous == window)
        previous = 0;
    // No time stamp of our own: the host's window manager, if any, has just given the host the
    // focus for the same click, with that click's time.
    if (!here)
        x->xSetInputFocus(display, window, RevertToParent, CurrentTime);
    return trap.failed() ? 0 : static_cast<unsigned long>(previous);
}

void x11ReturnInputFocus(juce::Component& component, unsigned long previous)
{
    ::Window window = 0;
    auto* display = displayOf(component, window);
    if (display == nullptr || previous == 0 || previous == window)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ErrorTrap trap(display);
    // Somebody else (the host, its window manager) moved the focus meanwhile: theirs stands. A
    // focus nobody holds (a pop-up list of ours that had it is gone) is the host's again.
    if (!focusIsWithin(display, window) && !focusIsLost(display))
        return;
    x->xSetInputFocus(display, static_cast<::Window>(previous), RevertToParent, CurrentTime);
}

void x11SetTransientFor(juce::Component& window, void* hostWindow)
{
    ::Window ours = 0;
    auto* display = displayOf(window, ours);
    if (display == nullptr || hostWindow == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ErrorTrap trap(display);
    const ::Window top = topLevelOf(display, windowOf(hostWindow));
    if (trap.failed() || top == 0 || top == ours)
        return;
    // WM_TRANSIENT_FOR, as XSetTransientForHint writes it.
    const auto owner = static_cast<unsigned long>(top);
    x->xChangeProperty(display, ours, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&owner), 1);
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
