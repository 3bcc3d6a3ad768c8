#include "APopupWindow.h"

#include "ACloseButton.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "WidgetUtilities.h"

#include <algorithm>
#include <utility>

APopupWindow::APopupWindow(APanel* content, std::string title) : title(std::move(title)), content(content)
{
    if (content != nullptr)
    {
        content->setLocation(4, 16);
        addComponent(content);
    }
    closeButton = new ACloseButton();
    closeButton->setListener(this);
    addComponent(closeButton);
}

APopupWindow::~APopupWindow()
{
    // A panel still showing the window would paint and press a deleted one.
    if (APanel* panel = getContainingPanel(); panel != nullptr && panel->getWindow() == this)
        panel->hideWindow(this);
    removeDeleteAllComponents();
}

void APopupWindow::setBounds(int px, int py, int w, int h)
{
    // The content stays inside the window's frame: a content reaching past it would draw where the
    // panel repaints nothing once the window is hidden.
    if (content != nullptr)
        content->setBounds(2, 18, std::max(0, w - 4), std::max(0, h - 20));
    closeButton->setBounds(w - 16, 4, ACloseButton::kSize, ACloseButton::kSize);
    AWindow::setBounds(px, py, w, h);
}

void APopupWindow::paint(CDrawContext* context, int px, int py)
{
    const int right = px + width - 1;
    context->setFrameColor(kBlackCColor);
    context->setFillColor(kWhiteCColor);
    context->drawRect(CRect(px, py, right, py + height - 1), kDrawFilledAndStroked);
    // Alpha 0 reads as opaque on this drawing layer: a light grey bar.
    context->setFillColor(CColor{192, 192, 192, 0});
    context->drawRect(CRect(px, py, right, py + kTitleHeight), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, kBoldFace);
    drawWindowTitle(context, title.c_str(), CRect(px + 4, py, px + 132, py + kTitleHeight), closeButton->getX() + px - 2);
    AWindow::paint(context, px, py);
}

void APopupWindow::buttonPressed(AButton* button, int)
{
    if (button != closeButton)
        return;
    // Only this window: a close box of a window no longer shown must not close the next one.
    if (APanel* panel = getContainingPanel())
        panel->hideWindow(this);
}

void APopupWindow::buttonReleased(AButton*) {}
