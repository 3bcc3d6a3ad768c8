#pragma once

#include "CColor.h"
#include "CControl.h"
#include "CFontDesc.h"

// A control that shows a text: its background bitmap (or its back colour unless transparent), then
// the text in its font and font colour, aligned horizontally and centred vertically. Base of the
// option menu and the text edit.
class CParamDisplay : public CControl
{
public:
    // Style bits.
    static constexpr long kNoTextStyle = 1 << 11;   // draw no text
    static constexpr long kNoDrawStyle = 1 << 12;   // draw nothing at all

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    virtual void setFont(CFontRef font);
    CFontRef getFont() const { return font; }
    virtual void setFontColor(const CColor color);
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(const CColor color);
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(const CColor color);
    CColor getFrameColor() const { return frameColor; }
    virtual void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    // A transparent text draws no back colour under it (a background bitmap is still drawn).
    virtual void setTextTransparency(bool state);
    bool getTextTransparency() const { return textTransparent; }
    virtual void setStyle(long newStyle);
    long getStyle() const { return style; }

protected:
    // Draws background and text; the text is given by the subclass.
    void drawText(CDrawContext* context, const char* text, CBitmap* backgroundBitmap);

    CFontRef font = nullptr;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    bool textTransparent = false;
    long style = 0;
};
