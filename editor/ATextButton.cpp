/*
 * Paints a framed box with a centred text chosen by the button's status, without any bitmap or
 * style.
 */
#include "ATextButton.h"

#include "CDrawContext.h"
#include "CFontDesc.h"

// The fallback to offText relies on offText being declared, and so initialised, before onText.
ATextButton::ATextButton(const char* off, const char* on)
    : AButton(nullptr, nullptr), offText(off != nullptr ? off : ""), onText(on != nullptr ? on : offText)
{
}

void ATextButton::paint(CDrawContext* context, int px, int py)
{
    if (!visible)
        return;
    upToDate = true;
    const CRect rect(px, py, px + width, py + height);
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(rect, kDrawFilledAndStroked);
    // Any other status leaves the box empty.
    const std::string* text = status == 0 ? &offText : (status == 1 ? &onText : nullptr);
    if (text == nullptr)
        return;
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, kNormalFace);
    context->drawString(text->c_str(), rect, false, kCenterText);
}
