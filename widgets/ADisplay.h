#pragma once

#include "AAssignableComponent.h"

class ADisplayStyle;

// A one-line text label in the font, colour and alignment of its style, over the style's
// background bitmap or, without one, over its panel's background.
class ADisplay : public AAssignableComponent
{
public:
    static constexpr int kMaxText = 255;

    // The display takes the style's size; an owner may change it with setBounds.
    ADisplay(ADisplayStyle* style, const char* text, bool assignable = false);

    // Copies the text, cut to 255 characters, and repaints.
    void setText(const char* text);
    const char* getText() const { return text; }
    void setStyle(ADisplayStyle* style);
    ADisplayStyle* getStyle() const { return style; }

    void paint(CDrawContext* context, int x, int y) override;

private:
    ADisplayStyle* style = nullptr;
    char text[kMaxText + 1] = {};
};
