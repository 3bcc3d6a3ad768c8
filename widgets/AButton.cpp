/*
 * Draws a bitmap button and its name popup, and turns mouse events into status changes and
 * listener calls. mouseMoved starts the hover clock, idle shows the popup once the clock has run
 * past kHoverDelay, and mouseExited takes the popup down. hoverStart is 0 while no hover is being
 * timed. The static last_exited is shared between buttons: hiding a popup stamps it, and a button
 * entered within kHandOverTime of that stamp shows its own popup without the wait.
 */
#include "AButton.h"

#include "AButtonStyle.h"
#include "APanel.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

#include <algorithm>

namespace
{
constexpr CColor kPopupFill{224, 208, 160, 255};
} // namespace

long AButton::last_exited = 0;

// ---- ANamePopup ---------------------------------------------------------------------------------

ANamePopup::ANamePopup(const std::string& name) : name(name)
{
    // At least the usual width, wider for a name that would not fit between the margins.
    const int text = static_cast<int>(CDrawContext::getStringWidth(name.c_str(), kNormalFontSmall, kFontSize, 0));
    // A text 60 wide gives max(100, 72) = 100, one 120 wide gives 132.
    setBounds(0, 0, std::max(kWidth, text + kMargins), kHeight);
}

void ANamePopup::paint(CDrawContext* context, int px, int py)
{
    context->setFillColor(kPopupFill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, kFontSize, 0);
    context->drawString(name.c_str(), CRect(px + 4, py + 3, px + width - 8, py + 17), false, kLeftText);
    upToDate = true;
}

// ---- AButton ------------------------------------------------------------------------------------

AButton::AButton(AButtonStyle* style, InstrumentInterface* instrumentInterface)
    : style(style), instrumentInterface(instrumentInterface)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
}

AButton::~AButton()
{
    // A popup still shown would stay with the panel after the button went.
    if (isPopupShown())
        namePopup->getContainer()->getPanel()->hideWindow(namePopup);
    delete namePopup;
}

// True only while the panel's current window is this very popup, so callers never hide another
// window that has taken its place.
bool AButton::isPopupShown() const
{
    if (namePopup == nullptr || namePopup->getContainer() == nullptr)
        return false;
    APanel* shownOn = namePopup->getContainer()->getPanel();
    return shownOn != nullptr && shownOn->getWindow() == namePopup;
}

void AButton::setStatus(int s)
{
    if (s == status)
        return;
    status = s;
    repaint();
}

void AButton::setLookOption(int look)
{
    lookOption = look;
    repaint();
}

void AButton::paint(CDrawContext* context, int px, int py)
{
    if (!visible)
        return;
    // Set before the style test, so a button without a style counts as painted too.
    upToDate = true;
    if (style == nullptr)
        return;
    CRect rect(px, py, px + width, py + height);
    APanel* panel = getContainingPanel();
    if (style->underlay != nullptr && panel != nullptr)
    {
        // Background, the underlay's row, then the background again at half strength over it.
        panel->paintBack(context, rect, CPoint(x, y), 255);
        // The underlay's row follows the status alone; lookOption picks rows in the strip only.
        style->underlay->drawTransparent(context, rect, CPoint(0, height * status));
        panel->paintBack(context, rect, CPoint(x, y), 128);
    }
    if (style->disabledBitmap != nullptr && !enabled)
    {
        style->disabledBitmap->drawTransparent(context, rect, CPoint(0, 0));
        return;
    }
    if (style->strip != nullptr)
        style->strip->drawTransparent(context, rect, CPoint(0, style->getOffset(status, lookOption)));
}

bool AButton::mousePressed(int, int, int buttons)
{
    if (!enabled)
        return false;
    // A momentary button goes on before the listener is told, so buttonPressed already reads
    // status 1.
    if (autoRelease && status != 1)
    {
        status = 1;
        repaint();
    }
    if (listener != nullptr)
        listener->buttonPressed(this, buttons);
    return true;
}

bool AButton::mouseReleased(int, int)
{
    // Told while a momentary button is still on. The listener must not delete the button here,
    // since its members are read afterwards.
    if (listener != nullptr)
        listener->buttonReleased(this);
    if (autoRelease && status != 0)
    {
        status = 0;
        repaint();
    }
    return true;
}

bool AButton::mouseMoved(int, int)
{
    if (!enabled)
        return false;
    // Later moves leave a running clock alone, so the delay counts from the first move.
    if (hoverStart != 0)
        return true;
    if (instrumentInterface != nullptr && instrumentInterface->isHoverPopupEnabled())
    {
        const long now = getTimeMillis();
        hoverStart = now;
        // With last_exited at 5000, a move at 5040 shows the popup at once, while one at 5050
        // leaves the clock running.
        if (last_exited != 0 && now - last_exited <= kHandOverTime)
        {
            showControlPopup();
            hoverStart = 0;
        }
    }
    return true;
}

void AButton::idle()
{
    if (hoverStart != 0 && getTimeMillis() - hoverStart > kHoverDelay)
    {
        showControlPopup();
        // showControlPopup is virtual, so the clock is stopped here whatever an override does;
        // left running, it would show the popup again on each idle call.
        hoverStart = 0;
    }
}

bool AButton::mouseExited()
{
    hideControlPopup();
    return true;
}

void AButton::showControlPopup()
{
    hoverStart = 0;
    // The stamp is used up even when the button has no name, so an unnamed button ends the
    // hand-over chain.
    last_exited = 0;
    APanel* panel = getContainingPanel();
    if (panel == nullptr || name.empty())
        return;
    if (namePopup == nullptr)
        namePopup = new ANamePopup(name);
    // Absolute positions choose the side, but the location is built from the button's own x and y.
    // With both at 710, a popup 100 wide goes to 610.
    const int px = getAbsolutePosX(true) > kPopupMaxX ? x - namePopup->getWidth() : x + width;
    const int py = getAbsolutePosY(true) > kPopupMaxY ? y - namePopup->getHeight() : y + height;
    namePopup->setLocation(px, py);
    // A popup the panel refuses is dropped at once, so none is kept that was never shown.
    if (!panel->showWindow(namePopup))
    {
        delete namePopup;
        namePopup = nullptr;
        return;
    }
    namePopup->setOwner(this);
}

void AButton::hideControlPopup()
{
    hoverStart = 0;
    if (namePopup == nullptr)
        return;
    // Stamped only when a popup existed; leaving a button before its delay ran out gives the next
    // one no head start.
    last_exited = getTimeMillis();
    if (isPopupShown())
        namePopup->getContainer()->getPanel()->hideWindow(namePopup);
    delete namePopup;
    namePopup = nullptr;
}
