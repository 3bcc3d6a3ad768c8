#pragma once

// Private to the layer: the JUCE component behind a CFrame.
#include "CFrame.h"
#include "COptionMenu.h"
#include "VSTGUIInternals.h"

#include <memory>
#include <vector>

struct CFrame::Peer : juce::Component
{
    explicit Peer(CFrame& owner);
    ~Peer() override;

    CFrame& owner;
    juce::Image backing;
    bool embedded = false;
    bool painting = false;
    // A paint put the backing image on screen since the frame's last idle ended.
    bool shownSinceIdle = false;
    // Areas of the backing image that a paint brought up to date (views marked dirty since the
    // last idle); that paint shows only its own area, so these are asked for again after it.
    juce::RectangleList<int> drawnWhilePainting;

    // Pop-ups of this frame's menus that may still call back, and test choices waiting for the
    // next idle.
    std::vector<std::weak_ptr<COptionMenu::Popup>> popups;
    struct PendingChoice
    {
        std::shared_ptr<COptionMenu::Popup> popup;
        COptionMenu::Choice choice;
    };
    std::vector<PendingChoice> pendingChoices;

    // Keys and the server's input focus. Inside a host's window both stay with the host, as they
    // do with embedded plug-ins: the window does not take key events (they go on to the host's
    // window) and a press hands the focus the library takes back to the host. Only while one of the
    // frame's text fields edits, or one of its lists is popped up, the window takes the keys and
    // the focus; when the last of them ends the focus goes back where it came from.
    bool textEditing = false;
    bool holdingKeys = false;
    unsigned long focusToReturn = 0;
    void setTextEditing(bool editing);
    // Takes or gives back the keys as the text fields and lists now need them.
    void updateKeyboard();
    bool anyPopupShown() const;
    // A press the library never saw released (the button went up while the frame was closed)
    // would leave it waiting for that release, and it would take the next press for part of the
    // old drag: the library is told that the buttons are up, without the frame hearing of it.
    void forgetHeldButtons();
    bool forgettingButtons = false;

    void resizeBacking(int width, int height);
    // The area of the backing image changed: repaint it on screen.
    void showChanged(juce::Rectangle<int> area);
    // Child window of the host window at (0, 0); false (and nothing left) when impossible.
    bool embed(void* systemWindow);
    void detach();
    // Every pop-up of this frame is dismissed and will not call back.
    void cancelPopups();
    void deliverPendingChoices();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
};

namespace vstgui_detail
{
// The button bits of a JUCE mouse event's modifiers.
long buttonsOf(const juce::ModifierKeys& mods);
// Wheel notches (1 per click of a Linux wheel, positive away from the user).
float notchesOf(const juce::MouseWheelDetails& wheel);
// A JUCE key as the host would send it.
VstKeyCode keyCodeOf(const juce::KeyPress& key);
// A host's key as the library names it; an invalid key press for keys it has no name for
// (function keys, lone modifiers, codes out of range).
juce::KeyPress keyPressOf(const VstKeyCode& code);

// X11 side of embedding (X11Embedding.cpp).
bool x11WindowExists(void* window);
bool x11AddToDesktop(juce::Component& component, void* parent);
bool x11Reparent(juce::Component& component, void* parent);
// Keyboard focus of an embedded window. The host's own window holds the server's input focus,
// and a child window gets keys only while the focus is on it: x11TakeInputFocus moves the focus
// to the component's window and answers where it was (the host's top-level window when the focus
// was already on the component's window, which the library gives it at every press, or nobody
// had it; 0 when the component has no window or the server refused). x11ReturnInputFocus gives it
// back there when it is still on the component's window or nobody holds it. Errors (a window gone
// meanwhile) are trapped, never reach the host's handler.
unsigned long x11TakeInputFocus(juce::Component& component);
void x11ReturnInputFocus(juce::Component& component, unsigned long previous);
// Whether the component's window takes key events; without, they go on to its parents.
void x11SelectKeys(juce::Component& component, bool keys);
// The host's top-level window that holds the component's window (the one a window manager
// manages, or the child of the root), 0 when there is none.
unsigned long x11HostWindowOf(juce::Component& component);
// The top-level window of a component of ours belongs to the host's top-level window holding
// hostWindow: window managers keep it above that window (WM_TRANSIENT_FOR), as they keep the
// host's own plug-in windows. Set before the window is shown.
void x11SetTransientFor(juce::Component& window, void* hostWindow);
// Waits until the server has handled every request sent so far (what was painted is on screen).
void x11Flush();
// Hands the window events already read from the server (by a sync, or by the library waiting for
// its own paints) to the library. The library dispatches X events only when the connection becomes
// readable; events read ahead sit in Xlib's queue until something else arrives, so a released
// button could wait for the next mouse move.
void x11DispatchQueuedEvents();
} // namespace vstgui_detail
