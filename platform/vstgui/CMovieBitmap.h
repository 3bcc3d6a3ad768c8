#pragma once

#include "CControl.h"

// Shows one of several images stacked vertically in its bitmap, chosen by the value: image
// round(value × (subPixmaps − 1)) with the value taken between min and max. Takes no mouse.
class CMovieBitmap : public CControl
{
public:
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    // One image, of the view's height.
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 const CPoint& offset = CPoint(0, 0));
    ~CMovieBitmap() override;

    void draw(CDrawContext* context) override;

    long getNumSubPixmaps() const { return subPixmaps; }
    void setNumSubPixmaps(long count) { subPixmaps = count; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }

private:
    CPoint offset;
    long subPixmaps = 1;
    CCoord heightOfOneImage = 0;
};
