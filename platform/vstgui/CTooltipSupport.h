#pragma once

#include "CRect.h"

class CBitmap;
class CFrame;
class CView;

// Shows a view's tooltip (its kCViewTooltipAttribute text) when the pointer has rested on the view
// for `delay` milliseconds: a small label below and to the right of the pointer, inside the frame.
// Any press, a move onto another view or the pointer leaving the frame hides it. Time comes from
// the layer's clock (VSTGUIClock), checked at the frame's idle.
//
// Made for one frame, which it watches from construction to destruction.
class CTooltipSupport
{
public:
    CTooltipSupport(CFrame* frame, CBitmap* background = nullptr, long delay = 1000);
    ~CTooltipSupport();
    CTooltipSupport(const CTooltipSupport&) = delete;
    CTooltipSupport& operator=(const CTooltipSupport&) = delete;

    // Called by the frame.
    void onMouseMoved(CFrame* frame, const CPoint& where);
    void onMouseDown(CFrame* frame, const CPoint& where);
    void onMouseExited(CFrame* frame);
    void idle(CFrame* frame);
    // The view left the frame: forget it.
    void viewRemoved(CView* view);
    // The frame is being deleted: the support watches nothing from now on.
    void frameGone(CFrame* frame);

    // The text shown now, or null.
    const char* shownText() const;
    long getDelay() const { return delay; }

    struct Label;

private:
    void hide();

    CFrame* frame = nullptr;
    CBitmap* background = nullptr;
    long delay = 1000;
    CView* currentView = nullptr;
    CPoint lastPoint;
    long long restSince = -1;
    Label* label = nullptr;
};
