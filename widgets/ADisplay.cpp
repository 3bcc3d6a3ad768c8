/*
 * Holds a bounded copy of a label's text and paints it over a background. Setting the text or
 * style only marks the label for repaint. The style is kept by pointer and read at each paint, so
 * it must outlive its use here.
 */
#include "ADisplay.h"

#include "ADisplayStyle.h"
#include "APanel.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFontDesc.h"

#include <cstring>

ADisplay::ADisplay(ADisplayStyle* style, const char* initial, bool assignable)
    : AAssignableComponent(assignable), style(style)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    setText(initial);
}

void ADisplay::setText(const char* t)
{
    if (t == nullptr)
        t = "";
    const size_t n = strnlen(t, kMaxText);
    // The source may be this display's own buffer, as returned by getText, so the copy must allow
    // overlap. With n at most 255, the terminator stays inside the 256 bytes.
    std::memmove(text, t, n);
    text[n] = 0;
    repaint();
}

void ADisplay::setStyle(ADisplayStyle* s)
{
    style = s;
    repaint();
}

void ADisplay::paint(CDrawContext* context, int px, int py)
{
    if (!visible)
        return;
    CRect rect(px, py, px + width, py + height);
    if (style != nullptr && style->background != nullptr)
        style->background->draw(context, rect, CPoint(0, 0));
    else if (APanel* panel = getContainingPanel())
        panel->paintBack(context, rect, CPoint(x, y), 255);
    // Without a style the background is still painted, but no text.
    if (style == nullptr)
        return;
    context->setFontColor(style->textColor);
    context->setFont(kNormalFontSmall, style->fontSize, style->fontStyle);
    const CHoriTxtAlign align = style->alignment == 1 ? kCenterText : (style->alignment == 2 ? kRightText : kLeftText);
    context->drawString(text, rect, false, align);
}
