/*
 * Composes and draws the small popup that shows a parameter's name and value. A value change
 * composes the lines, fits the window's width to them and marks it for repaint; paint composes
 * them again before drawing. The line buffers are the shared state between composing, measuring
 * and drawing, so composing must come first.
 */
#include "AControlPopup.h"

#include "AChoice.h"
#include "AHoverPopup.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "InstrumentInterface.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr CColor kPopupFill{224, 208, 160, 255};

// A text of the plug-in into a buffer of ours, cut to fit; an absent text becomes empty.
template <size_t N>
void copyText(char (&buffer)[N], const char* text)
{
    std::snprintf(buffer, N, "%s", text != nullptr ? text : "");
}
} // namespace

AControlPopup::AControlPopup(InstrumentInterface* instrumentInterface, long parameterId, long secondId,
                             AChoice* relativeChoice1, AChoice* relativeChoice2)
    : facade(instrumentInterface), parameterId(parameterId), secondId(secondId), relativeChoice1(relativeChoice1),
      relativeChoice2(relativeChoice2)
{
    // The height is fixed here by whether there is a second parameter; later fitting changes only
    // the width.
    setBounds(0, 0, kWidth, secondId != -1 ? kHeightWithSecond : kHeight);
}

void AControlPopup::valueChanged()
{
    compose();
    // The third line is measured only when a second parameter exists, matching what paint draws.
    const char* const shown[] = {lines[0], lines[1], lines[2]};
    fitWidth(this, shown, secondId != -1 ? 3 : 2, kWidth);
    repaint();
}

void AControlPopup::setRelativeChoices(AChoice* c1, AChoice* c2)
{
    relativeChoice1 = c1;
    relativeChoice2 = c2;
    valueChanged();
}

int AControlPopup::widthFor(const char* const* texts, int count, int minimum)
{
    int widest = 0;
    // The first line is measured in bold because paint draws it in bold; a plain measure could
    // come out too narrow.
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, static_cast<int>(CDrawContext::getStringWidth(texts[i], kNormalFontSmall, kFontSize,
                                                                                 i == 0 ? kBoldFace : 0)));
    // With a minimum of 192, a widest line of 200 gives 212, while one of 100 gives 112 and so
    // stays at 192.
    return std::max(minimum, widest + kMargins);
}

void AControlPopup::fitWidth(AWindow* popup, const char* const* texts, int count, int minimum)
{
    int w = widthFor(texts, count, minimum);
    // A popup already shown at 220 stays at 220 even if its new lines need only 192.
    if (AHoverPopup::isShown(popup))
        w = std::max(w, popup->getWidth());
    if (w != popup->getWidth())
        popup->setBounds(popup->getX(), popup->getY(), w, popup->getHeight());
}

const char* AControlPopup::getLine(int i) const
{
    return i >= 0 && i < 3 ? lines[i] : "";
}

void AControlPopup::compose()
{
    // Emptied first, so without an instrument interface the popup shows blank lines and not old
    // ones.
    for (auto& line : lines)
        line[0] = 0;
    hasValue = true;
    if (facade != nullptr)
    {
        if (secondId == -1)
        {
            // The pair needs both choices; with only one set, the parameter's name is used.
            // Choices play no part when there is a second parameter.
            if (relativeChoice1 != nullptr && relativeChoice2 != nullptr)
                std::snprintf(lines[0], sizeof lines[0], "%s -> %s", relativeChoice1->getStringValue(),
                              relativeChoice2->getStringValue());
            else
                copyText(lines[0], facade->ParamName(parameterId));
            const char* value = facade->ParamToValue(parameterId);
            // A null value leaves the second line undrawn. This is tested only here; with a second
            // parameter a null value becomes an empty line.
            hasValue = value != nullptr;
            copyText(lines[1], value);
        }
        else
        {
            copyText(lines[0], facade->ParamName(parameterId));
            copyText(lines[1], facade->ParamToValue(parameterId));
            // Both texts must be held at once for the joined line. At 255 characters each plus 19
            // fixed ones they come to 529, within the 600 of a line.
            copyText(nameBuffer, facade->ParamName(secondId));
            copyText(valueBuffer, facade->ParamToValue(secondId));
            std::snprintf(lines[2], sizeof lines[2], "%s : %s (shift + click)", nameBuffer, valueBuffer);
        }
    }
}

void AControlPopup::paint(CDrawContext* context, int px, int py)
{
    // Reads the texts afresh, so a repaint without valueChanged still shows current values, though
    // in the width fitted earlier.
    compose();
    context->setFillColor(kPopupFill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, kFontSize, kBoldFace);
    context->drawString(lines[0], CRect(px + 4, py + 2, px + width - 8, py + 15), false, kLeftText);
    context->setFont(kNormalFontSmall, kFontSize, 0);
    if (hasValue)
        context->drawString(lines[1], CRect(px + 4, py + 15, px + width - 8, py + 28), false, kLeftText);
    if (secondId != -1)
        context->drawString(lines[2], CRect(px + 4, py + 28, px + width - 8, py + 41), false, kLeftText);
    upToDate = true;
}
