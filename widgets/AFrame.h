#pragma once

#include "CControl.h"
#include "CControlListener.h"

#include <set>

class APanel;
class COffscreenContext;
class COptionMenu;
class GuiInterface;
class InstrumentInterface;

// The one platform control through which the whole widget tree lives in the editor's frame. It
// draws the tree into an off-screen image (only what is not up to date is repainted there) and
// copies the visible part to the screen at every draw; it turns the frame's mouse calls into calls
// on the root panel; it gives the tree hover moves at the editor's idle from the last pointer
// position; it scrolls the tree vertically when scrolling is enabled; and it shows option menus on
// behalf of widgets.
//
// Coordinates: the frame's points become root-panel points by subtracting the control's top-left
// corner and adding the scroll offset. The root is drawn at (0, 0) of the off-screen image, which
// has the root's size.
//
// Thread: the editor's thread only (the GUI library's message thread); no locks.
class AFrame : public CControl, public CControlListener
{
public:
    AFrame(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CPoint origin,
           CFrame* frame, InstrumentInterface* instrumentInterface, GuiInterface* guiInterface);
    // Deletes the root panel (close first, which frees the off-screen image).
    ~AFrame() override;

    // ---- the platform's calls -------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    void setDirty(const bool state = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // The pointer left the tree (for the toolbar, or out of the editor over the host's window):
    // the hovered widgets are told, and a popup shown over the tree goes.
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    // ---- the frame host's own -----------------------------------------------------------------------
    // Hover tracking from the last pointer position, the tree's idle, and a redraw request when the
    // tree is not up to date.
    virtual void idle(int x, int y);
    // As idle, asking for the redraw with invalid.
    virtual void idlevst(int x, int y);
    void valueChanged(CControl* control) override {}
    virtual bool keyDown(VstKeyCode& key);
    virtual bool keyUp(VstKeyCode& key);
    virtual bool onWheel(CDrawContext* context, CPoint point, float distance);
    virtual bool isFrameHost() { return true; }

    void setFrame(CFrame* f) { cframe = f; }
    CFrame* getFrame() const { return cframe; }
    // Takes ownership of the root and gives it this frame host.
    void setContentPanel(APanel* panel);
    APanel* getContentPanel() const { return contentPanel; }

    void setScrollOffset(int offset);
    int getScrollOffset() const { return scrollOffset; }
    void enableScroll(bool enabled) { scrollEnabled = enabled; }
    bool isScrollEnabled() const { return scrollEnabled; }
    void setAutoScroll(bool value) { autoScroll = value; }
    bool getAutoScroll() const { return autoScroll; }
    void setHeight(int h);
    bool setSize(int w, int h);
    bool resize(int w, int h, int scroll);
    // The control's rectangle moved down by the scroll offset.
    void getViewRect(CRect& rect) const;
    int getOffsetX() const { return static_cast<int>(size.left) + originX; }
    int getOffsetY() const { return static_cast<int>(size.top) + originY; }

    void trackMouse(int x, int y);
    // The editor's screen position, as the editor finds it at every idle: passed to the tree when
    // it moved (or the view scrolled, or the tree is new), so an idle of an editor that stays put
    // walks no widget for it.
    void setCurrentPosition(int x, int y);
    // The pointer position of the last move the frame reported (frame coordinates).
    const CPoint& getLastMovePoint() const { return lastMovePoint; }

    void showMenu(COptionMenu* menu);
    // Removes the shown menu from the frame (released when `forget`) and forgets it.
    void hideMenu(bool forget);
    bool menuIsShowing() const { return false; }
    COptionMenu* getShownMenu() const { return shownMenu; }

    // Views of the platform drawn into the off-screen image after the tree; not owned.
    void addVstView(CView* view) { extraViews.insert(view); }
    void removeVstView(CView* view) { extraViews.erase(view); }

    // Removes a shown menu, hides the tree and frees the off-screen image.
    void close();

    // Copies `destination` of the image to the screen, leaving `excluded` untouched there.
    void copyExclude(COffscreenContext* image, CDrawContext* screen, CRect& destination, CRect& excluded,
                     CPoint& sourceOffset);

    COffscreenContext* getOffscreen() const { return offscreen; }
    GuiInterface* getGuiInterface() const { return guiInterface; }
    InstrumentInterface* getInstrumentInterface() const { return instrumentInterface; }

private:
    int toRootX(CCoord x) const { return static_cast<int>(x - size.left); }
    int toRootY(CCoord y) const { return static_cast<int>(y + scrollOffset - size.top); }
    static bool leftOrRight(long buttons);

    int scrollOffset = 0;
    bool autoScroll = false;
    bool scrollEnabled = false;
    CFrame* cframe = nullptr;
    COptionMenu* shownMenu = nullptr;
    APanel* contentPanel = nullptr;
    COffscreenContext* offscreen = nullptr;
    std::set<CView*> extraViews;
    int trackX = 0;
    int trackY = 0;
    // The position the tree last heard, and which tree heard it.
    const APanel* positionTold = nullptr;
    int positionX = 0;
    int positionY = 0;
    int mouseDown = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int originX = 0;
    int originY = 0;
    GuiInterface* guiInterface = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    bool resizing = false;
    CPoint dragPoint;
    CPoint lastMovePoint;
    long pressButtons = 0;
    int scrollAtPress = 0;
    int yAtPress = 0;
    bool pressHandled = false;
    bool pointerOutside = false;  // since the pointer left the tree, until it moves in again
};
