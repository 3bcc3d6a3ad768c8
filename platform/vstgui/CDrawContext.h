#pragma once

#include "CColor.h"
#include "CFontDesc.h"
#include "CRect.h"
#include "CReferenceCounter.h"

#include <memory>

class CFrame;

// Draws into an image with JUCE's software renderer: the frame's backing image (a context made by
// the frame), or an off-screen image of its own (COffscreenContext).
//
// Coordinates: every position given to a context is moved by the context's offset (set by
// containers while their children draw), and the clip rectangle is given in the same moved
// coordinates. Outside the clip nothing changes.
//
// Pixels: a filled rectangle covers left .. right - 1 by top .. bottom - 1; a stroked one draws its
// outline through the corner points themselves, so its right column is at `right` and its bottom
// row at `bottom`. Lines include both end points, so a line from a point to itself marks that pixel.
// Except in kAntialias mode shapes cover whole pixels, and in kXorMode they invert the pixels they
// cover (see CDrawMode).
class CDrawContext : public CReferenceCounter
{
public:
    // A context on the frame's backing image; what it draws reaches the screen when the context is
    // released (forget) or at the frame's next idle.
    explicit CDrawContext(CFrame* frame);
    ~CDrawContext() override;

    // ---- state --------------------------------------------------------------------------------
    void setLineStyle(CLineStyle style);
    CLineStyle getLineStyle() const;
    void setLineWidth(CCoord width);
    CCoord getLineWidth() const;
    void setDrawMode(CDrawMode mode);
    CDrawMode getDrawMode() const;

    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    // The clip becomes the whole image.
    void resetClipRect();

    void setFillColor(const CColor color);
    CColor getFillColor() const;
    void setFrameColor(const CColor color);
    CColor getFrameColor() const;
    void setFontColor(const CColor color);
    CColor getFontColor() const;

    // size 0 keeps the font's own size, style -1 its own style. The context keeps the font by
    // reference while it is set.
    void setFont(CFontRef font, const long& size = 0, const long& style = -1);
    CFontRef getFont() const;
    long getFontSize() const;
    long getFontStyle() const;

    // Added to every position drawn from now on.
    void setOffset(const CPoint& offset);
    const CPoint& getOffset() const;

    // ---- shapes -------------------------------------------------------------------------------
    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    const CPoint& getPoint() const;
    // numberOfLines pairs of points.
    void drawLines(const CPoint* points, const long& numberOfLines);
    void drawPolygon(const CPoint* points, const long& numberOfPoints,
                     const CDrawStyle drawStyle = kDrawStroked);
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillRect(const CRect& rect);
    // The ellipse inside the rectangle, corners included as for a stroked rectangle; a rectangle
    // shrunk to a point marks that point.
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillEllipse(const CRect& rect);
    void drawPoint(const CPoint& point, const CColor color);

    // ---- text ---------------------------------------------------------------------------------
    // Width in pixels of the text in the current font.
    CCoord getStringWidth(const char* text);
    // The same for a font given as setFont takes it, without a context (a window sizing itself to
    // its text before it is shown).
    static CCoord getStringWidth(const char* text, CFontRef font, long size, long style);
    // The text in the font colour, centred vertically in the rectangle and aligned horizontally;
    // clipped to the rectangle. An opaque call first fills the rectangle with the fill colour.
    void drawString(const char* text, const CRect& rect, const short opaque = false,
                    const CHoriTxtAlign hAlign = kCenterText);
    // The text with its baseline starting at the point.
    void drawString(const char* text, const CPoint& point, bool antialias = true);

    CFrame* getFrame() const;
    // Width and height of the image drawn into.
    CCoord getImageWidth() const;
    CCoord getImageHeight() const;

    struct Impl;
    Impl& impl() const { return *d; }

protected:
    // For the off-screen context: an image of its own, filled with the colour.
    CDrawContext(CFrame* frame, CCoord width, CCoord height, const CColor background);

private:
    std::unique_ptr<Impl> d;
};
