/*
 * Places and draws one end point of a link, with the highlight outline last so that it stays on
 * top of the bitmap or ring.
 */
#include "ALinkConnector.h"

#include "CBitmap.h"
#include "CDrawContext.h"

ALinkConnector::ALinkConnector(CBitmap* bitmap, int id, bool output) : id(id), output(output), bitmap(bitmap) {}

void ALinkConnector::setBounds(int l, int t, int w, int h)
{
    left = l;
    top = t;
    width = w;
    height = h;
    highlighted = false;
}

void ALinkConnector::paint(CDrawContext* context, int x0, int y0)
{
    // The edges are inclusive for the outlines: left 10 and width 8 give right 17. The bitmap
    // needs the edge one past that, so it adds the 1 back.
    const CRect r(x0 + left, y0 + top, x0 + left + width - 1, y0 + top + height - 1);
    if (bitmap != nullptr)
    {
        // The whole bitmap from its own corner.
        bitmap->draw(context, CRect(r.left, r.top, r.right + 1, r.bottom + 1), CPoint(0, 0));
    }
    else
    {
        context->setFillColor(kWhiteCColor);
        context->setFrameColor(kRedCColor);
        context->drawEllipse(r, kDrawFilledAndStroked);
    }
    if (highlighted)
    {
        context->setFrameColor(kGreenCColor);
        context->drawRect(r, kDrawStroked);
    }
}
