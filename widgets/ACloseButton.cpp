/*
 * Draws the close box and repaints it when its draw-box flag really changes; what a press does is
 * left to the base class.
 */
#include "ACloseButton.h"

#include "CDrawContext.h"

ACloseButton::ACloseButton() : AButton(nullptr, nullptr)
{
    width = kSize;
    height = kSize;
}

void ACloseButton::setDrawBox(bool draw)
{
    if (draw == drawBox)
        return;
    drawBox = draw;
    repaint();
}

void ACloseButton::paint(CDrawContext* context, int px, int py)
{
    // Set before the early return, so a box that draws nothing still counts as painted.
    upToDate = true;
    if (!visible || !drawBox)
        return;
    const int right = px + width - 1;
    const int bottom = py + height - 1;
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, right, bottom), kDrawFilledAndStroked);
    context->moveTo(CPoint(px, py));
    context->lineTo(CPoint(right, bottom));
    context->moveTo(CPoint(right, py));
    context->lineTo(CPoint(px, bottom));
}
