/*
 * Stores the bitmaps and measures as given and makes magenta see-through in the cursor and the
 * shadow; this changes the caller's bitmaps themselves, while the background is left as it is.
 */
#include "ASliderStyle.h"

#include "CBitmap.h"

ASliderStyle::ASliderStyle(CBitmap* background, CBitmap* cursor, int width, int height, int cursorX1, int cursorY1,
                           int cursorX2, int cursorY2, int travel, int steps, CBitmap* shadow)
    : background(background), cursor(cursor), shadow(shadow), steps(steps), width(width), height(height),
      cursorX1(cursorX1), cursorY1(cursorY1), cursorX2(cursorX2), cursorY2(cursorY2), travel(travel)
{
    if (cursor != nullptr)
        cursor->setTransparentColor(kMagentaCColor);
    if (shadow != nullptr)
        shadow->setTransparentColor(kMagentaCColor);
}
