#pragma once

#include "CRect.h"
#include "CReferenceCounter.h"
#include "VSTGUIDefs.h"
#include "VstAbi.h"

#include <map>
#include <vector>

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;
class AEffGUIEditor;

// Base of everything placed in a frame. Its rectangle (the view size) is in the coordinates of its
// parent container, and so are the points of the mouse calls it receives.
//
// Drawing: a view that changed marks itself dirty (setDirty) or asks for its area to be redrawn
// (invalid); the frame redraws dirty views into its backing image at its next idle and shows the
// result. A view draws only in draw / drawRect, with the context's offset already set to its
// container's origin.
class CView : public CReferenceCounter
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // ---- drawing ------------------------------------------------------------------------------
    virtual void draw(CDrawContext* context);
    // Draws the part inside updateRect (container coordinates); the default draws the whole view.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual void setDirty(const bool state = true);
    virtual bool isDirty() const { return dirty; }
    // Asks the frame to redraw this view's rectangle (and what lies under it) at its next idle.
    virtual void invalid();
    // A transparent view has its container's background drawn under it before it draws.
    virtual bool isTransparent() const { return transparent; }
    virtual void setTransparency(bool state) { transparent = state; }
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }

    // ---- mouse and keys -----------------------------------------------------------------------
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    // One notch of the wheel is a distance of 1 (positive away from the user).
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    // 1 when the key was used, -1 when not.
    virtual long onKeyDown(VstKeyCode& keyCode);
    virtual long onKeyUp(VstKeyCode& keyCode);
    // Whether a press at `where` (container coordinates) is for this view.
    virtual bool hitTest(const CPoint& where, const long buttons = -1);
    void setMouseEnabled(const bool state = true) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const { return rect = mouseableArea; }
    const CRect& getMouseableArea() const { return mouseableArea; }

    // ---- focus --------------------------------------------------------------------------------
    // The frame calls these when the view becomes or stops being its focus view.
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    virtual bool wantsFocus() const { return false; }

    // ---- place --------------------------------------------------------------------------------
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    CRect& getViewSize(CRect& rect) const { return rect = size; }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }

    // Between frame coordinates and this view's container coordinates.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;

    // ---- tree ---------------------------------------------------------------------------------
    // Called by a container when the view is added to it and when it is removed.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return parentView != nullptr; }
    CView* getParentView() const { return parentView; }
    CFrame* getFrame() const { return frame; }
    AEffGUIEditor* getEditor() const;
    // Runs the frame's idle step now (redraws what is dirty and shows it).
    void doIdleStuff();

    // ---- attributes ---------------------------------------------------------------------------
    // Bytes kept under an identifier (the tooltip is the text under kCViewTooltipAttribute,
    // its terminating zero included in the size).
    bool setAttribute(const CViewAttributeID id, const long inSize, const void* inData);
    bool getAttributeSize(const CViewAttributeID id, long& outSize) const;
    bool getAttribute(const CViewAttributeID id, const long inSize, void* outData,
                      long& outSize) const;
    bool removeAttribute(const CViewAttributeID id);

protected:
    friend class CViewContainer;
    friend class CFrame;

    CRect size;
    CRect mouseableArea;
    CFrame* frame = nullptr;
    CView* parentView = nullptr;
    CBitmap* background = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
    bool transparent = false;
    bool visible = true;

private:
    std::map<CViewAttributeID, std::vector<unsigned char>> attributes;
};
