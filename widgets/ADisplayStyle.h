#pragma once

#include "CColor.h"

class CBitmap;
class CFontDesc;

// The look of a one-line text display (and of a text edit): an optional background bitmap, the
// size given to displays built with it, font size and style, text colour and horizontal alignment
// (0 left, 1 centre, 2 right). The style owns a font of its own made from its size and style;
// a copy makes its own font, so that no two styles share one.
class ADisplayStyle
{
public:
    ADisplayStyle(CBitmap* background, int width, int height, int fontSize, const CColor& textColor, int alignment,
                  int fontStyle);
    virtual ~ADisplayStyle();

    ADisplayStyle(const ADisplayStyle& other);
    ADisplayStyle& operator=(const ADisplayStyle& other);

    // Builds the style's own font from its font size and font style (replacing an earlier one).
    void createFontRef();

    CBitmap* background = nullptr;
    int width = 0;
    int height = 0;
    int fontSize = 0;
    int alignment = 0;
    int fontStyle = 0;
    CColor textColor;
    CFontDesc* font = nullptr;
};
