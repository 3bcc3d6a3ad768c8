#pragma once

// The host's X11 window, as the view uses it. Hosts hand us a window id we cannot trust to exist
// for as long as we use it, and most keep Xlib's default error handler, which ends the process on
// the first error: every request here that could fail waits for the server's answer with errors
// trapped. Message thread only (the GUI library's display connection).

#include <juce_gui_basics/juce_gui_basics.h>

namespace kleo::aubridge
{
// Whether `window` is a window of the display.
bool hostWindowExists(unsigned long window);
// Puts the component on the desktop as a child of `window`; false when that failed.
bool addToHostWindow(juce::Component& component, unsigned long window);
// Gives `window` a new size, its position unchanged; nothing when it is gone.
void resizeHostWindow(unsigned long window, int width, int height);
} // namespace kleo::aubridge
