#pragma once

#include "AComponent.h"

class CBitmap;

// A still bitmap the size of its image, drawn opaque or with magenta keyed out. Only the part
// inside the area being repainted is copied.
class ABitmap : public AComponent
{
public:
    ABitmap(CBitmap* bitmap, bool transparent);
    // The bitmap of that resource number from the cache (its transparent form when transparent).
    ABitmap(int id, bool transparent);

    // The opaque bitmap of that number, the widget resized to it.
    void setBitmapId(int id);
    CBitmap* getBitmap() const { return bitmap; }
    bool isShown() const { return shown; }

    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& area) override;
    // Shows or hides the image; the widget itself stays in the tree and under the mouse.
    void setVisible(bool visible) override;

private:
    void takeSize();

    CBitmap* bitmap = nullptr;
    bool transparent = false;
    bool shown = true;
};
