/*
 * Draws one frame of a vertical strip, picked from the control's value at each redraw. No frame
 * number is stored, so a new value, range or frame count takes effect at the next draw.
 */
#include "CMovieBitmap.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <algorithm>
#include <cmath>

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage)
{
    setMouseEnabled(false);
}

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                           const CPoint& offset)
    : CMovieBitmap(size, listener, tag, 1, size.height(), background, offset)
{
}

CMovieBitmap::~CMovieBitmap() = default;

void CMovieBitmap::draw(CDrawContext* context)
{
    if (background)
    {
        const float range = vmax - vmin;
        // An empty range would divide by zero, so it shows the first frame.
        const float normal = range != 0.0f ? std::clamp((value - vmin) / range, 0.0f, 1.0f) : 0.0f;
        const long frames = std::max<long>(1, subPixmaps);
        // With 5 frames and a normalized value of 0.6, 0.6 × 4 = 2.4 rounds to frame 2, whose top
        // is two image heights down.
        const long image = std::clamp(static_cast<long>(std::lround(normal * static_cast<float>(frames - 1))), 0L, frames - 1);
        const CPoint from(offset.x, offset.y + image * heightOfOneImage);
        if (transparent)
            background->drawTransparent(context, size, from);
        else
            background->draw(context, size, from);
    }
    setDirty(false);
}
