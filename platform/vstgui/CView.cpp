/*
 * Gives views their default behaviour around a rectangle, a dirty flag, a counted background
 * bitmap, links to parent and frame, and byte attributes. A change is announced in two ways:
 * setDirty only marks the view, while invalid hands its rectangle, converted to frame coordinates,
 * to the frame. Both the conversion and the request rely on the links set by attached; without a
 * frame, invalid just clears the flag. Mouse and key handlers report the event as unused unless a
 * subclass overrides them.
 */
#include "CView.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "CViewContainer.h"

#include <algorithm>
#include <cstring>

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView()
{
    if (background)
        background->forget();
}

void CView::draw(CDrawContext*) {}

void CView::drawRect(CDrawContext* context, const CRect&)
{
    draw(context);
}

void CView::setDirty(const bool state)
{
    dirty = state;
}

void CView::invalid()
{
    // The request by rectangle replaces the flag, so a caller that wants the view dirty as well
    // must set it afterwards, as setViewSize and setVisible do.
    setDirty(false);
    if (frame)
    {
        CRect r = size;
        CPoint topLeft = r.getTopLeft();
        localToFrame(topLeft);
        r.moveTo(topLeft);
        frame->invalidRect(r);
    }
}

void CView::setBackground(CBitmap* newBackground)
{
    if (newBackground == background)
        return;
    // The view holds a reference of its own, dropped at the next change or in the destructor; the
    // caller's reference stays the caller's to release.
    if (newBackground)
        newBackground->remember();
    if (background)
        background->forget();
    background = newBackground;
    setDirty(true);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const long&) { return kMouseEventNotImplemented; }
bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }
long CView::onKeyDown(VstKeyCode&) { return -1; }
long CView::onKeyUp(VstKeyCode&) { return -1; }

bool CView::hitTest(const CPoint& where, const long)
{
    return mouseableArea.pointInside(where);
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    // Must run while size still holds the old rectangle, so that the place the view leaves is
    // redrawn; the second call covers the new place.
    if (invalidate)
        invalid();
    // The mouseable area follows a view whose area was its whole rectangle.
    if (mouseableArea == size)
        mouseableArea = rect;
    size = rect;
    if (invalidate)
        invalid();
    setDirty(true);
}

void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    visible = state;
    // The area shows what lies under the view now, or the view again.
    invalid();
    setDirty(true);
}

// Changes the point in place. The loop stops before the topmost view, whose origin is not added:
// in a container at (10, 20) directly under it, (3, 4) becomes (13, 24).
CPoint& CView::localToFrame(CPoint& point) const
{
    // Container coordinates → frame coordinates: add the origins of the containers above.
    for (const CView* p = parentView; p != nullptr && p->parentView != nullptr; p = p->parentView)
        point.offset(p->size.left, p->size.top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CView* p = parentView; p != nullptr && p->parentView != nullptr; p = p->parentView)
        point.offset(-p->size.left, -p->size.top);
    return point;
}

bool CView::attached(CView* parent)
{
    parentView = parent;
    if (parent)
        frame = parent->getFrame();
    setDirty(true);
    return true;
}

bool CView::removed(CView*)
{
    parentView = nullptr;
    return true;
}

AEffGUIEditor* CView::getEditor() const
{
    return frame ? frame->getEditor() : nullptr;
}

void CView::doIdleStuff()
{
    if (frame)
        frame->doIdleStuff();
}

bool CView::setAttribute(const CViewAttributeID id, const long inSize, const void* inData)
{
    // Size 0 with null data is accepted and stores an empty entry, which getAttributeSize then
    // finds with size 0.
    if (inSize < 0 || (inSize > 0 && inData == nullptr))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(inData);
    attributes[id].assign(bytes, bytes + inSize);
    return true;
}

bool CView::getAttributeSize(const CViewAttributeID id, long& outSize) const
{
    const auto it = attributes.find(id);
    if (it == attributes.end())
        return false;
    outSize = static_cast<long>(it->second.size());
    return true;
}

bool CView::getAttribute(const CViewAttributeID id, const long inSize, void* outData, long& outSize) const
{
    const auto it = attributes.find(id);
    // A buffer that is too small gets nothing rather than a cut copy, and outSize is left as it
    // was on failure.
    if (it == attributes.end() || outData == nullptr || inSize < static_cast<long>(it->second.size()))
        return false;
    std::memcpy(outData, it->second.data(), it->second.size());
    outSize = static_cast<long>(it->second.size());
    return true;
}

bool CView::removeAttribute(const CViewAttributeID id)
{
    return attributes.erase(id) > 0;
}
