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

// X11 side of embedding (X11Embedding.cpp).
bool x11WindowExists(void* window);
bool x11AddToDesktop(juce::Component& component, void* parent);
bool x11Reparent(juce::Component& component, void* parent);
// Keyboard focus of an embedded window. The host's own window holds the server's input focus,
// and a child window gets keys only while the focus is on it: x11TakeInputFocus moves the focus
// to the component's window and answers where it was (0 when the component has no window or the
// server refused), x11ReturnInputFocus gives it back there when it is still on the component's
// window. Errors (a window gone meanwhile) are trapped, never reach the host's handler.
unsigned long x11TakeInputFocus(juce::Component& component);
void x11ReturnInputFocus(juce::Component& component, unsigned long previous);
// Waits until the server has handled every request sent so far (what was painted is on screen).
void x11Flush();
// Hands the window events already read from the server (by a sync, or by the library waiting for
// its own paints) to the library. The library dispatches X events only when the connection becomes
// readable; events read ahead sit in Xlib's queue until something else arrives, so a released
// button could wait for the next mouse move.
void x11DispatchQueuedEvents();
} // namespace vstgui_detail
