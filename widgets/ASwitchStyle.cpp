/*
 * Records the strip's layout and derives from its height whether a disabled frame follows: 4
 * positions of 20 pixels need a strip taller than 80.
 */
#include "ASwitchStyle.h"

#include "CBitmap.h"

ASwitchStyle::ASwitchStyle(CBitmap* strip, int width, int height, int positions, bool transparent, CBitmap* shadow)
    : strip(strip), shadow(shadow), width(width), height(height), positions(positions), transparent(transparent)
{
    if (strip != nullptr)
    {
        strip->setTransparentColor(kMagentaCColor);
        hasDisabledFrame = strip->getHeight() > static_cast<double>(positions) * height;
    }
    if (shadow != nullptr)
        shadow->setTransparentColor(kMagentaCColor);
}
