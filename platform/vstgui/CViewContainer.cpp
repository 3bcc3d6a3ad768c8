/*
 * Keeps an ordered list of child views and passes drawing, mouse, wheel and key calls on to them.
 * Each entry point shifts points or rectangles from the parent's coordinates by the container's
 * origin, so nested containers repeat the step one level down. Drawing walks the list forwards and
 * input walks it backwards, so the child painted last is asked first. Dirty marks link changes to
 * redraws: update looks for marked children, and drawRect paints an area and clears marks. Two
 * pointers, for the pressed and the hovered child, carry mouse state between calls and must be
 * cleared when a child leaves.
 */
#include "CViewContainer.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

#include <algorithm>

namespace
{
// The container's rectangle in its parent's coordinates. The frame is the coordinate system itself:
// its rectangle is (0, 0, width, height).
CRect boundsInParent(const CViewContainer& c)
{
    // A frame placed at (100, 50, 500, 350) yields (0, 0, 400, 300), so its children are not
    // shifted by the frame's own position. Having no parent is not enough: a container not yet
    // placed keeps its view size.
    const CRect& r = c.getViewSize();
    if (c.getParentView() == nullptr && static_cast<const CView*>(c.getFrame()) == &c)
        return CRect(0, 0, r.width(), r.height());
    return r;
}

// Where the children are measured from, in the parent's coordinates.
CPoint originOf(const CViewContainer& c)
{
    return boundsInParent(c).getTopLeft();
}
} // namespace

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size)
{
    this->frame = frame;
    setBackground(background);
}

// Virtual calls made here reach this class's removeAll and removeView, not a subclass's overrides.
// A child that must outlive the container has to be taken out earlier with withForget false.
CViewContainer::~CViewContainer()
{
    removeAll(true);
}

bool CViewContainer::addView(CView* view)
{
    // A refused view stays the caller's to release. Duplicates are refused because a view listed
    // twice would be forgotten twice on removal.
    if (view == nullptr || isChild(view))
        return false;
    children.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

bool CViewContainer::addView(CView* view, const CRect& area, bool enabled)
{
    if (!addView(view))
        return false;
    view->setMouseableArea(area);
    view->setMouseEnabled(enabled);
    return true;
}

// The order matters: pointers to the child are dropped first, then its area is invalidated while
// it is still listed, then it leaves the list and is told so. Forgetting comes last because it may
// destroy the view.
bool CViewContainer::removeView(CView* view, const bool& withForget)
{
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    if (frame && static_cast<CView*>(frame) != view)
        frame->forgetView(view);
    // Without these two resets the next move or release would be sent to a view that is no longer
    // a child, or no longer exists.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (mouseOverView == view)
        mouseOverView = nullptr;
    // Its area shows what lies under it from now on.
    view->invalid();
    // The iterator was found at the top, so nothing called before this point may add or remove
    // children.
    children.erase(it);
    view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(const bool& withForget)
{
    // Ends only because each removeView call shortens the list; an override that keeps the child
    // would loop forever.
    while (!children.empty())
        removeView(children.back(), withForget);
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const
{
    return index >= 0 && index < getNbViews() ? children[static_cast<size_t>(index)] : nullptr;
}

// The point is taken in the parent's coordinates, as in the mouse methods: with the container at
// (10, 20), a point (15, 26) is compared with the children as (5, 6). A deep search that finds
// nothing inside a child container answers that container itself. Children with the mouse disabled
// are found too.
CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    CPoint local = where;
    const CPoint o = originOf(*this);
    local.offset(-o.x, -o.y);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (!v->isVisible() || !v->getViewSize().pointInside(local))
            continue;
        if (deep)
            if (auto* c = dynamic_cast<CViewContainer*>(v))
                if (CView* inner = c->getViewAt(local, true))
                    return inner;
        return v;
    }
    return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor color)
{
    // Marks the container itself, which makes the parent's update redraw it whole instead of just
    // its dirty children.
    backgroundColor = color;
    setDirty(true);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (rect.isEmpty())
        return;
    if (backgroundColor != kTransparentCColor)
    {
        const CColor fill = context->getFillColor();
        context->setFillColor(backgroundColor);
        context->fillRect(rect);
        context->setFillColor(fill);
    }
    if (background)
    {
        // The bitmap stays fixed to the container whichever part is redrawn: with the origin at
        // (10, 20), no offset and a rect starting at (30, 25), drawing starts from bitmap point
        // (20, 5).
        const CPoint o = originOf(*this);
        background->draw(context, rect,
                         CPoint(rect.left - o.x + backgroundOffset.x, rect.top - o.y + backgroundOffset.y));
    }
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, boundsInParent(*this));
}

// Takes the area in the parent's coordinates. For a container at (10, 20, 110, 70), an update of
// (0, 0, 50, 40) is cut to (10, 20, 50, 40) and becomes (0, 0, 40, 20) for the children; a child
// at (30, 10, 60, 30) then draws (30, 10, 40, 20).
void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect area = updateRect;
    area.bound(boundsInParent(*this));
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = area;
    clip.bound(oldClip);
    if (clip.isEmpty())
        return;
    context->setClipRect(clip);
    drawBackgroundRect(context, clip);

    const CPoint oldOffset = context->getOffset();
    const CPoint o = originOf(*this);
    context->setOffset(CPoint(oldOffset.x + o.x, oldOffset.y + o.y));
    CRect local = clip;
    local.offset(-o.x, -o.y);
    for (CView* v : children)
    {
        if (!v->isVisible() || !v->getViewSize().rectOverlap(local))
            continue;
        CRect childArea = v->getViewSize();
        childArea.bound(local);
        context->setClipRect(childArea);
        v->drawRect(context, childArea);
        v->setDirty(false);
    }
    // The offset goes back before the clip, since oldClip was read under the old offset.
    context->setOffset(oldOffset);
    context->setClipRect(oldClip);
    CView::setDirty(false);
}

// This container's own mark is not tested here, yet it is cleared at the end, so a caller has to
// check it first and use drawRect when it is set, as the nested branch below does.
void CViewContainer::update(CDrawContext* context)
{
    const CPoint oldOffset = context->getOffset();
    CRect oldClip;
    context->getClipRect(oldClip);
    const CPoint o = originOf(*this);
    const CPoint inner(oldOffset.x + o.x, oldOffset.y + o.y);
    for (CView* v : children)
    {
        if (!v->isVisible())
            continue;
        // Compared in the parent's coordinates because oldClip is in them; it is shifted back by
        // the origin once the inner offset is set.
        CRect inParent = v->getViewSize();
        inParent.offset(o.x, o.y);
        inParent.bound(oldClip);
        if (auto* c = dynamic_cast<CViewContainer*>(v))
        {
            // A container marked dirty itself is drawn whole; else only its dirty children.
            context->setOffset(inner);
            CRect innerClip = inParent;
            innerClip.offset(-o.x, -o.y);
            context->setClipRect(innerClip);
            // The qualified call reads only the child container's own mark. The virtual isDirty is
            // also true for a dirty grandchild and would force a full redraw.
            if (c->CView::isDirty())
                c->drawRect(context, c->getViewSize());
            else
                c->update(context);
            context->setOffset(oldOffset);
            context->setClipRect(oldClip);
            continue;
        }
        if (!v->isDirty())
            continue;
        if (!inParent.isEmpty() && v->isTransparent())
        {
            // What lies beneath a transparent view shows through it: the area is drawn whole, the
            // background and every view in it in their order (the drawing clears their marks).
            context->setClipRect(oldClip);
            // The offset must still be the parent's here, because drawRect adds the origin itself.
            drawRect(context, inParent);
            context->setOffset(oldOffset);
            context->setClipRect(oldClip);
            continue;
        }
        if (!inParent.isEmpty())
        {
            context->setClipRect(inParent);
            context->setOffset(inner);
            CRect childArea = inParent;
            childArea.offset(-o.x, -o.y);
            context->setClipRect(childArea);
            v->drawRect(context, childArea);
            context->setOffset(oldOffset);
            context->setClipRect(oldClip);
        }
        // Also reached when the child lies wholly outside the clip, so an unseen child does not
        // keep the container dirty.
        v->setDirty(false);
    }
    CView::setDirty(false);
}

bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    // Hidden children are left out because update skips them; their marks would otherwise never
    // let the container become clean. The call is virtual, so nested containers are searched as
    // well.
    for (CView* v : children)
        if (v->isVisible() && v->isDirty())
            return true;
    return false;
}

void CViewContainer::setDirty(const bool state)
{
    // Children keep their own marks, whichever state is set.
    CView::setDirty(state);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    const CPoint o = originOf(*this);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        // Made afresh for each child, since a child gets the point by reference and may change it
        // before declining the press.
        CPoint local(where.x - o.x, where.y - o.y);
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons))
            continue;
        const CMouseEventResult result = v->onMouseDown(local, buttons);
        if (result == kMouseEventHandled)
        {
            mouseDownView = v;
            return result;
        }
        // The press is used up, but no capture starts, so later moves go by the pointer's
        // position.
        if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    if (mouseDownView == nullptr)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    // Cleared before the call, so the capture is already over if the child's handler calls back
    // into the container.
    mouseDownView = nullptr;
    const CPoint o = originOf(*this);
    CPoint local(where.x - o.x, where.y - o.y);
    return v->onMouseUp(local, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    const CPoint o = originOf(*this);
    CPoint local(where.x - o.x, where.y - o.y);
    // A captured child gets moves even outside its rectangle. Hover tracking pauses meanwhile, so
    // enter and exit calls wait for the first move after the release.
    if (mouseDownView)
        return mouseDownView->onMouseMoved(local, buttons);
    CView* over = nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible() && (*it)->getMouseEnabled() && (*it)->hitTest(local, buttons))
        {
            over = *it;
            break;
        }
    // The old child hears its exit before the new one hears its enter; moving onto bare background
    // gives an exit only.
    if (over != mouseOverView)
    {
        if (mouseOverView)
        {
            CPoint p = local;
            mouseOverView->onMouseExited(p, buttons);
        }
        mouseOverView = over;
        if (over)
        {
            CPoint p = local;
            over->onMouseEntered(p, buttons);
        }
    }
    return over ? over->onMouseMoved(local, buttons) : kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseExited(CPoint& where, const long& buttons)
{
    if (mouseOverView)
    {
        const CPoint o = originOf(*this);
        CPoint local(where.x - o.x, where.y - o.y);
        CView* v = mouseOverView;
        mouseOverView = nullptr;
        v->onMouseExited(local, buttons);
    }
    return kMouseEventHandled;
}

// Only the topmost child hit is asked; unlike a press, a wheel turn it declines does not fall
// through to the one below.
bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    const CPoint o = originOf(*this);
    const CPoint local(where.x - o.x, where.y - o.y);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* v = *it;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons))
            return v->onWheel(local, distance, buttons);
    }
    return false;
}

// An answer of 1 means the key was used and ends the search; -1 tells the caller that no child
// wanted it.
long CViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible() && (*it)->onKeyDown(keyCode) == 1)
            return 1;
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible() && (*it)->onKeyUp(keyCode) == 1)
            return 1;
    return -1;
}

bool CViewContainer::attached(CView* parent)
{
    CView::attached(parent);
    // Children made before the container was placed learn its frame now.
    for (CView* v : children)
        v->attached(this);
    return true;
}

bool CViewContainer::removed(CView* parent)
{
    // The children stay in the list and are attached again if the container is placed anew, so
    // only the mouse state is dropped.
    mouseDownView = nullptr;
    mouseOverView = nullptr;
    return CView::removed(parent);
}
