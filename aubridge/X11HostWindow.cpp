// The library's own X11 declarations are visible only with this switch set before its header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11HostWindow.h"

#include <cstdint>

namespace
{
bool trapped = false;

int trap(::Display*, XErrorEvent*)
{
    trapped = true;
    return 0;
}

::Display* display()
{
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// Runs `requests` with errors trapped and waits until the server has answered them; true when
// none failed.
template <typename F>
bool trapped_requests(::Display* d, F&& requests)
{
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSync(d, False);
    trapped = false;
    auto previous = x->xSetErrorHandler(trap);
    requests(x);
    x->xSync(d, False);
    x->xSetErrorHandler(previous);
    return !trapped;
}
} // namespace

namespace kleo::aubridge
{
bool hostWindowExists(unsigned long window)
{
    ::Display* d = display();
    if (d == nullptr || window == 0)
        return false;
    Status ok = 0;
    const bool clean = trapped_requests(d, [&](juce::X11Symbols* x) {
        XWindowAttributes attributes{};
        ok = x->xGetWindowAttributes(d, static_cast<::Window>(window), &attributes);
    });
    return clean && ok != 0;
}

bool addToHostWindow(juce::Component& component, unsigned long window)
{
    ::Display* d = display();
    if (d == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    // Making the window may set properties a bare server's missing window manager never defined.
    auto previous = x->xSetErrorHandler(trap);
    component.addToDesktop(0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync(d, False);
    }
    x->xSetErrorHandler(previous);
    return component.isOnDesktop();
}

void resizeHostWindow(unsigned long window, int width, int height)
{
    ::Display* d = display();
    if (d == nullptr || window == 0 || width <= 0 || height <= 0)
        return;
    trapped_requests(d, [&](juce::X11Symbols* x) {
        x->xResizeWindow(d, static_cast<::Window>(window), static_cast<unsigned>(width), static_cast<unsigned>(height));
    });
}
} // namespace kleo::aubridge
