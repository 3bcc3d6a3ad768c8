#pragma once

#include "CColor.h"
#include "CRect.h"
#include "CReferenceCounter.h"

#include <memory>

class CDrawContext;
class CFrame;

// Which bitmap resource to load: its number.
struct CResourceDescription
{
    long id = 0;
    CResourceDescription(long id) : id(id) {}
};

// An image loaded from the PNG resource of a number (see BitmapResources), or a blank one of a
// given size. A number without a resource gives an unloaded bitmap: its size is 0 × 0 and every
// draw call draws nothing.
//
// The three draw calls copy the part of the bitmap that starts at `offset` into `rect` of the
// context (moved by the context's offset and limited by its clip); nothing is drawn beyond the
// bitmap's own edges. The bitmap's own alpha is respected by all three.
class CBitmap : public CReferenceCounter
{
public:
    CBitmap(const CResourceDescription& description);
    // A blank bitmap (transparent black) of that size.
    CBitmap(CFrame& frame, CCoord width, CCoord height);
    ~CBitmap() override;

    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    // As draw, leaving out every pixel of the transparent colour (red, green and blue compared;
    // the colour's alpha does not matter). Without a transparent colour, as draw.
    void drawTransparent(CDrawContext* context, const CRect& rect,
                         const CPoint& offset = CPoint(0, 0));
    // As draw, mixed over what is there at alpha / 255 (255 draws as draw, 0 draws nothing). The
    // transparent colour, when set, is left out too.
    void drawAlphaBlend(CDrawContext* context, const CRect& rect,
                        const CPoint& offset = CPoint(0, 0), unsigned char alpha = 128);

    CCoord getWidth() const;
    CCoord getHeight() const;
    bool isLoaded() const;
    const CResourceDescription& getResourceDescription() const { return description; }

    void setTransparentColor(const CColor color);
    CColor getTransparentColor() const;
    bool hasTransparentColor() const;

    struct Impl;
    Impl& impl() const { return *d; }

private:
    CResourceDescription description;
    std::unique_ptr<Impl> d;
};
