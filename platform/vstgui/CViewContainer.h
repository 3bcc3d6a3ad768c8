#pragma once

#include "CColor.h"
#include "CView.h"

#include <vector>

// A view holding views. Children are drawn in the order they were added (the last one on top) and
// get the mouse in the reverse order; their rectangles, and the points they receive, are relative
// to the container's top-left corner. A press that a child takes captures the mouse: moves and the
// release go to that child until the release.
//
// Ownership: the container holds the one reference its caller created; removeView with withForget
// (the default) and the container's destructor release children with forget.
class CViewContainer : public CView
{
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    virtual bool addView(CView* view);
    // As addView, with the area the child takes the mouse in (container coordinates).
    virtual bool addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(children.size()); }
    CView* getView(long index) const;
    // The topmost visible child under the point (container coordinates), or null; with deep,
    // the search goes on into child containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(const CColor color);
    CColor getBackgroundColor() const { return backgroundColor; }
    // The background bitmap is drawn from this point of the bitmap.
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    // Draws the container's background (colour, then bitmap) in rect (container coordinates of the
    // container's own parent, like the view size).
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Redraws only the dirty children (each over the container's background when transparent),
    // then marks them clean.
    virtual void update(CDrawContext* context);
    bool isDirty() const override;
    void setDirty(const bool state = true) override;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

protected:
    std::vector<CView*> children;
    CColor backgroundColor = kTransparentCColor;
    CPoint backgroundOffset;
    // The child that took the last press, until its release.
    CView* mouseDownView = nullptr;
    // The child the pointer was last over, for enter and exit.
    CView* mouseOverView = nullptr;
};
