#pragma once

// Start and stop of the GUI library inside the plug-in. The plug-in calls juceInit when its first
// instance of the process creates the shared preset tree, and juceTerminate when its last instance
// goes, both under its process-wide instance lock. On Linux the library's message loop runs on a
// thread of ours between the two (see KleoMessageThread).

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY) that windows can open on.
bool juceDisplayNamed();

// Hands storage the GUI library's dialogs (JuceUserDialogs, through UserDialogs), starts the
// library, sets the fallback font and, where a display is named, makes the process's
// CMapLookAndFeel (created on first use, kept for the life of the process) the default.
void juceInit();

// Every editor calls it before it opens, in a window or off-screen, and juceEndWindowing once after
// it closes. The first opening sets the default look-and-feel where juceInit left it for want of a
// display (it opens the library's connection to the display). Does nothing before juceInit.
void juceStartWindowing();
void juceEndWindowing();
// Every open editor calls it at its idle: the library's tooltip window (300 ms delay) exists while
// an editor is open and one of the library's top-level windows (the sound map, a dialog) is on the
// screen, and no longer, since it asks the display where the pointer is eight times a second.
void juceWindowingIdle();
// Whether the tooltip window exists now (tests).
bool juceHasTooltipWindow();

// Deletes the tooltip window and every top-level window (handling the system's notifications after
// each), then stops the library.
void juceTerminate();

// Runs the message loop three times for 2 ms so that the notifications about a window just deleted
// are handled at once. Runs on the message thread (waiting for it when called from another thread).
void jucePostDeletePeerHandling();

// As juceInit and juceTerminate, without the message-loop runs after deleting windows.
void kleovarnvInit();
void kleovarnvTerminate();

class CMapLookAndFeel;
// The process's look-and-feel object, or null before the first start.
CMapLookAndFeel* getProcessLookAndFeel();
