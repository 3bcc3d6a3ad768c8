/*
 * Draws a fixed-size text button whose wording follows the status kept by its base class.
 */
#include "ALearnButton.h"

#include "CDrawContext.h"
#include "CFontDesc.h"

ALearnButton::ALearnButton() : AButton(nullptr, nullptr)
{
    width = kWidth;
    height = kHeight;
}

void ALearnButton::paint(CDrawContext* context, int px, int py)
{
    // Set before the visibility check, so a hidden button counts as painted too.
    upToDate = true;
    if (!visible)
        return;
    // Right and bottom are the last pixels inside the button, which keeps the frame within its
    // bounds.
    const CRect rect(px, py, px + width - 1, py + height - 1);
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, 0);
    context->drawRect(rect, kDrawFilledAndStroked);
    const char* text = status == 0 ? "Learn" : (status == 1 ? "Learning..." : nullptr);
    if (text != nullptr)
        context->drawString(text, rect, false, kCenterText);
}
