/*
 * Hosts a widget tree inside one platform control. Drawing updates the tree into an off-screen
 * image of the panel's full size, adds extra views and the shown window, then copies the visible
 * part to the screen. Mouse events are turned into root panel coordinates and passed down, while
 * hover is tracked from idle, not from move events. The scroll offset links these paths: it
 * selects the part of the image that is copied and is kept within the panel's height. Drawing,
 * idle and input do nothing useful until a content panel is set.
 */
#include "AFrame.h"

#include "APanel.h"
#include "AWindow.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "COptionMenu.h"
#include "InstrumentInterface.h"

#include <algorithm>

AFrame::AFrame(const CRect& rect, CControlListener* listener, long tag, CBitmap*, CPoint origin, CFrame* frame,
               InstrumentInterface* instrument, GuiInterface* gui)
    : CControl(rect, listener, tag, nullptr),
      cframe(frame),
      viewWidth(static_cast<int>(rect.width())),
      viewHeight(static_cast<int>(rect.height())),
      originX(static_cast<int>(origin.x)),
      originY(static_cast<int>(origin.y)),
      guiInterface(gui),
      instrumentInterface(instrument)
{
}

AFrame::~AFrame()
{
    // close frees the image; a frame host destroyed without it must not leak it either.
    if (offscreen != nullptr)
    {
        offscreen->forget();
        offscreen = nullptr;
    }
    // The frame host owns its content panel; of the extra views it drops only the pointers.
    delete contentPanel;
    contentPanel = nullptr;
    extraViews.clear();
}

void AFrame::setContentPanel(APanel* panel)
{
    contentPanel = panel;
    // Forgets who was last told the position, so the new panel hears it even if it sits at the old
    // one's address.
    positionTold = nullptr;
    if (panel != nullptr)
        panel->setFrame(this);
}

// ---- drawing --------------------------------------------------------------------------------------------

void AFrame::draw(CDrawContext* context)
{
    if (contentPanel == nullptr)
        return;
    if (offscreen == nullptr)
    {
        // The image covers the whole panel, not just the view, so scrolling needs only a different
        // copy source. A new image is blank, hence the full repaint.
        offscreen = new COffscreenContext(cframe, contentPanel->getWidth(), contentPanel->getHeight(), kBlackCColor);
        contentPanel->repaint();
    }
    CRect dirty(-1, -1, -1, -1);
    contentPanel->update(offscreen, 0, 0, dirty);

    CRect excluded(-1, -1, -1, -1);
    // Extra views sit on the editor's frame; in the image they go where the tree shows under them.
    const CPoint imageOffset = offscreen->getOffset();
    if (!extraViews.empty())
        offscreen->resetClipRect();
    // Shifts frame coordinates into the image: with a scroll offset of 100 and getOffsetY 20, a
    // view at y 50 lands on row 130. The old offset is put back before the window is drawn.
    offscreen->setOffset(CPoint(-getOffsetX(), scrollOffset - getOffsetY()));
    for (CView* v : extraViews)
    {
        v->draw(offscreen);
        // The one view that can cut a hole in the copy: an extra view that holds this control.
        if (v == getParentView())
            excluded = v->getViewSize();
    }
    offscreen->setOffset(imageOffset);
    // The tree's pass leaves the clip of its last partial repaint (the place a hidden window
    // left, say); a window shown in the same idle is drawn whole, not cut to that place.
    offscreen->resetClipRect();
    contentPanel->paintWindow(offscreen, 0, 0, dirty);

    // While resizing, or without a context, the image is brought up to date but not copied.
    if (!resizing && context != nullptr)
    {
        CRect destination = size;
        destination.offset(-originX, -originY);
        // The copy starts scrollOffset rows down the image, which is what makes the tree appear
        // scrolled.
        CPoint source(0, scrollOffset);
        copyExclude(offscreen, context, destination, excluded, source);
    }
    offscreen->resetClipRect();
}

void AFrame::copyExclude(COffscreenContext* image, CDrawContext* screen, CRect& destination, CRect& excluded,
                         CPoint& sourceOffset)
{
    // Also ends the calls made for empty pieces, which arise where the hole reaches an edge of the
    // destination.
    if (destination.isEmpty())
        return;
    if (!destination.rectOverlap(excluded))
    {
        image->copyFrom(screen, destination, sourceOffset);
        return;
    }
    // Up to four pieces around the hole, each with its source moved by its distance from the
    // destination's corner: left and right at full height, above and below between the hole's sides.
    const CCoord holeLeft = std::max(destination.left, excluded.left);
    const CCoord holeRight = std::min(destination.right, excluded.right);
    const CCoord holeTop = std::max(destination.top, excluded.top);
    const CCoord holeBottom = std::min(destination.bottom, excluded.bottom);
    // For a destination of 0,0 to 100,100 and a hole of 20,30 to 60,70: left is x 0 to 20 and
    // right x 60 to 100, both full height; above is x 20 to 60, y 0 to 30, and below the same
    // columns, y 70 to 100.
    const CRect pieces[] = {
        CRect(destination.left, destination.top, holeLeft, destination.bottom),
        CRect(holeRight, destination.top, destination.right, destination.bottom),
        CRect(holeLeft, destination.top, holeRight, holeTop),
        CRect(holeLeft, holeBottom, holeRight, destination.bottom),
    };
    for (CRect piece : pieces)
    {
        // In that example, with a source offset of 0,50, the piece below the hole reads from
        // 20,120.
        CPoint source(sourceOffset.x + piece.left - destination.left, sourceOffset.y + piece.top - destination.top);
        CRect none(-1, -1, -1, -1);
        copyExclude(image, screen, piece, none, source);
    }
}

void AFrame::setDirty(const bool state)
{
    CControl::setDirty(state);
}

// ---- mouse -------------------------------------------------------------------------------------------------

bool AFrame::leftOrRight(long buttons)
{
    return (buttons & (kLButton | kRButton)) != 0;
}

CMouseEventResult AFrame::onMouseDown(CPoint& where, const long& buttons)
{
    if (contentPanel == nullptr)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Remembered for the whole drag, since it decides whether dragging may scroll the tree.
    pressHandled = contentPanel->mousePressed(toRootX(where.x), toRootY(where.y), static_cast<int>(buttons));
    mouseDown = 1;
    pressButtons = buttons;
    dragPoint = where;
    if (leftOrRight(buttons))
    {
        scrollAtPress = scrollOffset;
        yAtPress = static_cast<int>(where.y);
    }
    // dragPoint already equals where, so this sends no drag; it can only make an auto-scroll step.
    return onMouseMoved(where, buttons);
}

CMouseEventResult AFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    lastMovePoint = where;
    pointerOutside = false;
    // Moves without a left or right button end here; hover reaches the panel through trackMouse.
    if (contentPanel == nullptr || !leftOrRight(buttons))
        return kMouseEventHandled;
    // A drag needs a new point and exactly the button state of the press; a modifier changed
    // midway suspends it.
    if (where != dragPoint && buttons == pressButtons)
    {
        dragPoint = where;
        const bool taken = contentPanel->mouseDragged(toRootX(where.x), toRootY(where.y));
        // Only a drag that began where no widget took the press moves the tree.
        if (!taken && !pressHandled && scrollEnabled)
            setScrollOffset(scrollAtPress + yAtPress - static_cast<int>(where.y));
    }
    // Each call with a button held within 19 pixels of the top or bottom edge scrolls by 10; it
    // does not repeat while the pointer rests.
    if (autoScroll && scrollEnabled)
    {
        if (where.y <= 19)
            setScrollOffset(scrollOffset - 10);
        else if (where.y >= size.bottom - 19)
            setScrollOffset(scrollOffset + 10);
    }
    return kMouseEventHandled;
}

CMouseEventResult AFrame::onMouseExited(CPoint&, const long&)
{
    if (contentPanel == nullptr)
        return kMouseEventHandled;
    // No hover from the last point inside until the pointer is back, wherever it comes back.
    pointerOutside = true;
    // Resets the tracked point, so that returning to the same spot still counts as a move.
    trackX = trackY = -1;
    contentPanel->mouseExited();
    if (AWindow* shown = contentPanel->getWindow(); shown != nullptr && shown->canAutoHide())
        contentPanel->hideWindow(shown);
    return kMouseEventHandled;
}

CMouseEventResult AFrame::onMouseUp(CPoint& where, const long& buttons)
{
    if (contentPanel != nullptr)
        contentPanel->mouseReleased(toRootX(where.x), toRootY(where.y));
    mouseDown = 0;
    return kMouseEventHandled;
}

bool AFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return onWheel(nullptr, where, distance);
}

bool AFrame::onWheel(CDrawContext*, CPoint, float distance)
{
    if (contentPanel == nullptr)
        return false;
    if (scrollEnabled)
        setScrollOffset(scrollOffset - static_cast<int>(distance * 30.0f));
    return true;
}

bool AFrame::keyDown(VstKeyCode& key)
{
    return contentPanel != nullptr && contentPanel->onKeyDown(key);
}

bool AFrame::keyUp(VstKeyCode& key)
{
    return contentPanel != nullptr && contentPanel->onKeyUp(key);
}

// ---- idle and hover --------------------------------------------------------------------------------------------

void AFrame::trackMouse(int x, int y)
{
    if ((x == trackX && y == trackY) || pointerOutside)
        return;
    // Hover is held back while a button is down, but the point is still recorded; after the
    // release the panel hears of hover only once the pointer moves again.
    if (mouseDown == 0 && contentPanel != nullptr)
        contentPanel->mouseMoved(toRootX(x), toRootY(y));
    trackX = x;
    trackY = y;
}

void AFrame::idle(int x, int y)
{
    // Skipped during a resize, when size, scroll offset and view are not yet all in agreement.
    if (contentPanel == nullptr || resizing)
        return;
    trackMouse(x, y);
    contentPanel->idle();
    if (!contentPanel->isUpToDate())
        setDirty(true);
}

void AFrame::idlevst(int x, int y)
{
    if (contentPanel == nullptr || resizing)
        return;
    trackMouse(x, y);
    contentPanel->idle();
    if (!contentPanel->isUpToDate())
        invalid();
}

void AFrame::setCurrentPosition(int x, int y)
{
    if (contentPanel == nullptr)
        return;
    // Scrolling moves the tree's top up on the screen, so a change of scroll offset alone is
    // enough to tell the panel again.
    const int treeY = y - scrollOffset;
    if (positionTold == contentPanel && positionX == x && positionY == treeY)
        return;
    positionTold = contentPanel;
    positionX = x;
    positionY = treeY;
    contentPanel->currentPositionChanged(x, treeY);
}

// ---- scrolling and size -------------------------------------------------------------------------------------------

void AFrame::setScrollOffset(int offset)
{
    if (contentPanel == nullptr)
        return;
    // A panel of height 600 in a view of 400 allows offsets 0 to 200; a panel shorter than the
    // view allows only 0.
    const int most = std::max(0, contentPanel->getHeight() - viewHeight);
    scrollOffset = std::clamp(offset, 0, most);
    setDirty(true);
}

void AFrame::setHeight(int h)
{
    size.bottom = size.top + h;
    viewHeight = h;
}

bool AFrame::setSize(int w, int h)
{
    if (cframe != nullptr)
        cframe->setSize(w, h);
    setMouseableArea(CRect(size.left, size.top, size.left + w, size.top + h));
    viewWidth = w;
    viewHeight = h;
    if (scrollEnabled)
        setScrollOffset(scrollOffset);
    return true;
}

bool AFrame::resize(int w, int h, int scroll)
{
    // Raised until the end, so that idle calls and screen copies caused by the steps below are
    // held back.
    resizing = true;
    CRect rect(size.left, size.top, size.left + w, size.top + h);
    // A scroll of -1 keeps the present offset.
    if (scroll != -1)
        scrollOffset = scroll;
    if (contentPanel != nullptr)
        scrollOffset = std::min(scrollOffset, contentPanel->getHeight() - h);
    // Must follow the upper limit: a panel of 300 in a view of 400 gives -100 there, which becomes
    // 0 here.
    scrollOffset = std::max(scrollOffset, 0);
    viewWidth = w;
    viewHeight = h;
    setViewSize(rect, true);
    if (cframe != nullptr)
        cframe->setSize(rect.right, rect.bottom);
    setMouseableArea(rect);
    if (instrumentInterface != nullptr)
        instrumentInterface->setFrameSize(static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    if (cframe != nullptr)
    {
        // The whole editor frame is redrawn, not only this control's area.
        cframe->invalidRect(cframe->getViewSize());
        cframe->setDirty(true);
    }
    resizing = false;
    return true;
}

void AFrame::getViewRect(CRect& rect) const
{
    rect = size;
    rect.offset(0, scrollOffset);
}

// ---- menus -----------------------------------------------------------------------------------------------------------

void AFrame::showMenu(COptionMenu* menu)
{
    // Only one menu is shown at a time; the earlier one leaves the frame without its reference
    // being given up.
    if (shownMenu != nullptr && cframe != nullptr)
        cframe->removeView(shownMenu, false);
    shownMenu = menu;
    if (menu == nullptr || cframe == nullptr)
        return;
    if (scrollOffset > 0)
    {
        CRect r = menu->getViewSize();
        // Moves the menu up with the scrolled content, so it opens beside the widget it belongs
        // to.
        r.offset(0, originY - scrollOffset);
        menu->setViewSize(r, false);
    }
    cframe->addView(menu);
    cframe->setFocusView(menu);
}

void AFrame::hideMenu(bool forget)
{
    if (shownMenu == nullptr)
        return;
    if (cframe != nullptr)
        cframe->removeView(shownMenu, forget);
    // Cleared even without an editor frame, so a second call does nothing.
    shownMenu = nullptr;
}

void AFrame::close()
{
    // The menu goes first, while the editor frame can still remove it. The panel is only hidden
    // here and lives until the destructor; the pointer to the image is cleared so that the
    // destructor does not release it twice.
    hideMenu(false);
    if (contentPanel != nullptr)
        contentPanel->setVisible(false);
    if (offscreen != nullptr)
    {
        offscreen->forget();
        offscreen = nullptr;
    }
}
