/*
 * Runs a tree of widgets: paint, idle, mouse and wheel calls enter at a panel and are passed on to
 * its children, mouse positions being made relative to the child first. Handlers only note what
 * needs repainting, in upToDate and invalidRect, and the next update draws it and clears the note.
 * focusedComponent links a press to its later drags and release. Window calls climb to the panel
 * that has no containing panel, which alone holds the shown window. Walks that may run widget code
 * which edits the child list reset `changed` first and stop once it is set.
 */
#include "APanel.h"

#include "AFrame.h"
#include "AWindow.h"
#include "CDrawContext.h"
#include "WidgetUtilities.h"

namespace
{
// Edges that touch count as meeting: a child drawn right beside something painted in the same pass
// is repainted too.
bool touches(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The empty value for invalidRect and for a child's dirty area: "nothing to repaint".
constexpr CRect kNoRect{-1, -1, -1, -1};
} // namespace

APanel::APanel(InstrumentInterface* instrument, GuiInterface* gui)
    : guiInterface(gui), instrumentInterface(instrument)
{
}

APanel::~APanel() = default;

// ---- geometry ----------------------------------------------------------------------------------------

AFrame* APanel::getFrame()
{
    // Only a panel given a frame by setFrame answers directly; the others rely on the base class
    // lookup.
    return frame != nullptr ? frame : AComponent::getFrame();
}

int APanel::getAbsolutePosX(bool withFrame)
{
    int result = AComponent::getAbsolutePosX(withFrame);
    if (withFrame && frame != nullptr)
        result += frame->getOffsetX();
    return result;
}

int APanel::getAbsolutePosY(bool withFrame)
{
    int result = AComponent::getAbsolutePosY(withFrame);
    // Scrolling down moves the content up, so the scroll offset is subtracted: a frame offset of
    // 10 with a scroll of 40 shifts the result by -30.
    if (withFrame && frame != nullptr)
        result += frame->getOffsetY() - frame->getScrollOffset();
    return result;
}

void APanel::setFrame(AFrame* f)
{
    frame = f;
}

// ---- painting ------------------------------------------------------------------------------------------

void APanel::paint(CDrawContext* context, int px, int py)
{
    if (painting)
        return;
    painting = true;
    CRect whole = panelRect(px, py);
    paintBack(context, whole, CPoint(0, 0), 255);
    for (AComponent* c : components)
    {
        const int cx = px + c->getX();
        const int cy = py + c->getY();
        // Each child is clipped to its own bounds so it cannot draw over its siblings; the panel's
        // clip is put back afterwards for the foreground.
        context->setClipRect(CRect(cx, cy, cx + c->getWidth(), cy + c->getHeight()));
        c->paint(context, cx, cy);
        context->setClipRect(whole);
    }
    paintForeground(context, whole, CPoint(0, 0), 255);
    painting = false;
}

void APanel::paint(CDrawContext* context, int px, int py, CRect& area)
{
    if (painting)
        return;
    painting = true;
    context->setClipRect(area);
    // Turns the area's corner into panel coordinates: with the panel at (100, 50) and the area
    // starting at (130, 60), the background is taken from (30, 10).
    const CPoint offset(area.left - px, area.top - py);
    paintBack(context, area, offset, 255);
    for (AComponent* c : components)
    {
        const int cx = px + c->getX();
        const int cy = py + c->getY();
        // Only the overlap is painted: a child spanning 20 to 60 against an area from 50 to 90
        // draws 50 to 60. Children outside the area are skipped.
        CRect part = CRect(cx, cy, cx + c->getWidth(), cy + c->getHeight()) & area;
        if (part.isEmpty())
            continue;
        context->setClipRect(part);
        c->paint(context, cx, cy, part);
        context->setClipRect(area);
    }
    paintForeground(context, area, offset, 255);
    painting = false;
}

// Picks one of three cases: the whole panel, the noted area, or the children one by one. On return
// `dirty` holds what was drawn, so the caller can repaint later siblings that it meets.
void APanel::update(CDrawContext* context, int px, int py, CRect& dirty)
{
    if (updating || painting)
        return;
    updating = true;
    if (!upToDate)
    {
        // Set before painting, so a repaint request raised while painting survives until the next
        // update.
        upToDate = true;
        paint(context, px, py);
        dirty = panelRect(px, py);
    }
    else if (!invalidRect.isEmpty())
    {
        // invalidRect is in panel coordinates and is moved to context coordinates here. It is
        // cleared before painting for the same reason as the flag above. This case does not call
        // the children's update, so changes outside the area wait for a later pass.
        CRect area = invalidRect;
        area.offset(px, py);
        invalidRect = kNoRect;
        paint(context, px, py, area);
        dirty = area;
    }
    else
    {
        const CRect whole = panelRect(px, py);
        for (AComponent* c : components)
        {
            const int cx = px + c->getX();
            const int cy = py + c->getY();
            const CRect childRect(cx, cy, cx + c->getWidth(), cy + c->getHeight());
            context->setClipRect(childRect);
            CRect childDirty = kNoRect;
            // `dirty` grows as the walk goes on, so list order matters. If it covers 0 to 50 and
            // the next child on the same rows starts at 50, they touch and that child is painted
            // whole; a child clear of it only updates itself.
            if (dirty.isEmpty() || !touches(dirty, childRect))
            {
                c->update(context, cx, cy, childDirty);
            }
            else
            {
                // Something drawn earlier in this pass covers part of it: whole, so it stays on top.
                c->paint(context, cx, cy);
                childDirty = childRect;
            }
            context->setClipRect(whole);
            unionRect(dirty, childDirty);
        }
        // The foreground lies over the children, so it is redrawn wherever they were; when no
        // child drew anything, it is left alone.
        if (!dirty.isEmpty())
        {
            const CPoint offset(dirty.left - px, dirty.top - py);
            paintForeground(context, dirty, offset, 255);
        }
    }
    updating = false;
}

void APanel::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha)
{
    // The rectangle stays in context coordinates and only the offset changes: offset (5, 5) in a
    // panel at (20, 30) becomes (25, 35) in the parent. Without a containing panel, this base
    // version draws nothing.
    if (APanel* parent = getContainingPanel())
        parent->paintBack(context, rect, CPoint(offset.x + x, offset.y + y), alpha);
}

void APanel::paintWindow(CDrawContext* context, int px, int py, CRect& dirty)
{
    if (window == nullptr)
        return;
    window->paint(context, px + window->getX(), py + window->getY());
    unionRect(dirty, window->getBounds());
}

bool APanel::isUpToDate()
{
    if (!upToDate)
        return false;
    for (AComponent* c : components)
        if (!c->isUpToDate())
            return false;
    return window == nullptr || window->isUpToDate();
}

void APanel::repaintComponent(AComponent* c)
{
    // Draws nothing now; the widget is repainted when an update pass reaches it.
    if (c != nullptr)
        c->setUpToDate(false);
}

// ---- children ----------------------------------------------------------------------------------------

namespace
{
// Whether `inner` is `outer` or lies inside it.
bool within(AComponent* inner, AComponent* outer)
{
    for (AComponent* a = inner; a != nullptr; a = a->getContainer() != nullptr ? a->getContainer()->getPanel() : nullptr)
        if (a == outer)
            return true;
    return false;
}
} // namespace

void APanel::removeComponent(AComponent* c)
{
    if (!containsComponent(c))
        return;
    // A popup of a widget that leaves the tree would stay shown with nobody to hide it.
    if (AWindow* shown = getWindow(); shown != nullptr && shown->canAutoHide() && shown->getOwner() != nullptr
                                      && within(shown->getOwner(), c))
        hideWindow(shown);
    // The pointers are dropped without telling c, so later drags, releases and hover changes
    // cannot reach a widget that has left the tree.
    if (focusedComponent == c)
        focusedComponent = nullptr;
    if (hoveredComponent == c)
        hoveredComponent = nullptr;
    invalidRect = c->getBounds();
    AContainer::removeComponent(c);
}

void APanel::idle()
{
    if (idling)
        return;
    idling = true;
    if (window != nullptr)
        window->idle();
    // Reset after the window's turn, so that only changes made by the children cut the walk short.
    changed = false;
    for (AComponent* c : components)
    {
        c->idle();
        // A child that added or removed widgets ends the pass: the list may have moved under us.
        if (changed)
            break;
    }
    idling = false;
}

void APanel::currentPositionChanged(int px, int py)
{
    for (AComponent* c : components)
        c->currentPositionChanged(px, py);
}

void APanel::setVisible(bool value)
{
    for (AComponent* c : components)
        c->setVisible(value);
}

AComponent* APanel::getComponentAt(int px, int py)
{
    // A nested panel repeats the search in its own coordinates; where no child lies, the panel
    // itself is the answer.
    for (AComponent* c : components)
        if (c->contains(px, py))
            return c->getComponentAt(px - c->getX(), py - c->getY());
    return this;
}

// ---- focus and mouse -------------------------------------------------------------------------------------

void APanel::moveFocus(AComponent* c)
{
    // c must not be null here; callers that want no focus at all clear focusedComponent
    // themselves, as mousePressed does at its end.
    if (c == focusedComponent)
        return;
    c->focusGained();
    if (focusedComponent != nullptr)
        focusedComponent->focusLost();
    focusedComponent = c;
}

void APanel::focusLost()
{
    AComponent::focusLost();
    // Cleared before the call, so a widget that asks the panel from its focusLost finds no focus
    // left.
    AComponent* old = focusedComponent;
    focusedComponent = nullptr;
    if (old != nullptr)
        old->focusLost();
}

bool APanel::mousePressed(int px, int py, int buttons)
{
    if (window != nullptr && window->contains(px, py))
    {
        // The press may hide the window and null the member, so the local copy is used. A press
        // inside the window counts as taken whatever the window answers.
        AWindow* w = window;
        moveFocus(w);
        w->mousePressed(px - w->getX(), py - w->getY(), buttons);
        return true;
    }
    changed = false;
    // Children are painted in list order, so the walk goes backwards to meet the topmost first.
    for (auto it = components.rbegin(); it != components.rend(); ++it)
    {
        AComponent* c = *it;
        if (!c->isVisible() || !c->contains(px, py))
            continue;
        // The focus moves before the child answers; if it declines, the next child under the point
        // takes the focus in turn.
        moveFocus(c);
        if (c->mousePressed(px - c->getX(), py - c->getY(), buttons))
            return true;
        // The child changed the list while handling the press: the rest of the walk is unsafe,
        // and the press counts as not taken.
        if (changed)
            break;
    }
    // Nobody took the press: the whole panel is repainted at the next update and the focus is
    // given up, so the drags that follow return false.
    upToDate = false;
    AComponent* old = focusedComponent;
    focusedComponent = nullptr;
    if (old != nullptr)
        old->focusLost();
    return false;
}

bool APanel::mouseDragged(int px, int py)
{
    if (focusedComponent == nullptr)
        return false;
    // The position may lie outside the child: with the child at x 40 and the pointer at 30, it
    // gets -10.
    return focusedComponent->mouseDragged(px - focusedComponent->getX(), py - focusedComponent->getY());
}

bool APanel::mouseReleased(int px, int py)
{
    if (focusedComponent == nullptr)
        return false;
    // The focus stays where it is after the release.
    focusedComponent->mouseReleased(px - focusedComponent->getX(), py - focusedComponent->getY());
    return true;
}

bool APanel::mouseMoved(int px, int py)
{
    if (window != nullptr && window->contains(px, py))
    {
        AWindow* w = window;
        moveFocus(w);
        return w->mouseMoved(px - w->getX(), py - w->getY());
    }
    changed = false;
    for (auto it = components.rbegin(); it != components.rend(); ++it)
    {
        AComponent* c = *it;
        if (!c->contains(px, py))
            continue;
        // Only a child that takes the move becomes the hovered one; the old one hears of its exit
        // after the pointer has been switched.
        if (c->mouseMoved(px - c->getX(), py - c->getY()))
        {
            if (hoveredComponent != c)
            {
                AComponent* old = hoveredComponent;
                hoveredComponent = c;
                if (old != nullptr)
                    old->mouseExited();
            }
            return true;
        }
        if (changed)
            break;
    }
    mouseExited();
    return false;
}

bool APanel::mouseExited()
{
    AComponent* old = hoveredComponent;
    hoveredComponent = nullptr;
    if (old != nullptr)
        old->mouseExited();
    return true;
}

bool APanel::onWheel(int px, int py, float distance)
{
    if (window != nullptr)
    {
        if (window->contains(px, py))
        {
            AWindow* w = window;
            moveFocus(w);
            return w->onWheel(px - w->getX(), py - w->getY(), distance);
        }
        // Turning the wheel outside the shown window closes it, and the wheel then goes on to the
        // children.
        hideWindow(nullptr);
    }
    for (auto it = components.rbegin(); it != components.rend(); ++it)
    {
        AComponent* c = *it;
        if (!c->contains(px, py))
            continue;
        moveFocus(c);
        // The topmost child under the point settles the matter; siblings beneath it are not asked.
        return c->onWheel(px - c->getX(), py - c->getY(), distance);
    }
    AComponent* old = focusedComponent;
    focusedComponent = nullptr;
    if (old != nullptr)
        old->focusLost();
    return true;
}

bool APanel::onKeyDown(VstKeyCode& key)
{
    // Keys ignore the focus: children are asked in list order until one takes the key.
    changed = false;
    for (AComponent* c : components)
    {
        if (c->onKeyDown(key))
            return true;
        if (changed)
            break;
    }
    return false;
}

bool APanel::onKeyUp(VstKeyCode& key)
{
    changed = false;
    for (AComponent* c : components)
    {
        if (c->onKeyUp(key))
            return true;
        if (changed)
            break;
    }
    return false;
}

// ---- windows ------------------------------------------------------------------------------------------------

bool APanel::showWindow(AWindow* w)
{
    if (w == nullptr)
        return false;
    if (APanel* parent = getContainingPanel())
    {
        // Each level adds its own position: a window at (5, 5) in a panel at (20, 30) of the root
        // ends at (25, 35).
        w->setLocation(w->getX() + x, w->getY() + y);
        return parent->showWindow(w);
    }
    if (w == window)
        return true;
    if (window != nullptr)
    {
        // A window that stays open is not pushed out by one that hides by itself; in the other
        // cases the newcomer replaces it.
        if (!window->canAutoHide() && w->canAutoHide())
            return false;
        hideWindow(window);
    }
    if (frame != nullptr)
    {
        if (frame->menuIsShowing())
            return false;
        // Kept inside the visible part of the frame host, its bottom edge raised by 30 pixels.
        CRect view;
        frame->getViewRect(view);
        view.bottom -= 30;
        int wx = w->getX();
        int wy = w->getY();
        // Right and bottom are corrected before left and top, so an oversized window keeps its top
        // left corner in view. In a view from 0 to 300, a window 200 wide at 150 moves to 100; one
        // 400 wide goes to -100, then back to 0.
        if (wx + w->getWidth() > view.right)
            wx = static_cast<int>(view.right) - w->getWidth();
        if (wx < view.left)
            wx = static_cast<int>(view.left);
        if (wy + w->getHeight() > view.bottom)
            wy = static_cast<int>(view.bottom) - w->getHeight();
        if (wy < view.top)
            wy = static_cast<int>(view.top);
        w->setLocation(wx, wy);
    }
    // While windowOpening runs, getWindow does not report w yet.
    w->windowOpening();
    w->setContainer(this);
    window = w;
    return true;
}

void APanel::hideWindow(AWindow* w)
{
    if (APanel* parent = getContainingPanel())
    {
        parent->hideWindow(w);
        return;
    }
    // Null means whichever window is shown; a window other than the shown one is ignored.
    if (window == nullptr || (w != nullptr && w != window))
        return;
    if (focusedComponent == window)
        focusedComponent = nullptr;
    if (frame != nullptr)
        frame->setDirty(true);
    invalidRect = window->getBounds();
    // The window is let go, not deleted, so its maker still owns it and may show it again.
    window->setOwner(nullptr);
    window = nullptr;
}

AWindow* APanel::getWindow()
{
    if (window != nullptr)
        return window;
    APanel* parent = getContainingPanel();
    return parent != nullptr ? parent->getWindow() : nullptr;
}

void APanel::setAutoScroll(bool value)
{
    if (APanel* parent = getContainingPanel())
    {
        parent->setAutoScroll(value);
        return;
    }
    if (frame != nullptr)
        frame->setAutoScroll(value);
}
