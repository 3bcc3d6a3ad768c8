#pragma once

#include "CControl.h"

// A toggle: its bitmap holds two images of the view's height stacked vertically (off, on). A left
// press flips the value between min and max and tells the listener, inside one edit gesture.
class COnOffButton : public CControl
{
public:
    // The listener is told after the view asked to be redrawn, or before with kPreListenerUpdate.
    static constexpr long kPostListenerUpdate = 0;
    static constexpr long kPreListenerUpdate = 1 << 0;

    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = kPostListenerUpdate);
    ~COnOffButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    long getStyle() const { return style; }
    void setStyle(long newStyle) { style = newStyle; }

private:
    long style = kPostListenerUpdate;
};
