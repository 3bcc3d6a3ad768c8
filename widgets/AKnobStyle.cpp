/*
 * Prepares a knob look from its constructor arguments, setting the turning centre to the middle of
 * a frame, rounded down, and magenta as the see-through colour.
 */
#include "AKnobStyle.h"

#include "CBitmap.h"

AKnobStyle::AKnobStyle(CBitmap* strip, int width, int height, int frameCount, bool transparent, CBitmap* underlay)
    : strip(strip), underlay(underlay), width(width), height(height), frameCount(frameCount), transparent(transparent),
      centerX(width / 2), centerY(height / 2)
{
    if (transparent && strip != nullptr)
        strip->setTransparentColor(kMagentaCColor);
    if (underlay != nullptr)
        underlay->setTransparentColor(kMagentaCColor);
}
