#pragma once

#include "CDrawContext.h"

// A context on an image of its own, which can be copied into another context. The frame may be
// null: an off-screen context needs no window (headless drawing and tests use that).
class COffscreenContext : public CDrawContext
{
public:
    COffscreenContext(CFrame* frame, long width, long height,
                      const CColor backgroundColor = kBlackCColor);
    ~COffscreenContext() override;

    // Copies this image into `context`: the pixels from `srcOffset` on fill `destRect` of the other
    // context (moved by its offset, limited by its clip). Parts of destRect beyond this image are
    // left untouched.
    void copyFrom(CDrawContext* context, CRect destRect, CPoint srcOffset = CPoint(0, 0));

    CCoord getWidth() const { return getImageWidth(); }
    CCoord getHeight() const { return getImageHeight(); }
};
