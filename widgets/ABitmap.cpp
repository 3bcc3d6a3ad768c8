/*
 * Draws the one bitmap the widget points to, limiting the copy to the area asked for; takeSize
 * copies the image's size whenever the bitmap is set, so the two stay in step.
 */
#include "ABitmap.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"

ABitmap::ABitmap(CBitmap* bitmap, bool transparent) : bitmap(bitmap), transparent(transparent)
{
    takeSize();
}

ABitmap::ABitmap(int id, bool transparent)
    : bitmap(transparent ? BitmapManager::getTransparentBitmap(id) : BitmapManager::getBitmap(id)),
      transparent(transparent)
{
    takeSize();
}

void ABitmap::takeSize()
{
    // Without a bitmap the widget is 0 by 0, and paint returns early.
    width = bitmap != nullptr ? static_cast<int>(bitmap->getWidth()) : 0;
    height = bitmap != nullptr ? static_cast<int>(bitmap->getHeight()) : 0;
}

void ABitmap::setBitmapId(int id)
{
    bitmap = BitmapManager::getBitmap(id);
    takeSize();
    repaint();
}

void ABitmap::paint(CDrawContext* context, int px, int py)
{
    CRect whole(px, py, px + width, py + height);
    paint(context, px, py, whole);
}

void ABitmap::paint(CDrawContext* context, int px, int py, CRect& area)
{
    if (!shown || bitmap == nullptr)
        return;
    // The image starts at the widget's corner: with px 100 and area.left 130, copying starts 30
    // pixels into the image.
    const CPoint source(area.left - px, area.top - py);
    if (transparent)
        bitmap->drawTransparent(context, area, source);
    else
        bitmap->draw(context, area, source);
}

void ABitmap::setVisible(bool value)
{
    shown = value;
    // Hidden, it draws nothing: the panel repaints to take the old image away.
    APanel* panel = getContainingPanel();
    if (!value && panel != nullptr)
        panel->repaint();
    else
        repaint();
}
