#pragma once

#include "CColor.h"
#include "CRect.h"

class CDrawContext;

// Small shared helpers of the widgets: colours, rectangles, the millisecond clock and the pointer.

CColor MakeCColor(int r, int g, int b, int a);

// A window's title in the context's font and colour, centred in its box. A title wider than the
// box (our fonts run wider than those the windows were laid out for) starts at the box's left edge
// and runs on up to maxRight instead, so that it is not cut at both ends.
void drawWindowTitle(CDrawContext* context, const char* title, const CRect& box, double maxRight);

// Hue, saturation and lightness, all 0 to 1, to a colour with alpha 0 (which draws opaque).
CColor HSL2RGB(float h, float s, float l);
float Hue_2_RGB(float m1, float m2, float h);

// a becomes the bounding box of a and b; an empty a takes b, an empty b changes nothing.
void unionRect(CRect& a, CRect b);
// The part both share: (-1, -1, -1, -1) when either is empty, an empty rectangle when they do not
// meet.
CRect operator&(CRect a, CRect b);

extern "C" {
// Milliseconds of a monotonic clock, as a whole number: the clock of every hover delay, double
// click, lamp hold and animation step of the widgets.
long getTimeMillis();
// Hide and show the mouse pointer; nothing in the product calls them.
void showMousePointer();
void hideMousePointer();
}

// Replaces the clock behind getTimeMillis (tests drive delays by hand); null restores the
// monotonic clock.
using MillisClock = long (*)();
void setMillisClock(MillisClock clock);
