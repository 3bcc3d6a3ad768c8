#pragma once

#include "CControl.h"

// A momentary button: its bitmap holds two images stacked vertically (released, pressed), each
// heightOfOneImage tall (the view's height unless given). A left press sets the value to max and
// tells the listener; the release (or the pointer leaving the button while pressed) sets it back
// to min and tells the listener again. Both values are bracketed by one edit gesture.
class CKickButton : public CControl
{
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));
    CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CKickButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

private:
    CPoint offset;
    CCoord heightOfOneImage = 0;
    float valueAtPress = 0.0f;
};
