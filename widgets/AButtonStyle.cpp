/*
 * Settles a button style's size and finds the strip row for a status and look.
 */
#include "AButtonStyle.h"

#include "CBitmap.h"

AButtonStyle::AButtonStyle(CBitmap* strip, int width, int height, CBitmap* underlay, CBitmap* disabled)
    : strip(strip), underlay(underlay), disabledBitmap(disabled), width(width), height(height)
{
    if (strip != nullptr)
    {
        strip->setTransparentColor(kMagentaCColor);
        if (this->width < 0)
            this->width = static_cast<int>(strip->getWidth());
        // A strip 40 high with height -1 gives rows of 20.
        if (this->height < 0)
            this->height = static_cast<int>(strip->getHeight()) / 2;
    }
    if (this->width < 0)
        this->width = 0;
    if (this->height < 0)
        this->height = 0;
    if (underlay != nullptr)
        underlay->setTransparentColor(kMagentaCColor);
}

int AButtonStyle::getOffset(int status, int look) const
{
    // With height 20 and status 1, look 1 gives (1 + 2) * 20 = 60 and look -1 gives 20.
    return look < 0 ? status * height : (look + 2 * status) * height;
}
