/*
 * Keeps the look of a text display together with a font built from it. Construction, copying and
 * assignment all end in createFontRef, which replaces the font; the destructor gives up the last
 * one.
 */
#include "ADisplayStyle.h"

#include "CFontDesc.h"

ADisplayStyle::ADisplayStyle(CBitmap* background, int width, int height, int fontSize, const CColor& textColor,
                             int alignment, int fontStyle)
    : background(background), width(width), height(height), fontSize(fontSize), alignment(alignment),
      fontStyle(fontStyle), textColor(textColor)
{
    createFontRef();
}

ADisplayStyle::~ADisplayStyle()
{
    if (font != nullptr)
        font->forget();
}

ADisplayStyle::ADisplayStyle(const ADisplayStyle& other)
    : background(other.background), width(other.width), height(other.height), fontSize(other.fontSize),
      alignment(other.alignment), fontStyle(other.fontStyle), textColor(other.textColor)
{
    // The font pointer is not copied and starts null, so nothing is released before the new font
    // is made.
    createFontRef();
}

ADisplayStyle& ADisplayStyle::operator=(const ADisplayStyle& other)
{
    if (this == &other)
        return *this;
    background = other.background;
    width = other.width;
    height = other.height;
    fontSize = other.fontSize;
    alignment = other.alignment;
    fontStyle = other.fontStyle;
    textColor = other.textColor;
    createFontRef();
    return *this;
}

void ADisplayStyle::createFontRef()
{
    // Releases the style's reference to the old font. A later change to fontSize or fontStyle
    // reaches the font only through another call of this method.
    if (font != nullptr)
        font->forget();
    font = new CFontDesc("Default", fontSize, fontStyle);
}
