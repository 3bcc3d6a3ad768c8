/*
 * Draws a check box and toggles it on a press; setValue changes the same state from code, without
 * the listener call.
 */
#include "ACheckBox.h"

#include "CDrawContext.h"

void ACheckBox::setValue(bool value)
{
    if (value == ticked)
        return;
    ticked = value;
    repaint();
}

bool ACheckBox::mousePressed(int, int, int)
{
    // Toggled before the call, so getValue already gives the new state inside checkBoxChanged.
    ticked = !ticked;
    if (listener != nullptr)
        listener->checkBoxChanged(this, ticked);
    repaint();
    return true;
}

void ACheckBox::paint(CDrawContext* context, int px, int py)
{
    const int w = width;
    const int h = height;
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + w - 1, py + h - 1), kDrawFilledAndStroked);
    if (!ticked)
        return;
    // A cross three pixels thick, as six one-pixel lines.
    const int lines[6][4] = {
        {2, 2, w - 2, h - 2}, {3, 2, w - 2, h - 3}, {2, 3, w - 3, h - 2},
        {w - 3, 2, 1, h - 2}, {w - 4, 2, 1, h - 3}, {w - 3, 3, 2, h - 2},
    };
    // Offsets are from the box's corner: at 12 by 12 the first line runs from (2, 2) to (10, 10).
    for (const auto& l : lines)
    {
        context->moveTo(CPoint(px + l[0], py + l[1]));
        context->lineTo(CPoint(px + l[2], py + l[3]));
    }
}
