/*
 * Draws a control's value as text over a bitmap or a filled rectangle. draw formats the number and
 * passes it to drawText, which derived classes can call with a text and bitmap of their own, as
 * COptionMenu does. The setters store a look and mark the view dirty, so the change shows at the
 * next redraw.
 */
#include "CParamDisplay.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <cstdio>

// Starts without a listener and with tag 0; a derived class that reports changes sets both itself,
// as COptionMenu does.
CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, const long style)
    : CControl(size, nullptr, 0, background), font(kNormalFont), style(style)
{
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::draw(CDrawContext* context)
{
    char text[32];
    // A number too long for the buffer is cut to 31 characters and still terminated.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    drawText(context, (style & kNoTextStyle) ? nullptr : text, background);
    setDirty(false);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* backgroundBitmap)
{
    if (style & kNoDrawStyle)
        return;
    // A bitmap takes precedence over the back colour, which is filled in only when neither the
    // text, the view nor the colour itself is transparent.
    if (backgroundBitmap)
        backgroundBitmap->draw(context, size, CPoint(0, 0));
    else if (!textTransparent && !transparent && backColor != kTransparentCColor)
    {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    if (text == nullptr || *text == 0)
        return;
    context->setFont(font);
    context->setFontColor(fontColor);
    CRect textRect = size;
    textRect.inset(2, 0);
    context->drawString(text, textRect, false, horiAlign);
}

void CParamDisplay::setFont(CFontRef newFont)
{
    // Null selects the default font, because drawText passes the font on without a test.
    font = newFont ? newFont : kNormalFont;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor color)
{
    fontColor = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor color)
{
    backColor = color;
    setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor color)
{
    frameColor = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign = align;
    setDirty(true);
}

void CParamDisplay::setTextTransparency(bool state)
{
    textTransparent = state;
    // The view's own transparency follows the text's, so this call overrides an earlier
    // setTransparency.
    setTransparency(state);
    setDirty(true);
}

void CParamDisplay::setStyle(long newStyle)
{
    style = newStyle;
    setDirty(true);
}
