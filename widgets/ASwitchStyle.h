#pragma once

class CBitmap;

// The look of one kind of n-position switch (also of kick buttons and lamps): a strip with one
// frame per position (frame i at source y = i × height), optionally one frame more shown while
// the widget is disabled, and an optional shadow strip of the same layout. Owns nothing.
class ASwitchStyle
{
public:
    // Both bitmaps get the transparent colour magenta. The disabled frame exists when the strip is
    // taller than positions × height.
    ASwitchStyle(CBitmap* strip, int width, int height, int positions, bool transparent, CBitmap* shadow = nullptr);

    CBitmap* strip = nullptr;
    CBitmap* shadow = nullptr;
    int width = 0;
    int height = 0;
    int positions = 0;
    bool transparent = false;
    // Set by the owner after construction: frame order reversed.
    bool reversed = false;
    // 0: each click advances one position; 1: the click's height picks the position; else none.
    int clickMode = 0;
    bool hasDisabledFrame = false;
};
