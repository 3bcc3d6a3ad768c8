#pragma once

#include "CViewContainer.h"
#include "IEditorFrame.h"

#include <memory>

class CTooltipSupport;
class COptionMenu;

namespace juce
{
class Component;
}

// The editor's window content: the root container, drawn into a backing image that one JUCE
// component shows. The component paints nothing but that image (and, over it, a text field while
// one is being edited and a tooltip while one shows), so what is on screen and what a headless
// render writes to a PNG are the same pixels.
//
// Embedding: given an X11 window id, the component becomes a child window of it at (0, 0). When
// there is no display or the id names no window, the frame stays off-screen and isOpen answers
// false; an editor then answers 0 to the host and deletes the frame. A frame made without a window
// is off-screen from the start: it draws, takes mouse calls and renders to PNG like any other.
//
// Updates: views mark themselves dirty or invalid; idle (the host's idle through the editor)
// redraws them into the backing image and shows the changed area at once. A paint the window
// system asks for between idles (an area uncovered) draws what waits first; what it drew outside
// its own area is shown at a following idle.
//
// Threads: made, used and deleted on the GUI library's message thread only (checked in debug
// builds); other threads post to it.
class CFrame : public CViewContainer, public IEditorFrame
{
public:
    // systemWindow is the host's X11 window id (as a pointer-sized value), or null.
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    // True while the frame is a child of the host's window.
    bool isOpen() const;
    // Leaves the host's window, ends text editing, dismisses menus and tooltips; the frame can
    // still draw off-screen. Deleting the frame closes it first.
    void close();
    void* getSystemWindow() const { return systemWindow; }
    // A top-level window of ours (on the desktop, not yet shown) belongs to the host's window
    // that holds this frame: window managers keep it above that window, as they keep the host's
    // own plug-in windows, instead of letting it drop behind at the next click in the host.
    // Nothing happens while the frame is not in a host's window.
    void makeOwnerOf(juce::Component& topLevel);
    AEffGUIEditor* getEditor() const { return editor; }

    // ---- editor side --------------------------------------------------------------------------
    // Redraws what is dirty or invalid, shows it, delivers menu choices that wait (see
    // COptionMenu) and runs the tooltip delay.
    void idle() override;
    bool editorKeyDown(VstKeyCode& keyCode) override;
    bool editorKeyUp(VstKeyCode& keyCode) override;
    void doIdleStuff();

    // Edit gestures of a control, passed to the editor.
    void beginEdit(long index);
    void endEdit(long index);

    // ---- drawing ------------------------------------------------------------------------------
    // A context on the backing image; release it with forget, which shows what it drew.
    CDrawContext* createDrawContext();
    // Redraws the area (frame coordinates) at the next idle.
    void invalidRect(const CRect& rect);
    // Redraws what is dirty or invalid into the backing image now, without showing it.
    void updateBackingImage();
    // Renders the frame as the screen shows it (backing image and the text field or tooltip over
    // it) and writes it as a PNG file; false when the file cannot be written. Needs no display.
    bool writePNG(const char* path);

    // ---- size and place -----------------------------------------------------------------------
    // The frame's size (and its window's) becomes width × height at its current top-left corner.
    bool setSize(CCoord width, CCoord height);
    bool getSize(CRect& rect) const;
    // The frame's top-left corner on the screen; false while it is not on screen.
    bool getPosition(CCoord& x, CCoord& y) const;
    void setViewSize(const CRect& rect, bool invalid = true) override;

    // ---- focus and mouse ----------------------------------------------------------------------
    // The focus view gets the keys; changing it tells the old one looseFocus and the new one
    // takeFocus.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // Last pointer position (frame coordinates) and button bits seen by the frame.
    bool getCurrentMouseLocation(CPoint& where) const;
    long getCurrentMouseButtons() const;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool removeView(CView* view, const bool& withForget = true) override;

    // The tooltip support that watches this frame's mouse (set by CTooltipSupport itself).
    void setTooltipSupport(CTooltipSupport* support) { tooltipSupport = support; }
    CTooltipSupport* getTooltipSupport() const { return tooltipSupport; }

    struct Peer;
    Peer& peer() const { return *d; }

private:
    friend struct Peer;
    friend class CViewContainer;
    // A view (or the container holding it) leaves the frame: drop every pointer to it.
    void forgetView(CView* view);

    void* systemWindow = nullptr;
    AEffGUIEditor* editor = nullptr;
    CView* focusView = nullptr;
    CTooltipSupport* tooltipSupport = nullptr;
    CRect invalidArea;
    CPoint mousePosition;
    long mouseButtons = 0;
    bool inIdle = false;
    std::unique_ptr<Peer> d;
};
