/*
 * Fills in a connector's look and makes green its bitmap's transparent colour; the shorter
 * constructor delegates with value 0, so both do this.
 */
#include "ACableConnectorStyle.h"

#include "CBitmap.h"

ACableConnectorStyle::ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag, int value)
    : bitmap(bitmap), width(width), height(height), flag(flag), value(value)
{
    if (bitmap != nullptr)
        bitmap->setTransparentColor(kGreenCColor);
}

ACableConnectorStyle::ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag)
    : ACableConnectorStyle(bitmap, width, height, flag, 0)
{
}
