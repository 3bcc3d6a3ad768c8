/*
 * Builds and runs a small setup window around a range keyboard. The constructor places the
 * keyboard and the close box as child components and registers the window as listener to both.
 * Note clicks arrive from the keyboard and pass straight on to the window's own listener, while
 * range changes travel the other way, through the setters into the keyboard. A click alone
 * therefore does not change the range here.
 */
#include "AKeyboardWindow.h"

#include "ACloseButton.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "WidgetUtilities.h"

#include <cstdio>

AKeyboardWindow::AKeyboardWindow(AKeyboardWindowListener* listener) : listener(listener)
{
    setBounds(0, 0, kWidth, kHeight);
    keyboard = new AKleoKeyboard(this);
    keyboard->setLocation(kKeyboardX, kKeyboardY);
    addComponent(keyboard);
    closeButton = new ACloseButton();
    closeButton->setLocation(kWidth - 16, 2);
    closeButton->setListener(this);
    addComponent(closeButton);
}

AKeyboardWindow::~AKeyboardWindow()
{
    // A panel still showing the window would paint and press a deleted one.
    if (APanel* panel = getContainingPanel(); panel != nullptr && panel->getWindow() == this)
        panel->hideWindow(this);
    removeDeleteAllComponents();
}

void AKeyboardWindow::paint(CDrawContext* context, int px, int py)
{
    // Alpha 0 reads as opaque on this drawing layer: a light grey box.
    context->setFillColor(CColor{192, 192, 192, 0});
    context->setFrameColor(kBlackCColor);
    // The filled box goes first, since it would cover anything drawn before it. The right and
    // bottom edges are the last pixels inside the window, hence the - 1.
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, kBoldFace);
    drawWindowTitle(context, "Keyboard range Setup", CRect(px + 4, py, px + 132, py + 16), closeButton->getX() + px - 2);
    context->setFont(kNormalFontSmall, 10, 0);
    const int labelTop = py + kKeyboardY + keyboard->getHeight();
    for (int i = 0; i < 8; ++i)
    {
        char label[8];
        std::snprintf(label, sizeof label, "C%d", i);
        // One label per octave, 63 pixels apart and starting at the keyboard's left edge: C0
        // begins at px + 4, C2 at px + 4 + 126 = px + 130.
        context->drawString(label, CRect(px + 4 + 63 * i, labelTop, px + 67 + 63 * i, py + height - 1), false, kLeftText);
    }
    AWindow::paint(context, px, py);
}

void AKeyboardWindow::buttonPressed(AButton* button, int)
{
    if (button != closeButton)
        return;
    // Only this window: a close box of a window no longer shown must not close the next one.
    if (APanel* panel = getContainingPanel())
        panel->hideWindow(this);
}

void AKeyboardWindow::buttonReleased(AButton*) {}

void AKeyboardWindow::noteMinClicked(int octave, int whiteKey, int black)
{
    if (listener != nullptr)
        listener->noteMinClicked(octave, whiteKey, black);
}

void AKeyboardWindow::noteMaxClicked(int octave, int whiteKey, int black)
{
    // A null listener is allowed, and the click is then dropped.
    if (listener != nullptr)
        listener->noteMaxClicked(octave, whiteKey, black);
}

void AKeyboardWindow::setMinRange(int octave, int whiteKey, int black)
{
    keyboard->setMinRange(octave, whiteKey, black);
}

void AKeyboardWindow::setMaxRange(int octave, int whiteKey, int black)
{
    keyboard->setMaxRange(octave, whiteKey, black);
}
