#pragma once

class CBitmap;

// The look of one kind of button: a strip of rows (width × height each), an optional underlay
// drawn at half strength and an optional bitmap shown instead while the button is disabled.
// Owns nothing.
class AButtonStyle
{
public:
    // Strip and underlay get the transparent colour magenta. A negative width becomes the strip's
    // width, a negative height half the strip's height (a strip of two rows: off, on).
    AButtonStyle(CBitmap* strip, int width, int height, CBitmap* underlay = nullptr, CBitmap* disabled = nullptr);

    // Source y of the row to show: with looks the rows run look 0 off, look 1 off, look 0 on,
    // look 1 on; without (negative look) off, on.
    int getOffset(int status, int look) const;

    CBitmap* strip = nullptr;
    CBitmap* underlay = nullptr;
    CBitmap* disabledBitmap = nullptr;
    int width = 0;
    int height = 0;
};
