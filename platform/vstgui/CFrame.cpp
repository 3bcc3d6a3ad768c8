/*
 * Keeps the editor's root view drawn, in focus and in step with the host's window. Views leave
 * marks (a dirty flag or invalidArea), idle has updateBackingImage turn them into pixels, and
 * pending repaints then carry these to the window. Mouse calls update the state kept here and the
 * tooltip support, where they concern them, before the container passes them to the children.
 * focusView and tooltipSupport are plain pointers, so a view that leaves must go through
 * forgetView.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"
#include "CTooltipSupport.h"
#include "FramePeer.h"
#include "VSTGUIJuce.h"

#include <utility>

using namespace vstgui_detail;

namespace
{
// Climbs the parent chain from view itself, so a view counts as inside itself; a null view gives
// false.
bool isInside(const CView* view, const CView* ancestor)
{
    for (const CView* v = view; v != nullptr; v = v->getParentView())
        if (v == ancestor)
            return true;
    return false;
}
} // namespace

CFrame::CFrame(const CRect& size, void* window, AEffGUIEditor* editor)
    : CViewContainer(size, nullptr), systemWindow(window), editor(editor)
{
    checkMessageThread("CFrame");
    frame = this;
    d = std::make_unique<Peer>(*this);
    d->resizeBacking(static_cast<int>(size.width()), static_cast<int>(size.height()));
    if (editor)
        editor->attachFrame(this);
    if (window)
        d->embed(window);
    // Sets the frame's own flag, which updateBackingImage reads as a request to draw everything,
    // so the first update fills the whole image.
    CView::setDirty(true);
}

CFrame::~CFrame()
{
    checkMessageThread("~CFrame");
    // Must come first: close still uses the tooltip support and the peer, both of which go below.
    close();
    if (tooltipSupport)
        tooltipSupport->frameGone(this);
    // Cleared before the children go, so that a forgetView during their removal no longer calls
    // the support.
    tooltipSupport = nullptr;
    // The children go while the component still exists: a text field being edited ends its
    // editor inside it.
    removeAll(true);
    if (editor)
        editor->detachFrame(this);
    d.reset();
}

bool CFrame::isOpen() const
{
    // d is null until the constructor has made the peer and again once the destructor resets it.
    return d && d->embedded;
}

void CFrame::close()
{
    checkMessageThread("CFrame::close");
    setFocusView(nullptr);
    d->cancelPopups();
    if (tooltipSupport)
        tooltipSupport->onMouseExited(this);
    d->detach();
}

void CFrame::makeOwnerOf(juce::Component& topLevel)
{
    checkMessageThread("CFrame::makeOwnerOf");
    if (isOpen() && topLevel.isOnDesktop())
        x11SetTransientFor(topLevel, systemWindow);
}

void CFrame::idle()
{
    checkMessageThread("CFrame::idle");
    if (inIdle)
        return;
    // Input that the last idle's flush read ahead of the library comes first, as if the host's
    // loop had handed it over.
    x11DispatchQueuedEvents();
    // Raised only after the queued events have run: an idle called from one of their handlers runs
    // in full, one called from a menu choice or a paint returns at once.
    inIdle = true;
    // Choices and tooltips run before the update, so what they mark dirty is drawn in this same
    // idle.
    d->deliverPendingChoices();
    if (tooltipSupport)
        tooltipSupport->idle(this);
    updateBackingImage();
    if (auto* peer = d->getPeer())
        peer->performAnyPendingRepaintsNow();
    // What this idle (or a paint since the last one) drew is on screen when the host's idle
    // returns. The wait for the server is only for a change: an idle that showed nothing new asks
    // nothing of it, and a host idling an unchanged editor 30 times a second is not woken by it.
    if (std::exchange(d->shownSinceIdle, false))
        x11Flush();
    inIdle = false;
}

bool CFrame::editorKeyDown(VstKeyCode& keyCode)
{
    // With a focus view set, it alone is asked. Only a result of exactly 1 counts as handled.
    return (focusView ? focusView->onKeyDown(keyCode) : CViewContainer::onKeyDown(keyCode)) == 1;
}

bool CFrame::editorKeyUp(VstKeyCode& keyCode)
{
    return (focusView ? focusView->onKeyUp(keyCode) : CViewContainer::onKeyUp(keyCode)) == 1;
}

void CFrame::doIdleStuff()
{
    idle();
}

void CFrame::beginEdit(long index)
{
    if (editor)
        editor->beginEdit(static_cast<VstInt32>(index));
}

void CFrame::endEdit(long index)
{
    if (editor)
        editor->endEdit(static_cast<VstInt32>(index));
}

CDrawContext* CFrame::createDrawContext()
{
    return new CDrawContext(this);
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r = rect;
    r.bound(CRect(0, 0, size.width(), size.height()));
    // One rectangle holds all waiting areas: in a 200 x 100 frame, (0, 0, 10, 10) and (190, 90,
    // 200, 100) together redraw the whole frame.
    invalidArea.unite(r);
}

void CFrame::updateBackingImage()
{
    CDrawContext context(this);
    if (CView::isDirty())
    {
        invalidArea = CRect();
        drawRect(&context, CRect(0, 0, size.width(), size.height()));
        return;
    }
    if (!invalidArea.isEmpty())
    {
        const CRect area = invalidArea;
        // Emptied before drawing, so an area invalidated while drawing stays for the next update.
        invalidArea = CRect();
        drawRect(&context, area);
    }
    update(&context);
}

bool CFrame::writePNG(const char* path)
{
    if (path == nullptr)
        return false;
    const juce::File file(juce::String::fromUTF8(path));
    // JUCE's file stream appends to an existing file, so an old image has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The status is read after the flush, so an error that appears only when buffered bytes reach
    // the disk also gives false.
    return png.writeImageToStream(vstgui_juce::renderFrame(*this), out) && (out.flush(), out.getStatus().wasOk());
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    checkMessageThread("CFrame::setSize");
    if (width <= 0 || height <= 0)
        return false;
    size.setWidth(width);
    size.setHeight(height);
    mouseableArea = size;
    d->resizeBacking(static_cast<int>(width), static_cast<int>(height));
    CView::setDirty(true);
    return true;
}

bool CFrame::getSize(CRect& rect) const
{
    rect = size;
    return true;
}

bool CFrame::getPosition(CCoord& x, CCoord& y) const
{
    if (!d->isOnDesktop())
        return false;
    const auto p = d->getScreenPosition();
    x = p.x;
    y = p.y;
    return true;
}

// The flag is ignored, since setSize itself marks the whole frame dirty.
void CFrame::setViewSize(const CRect& rect, bool)
{
    size.left = rect.left;
    size.top = rect.top;
    setSize(rect.width(), rect.height());
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    // Stored before the old view is told, so a nested call starts from the new one. Going from A
    // to B, if A's looseFocus picks C, B gets looseFocus without a takeFocus, C takes the focus,
    // and the check below skips B.
    focusView = view;
    if (old)
        old->looseFocus();
    // looseFocus may have moved the focus itself (a listener reacting to an ended edit).
    if (view && focusView == view)
        view->takeFocus();
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const
{
    where = mousePosition;
    return true;
}

long CFrame::getCurrentMouseButtons() const
{
    return mouseButtons;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons)
{
    checkMessageThread("CFrame::onMouseDown");
    mousePosition = where;
    mouseButtons = buttons;
    if (tooltipSupport)
        tooltipSupport->onMouseDown(this, where);
    if (focusView)
    {
        // A click outside the focus view ends its focus before the click is dispatched. The view's
        // rectangle is first moved to frame coordinates: (10, 20, 60, 40) in a container at (100,
        // 50) becomes (110, 70, 160, 90).
        CRect r = focusView->getViewSize();
        CPoint topLeft = r.getTopLeft();
        focusView->localToFrame(topLeft);
        r.moveTo(topLeft);
        if (!r.pointInside(where))
            setFocusView(nullptr);
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons)
{
    mousePosition = where;
    const auto result = CViewContainer::onMouseUp(where, buttons);
    // Cleared after the dispatch, so handlers of the release can still ask which buttons were
    // down.
    mouseButtons = 0;
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    mousePosition = where;
    mouseButtons = buttons;
    if (tooltipSupport)
        tooltipSupport->onMouseMoved(this, where);
    return CViewContainer::onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const long& buttons)
{
    if (tooltipSupport)
        tooltipSupport->onMouseExited(this);
    return CViewContainer::onMouseExited(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    mousePosition = where;
    return CViewContainer::onWheel(where, distance, buttons);
}

bool CFrame::removeView(CView* view, const bool& withForget)
{
    return CViewContainer::removeView(view, withForget);
}

void CFrame::forgetView(CView* view)
{
    // Also catches a focus view nested in the leaving container. The pointer is dropped directly,
    // so the leaving view gets no looseFocus call.
    if (focusView && isInside(focusView, view))
        focusView = nullptr;
    if (tooltipSupport)
        tooltipSupport->viewRemoved(view);
}
