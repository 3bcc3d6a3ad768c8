/*
 * Frames a learn panel with a title bar and a close button, places the result beside a control or
 * at a point, and shows it on the panel concerned. The window creates and deletes its panel,
 * button and button style, while the background bitmap comes from BitmapManager and is not deleted
 * here. A press on the close button arrives through the listener call and ends in close, which
 * hides the window but leaves the object alive.
 */
#include "AMidiLearnWindow.h"

#include "AAssignableComponent.h"
#include "AButtonStyle.h"
#include "AMidiLearnPanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

namespace
{
constexpr int kCloseBitmap = 99004;
constexpr int kBackgroundBitmap = 99005;
}  // namespace

// The window takes its size from the panel, so the panel has to exist first. The offsets leave 4
// pixels left, right and below, and 16 above for the title. A null facade passes a null GUI
// interface on to AWindow.
AMidiLearnWindow::AMidiLearnWindow(InstrumentInterface* instrumentFacade, int learnt, int minId, int maxId)
    : AWindow(instrumentFacade, instrumentFacade != nullptr ? instrumentFacade->getGuiInterface() : nullptr),
      instrument(instrumentFacade)
{
    panel = new AMidiLearnPanel(instrumentFacade, learnt, minId, maxId);
    setBounds(0, 0, panel->getWidth() + 8, panel->getHeight() + 20);
    panel->setLocation(4, 16);
    background = BitmapManager::getBitmap(kBackgroundBitmap);
    closeStyle = new AButtonStyle(BitmapManager::getBitmap(kCloseBitmap), 13, 13);
    closeButton = new AButton(closeStyle, nullptr);
    // Uses the window's width, so it has to follow setBounds; the 12 pixel button ends 4 pixels
    // from the right edge.
    closeButton->setBounds(getWidth() - 16, 2, 12, 12);
    closeButton->setListener(this);
    addComponent(panel);
    addComponent(closeButton);
}

// The children leave the container before they are deleted, so it holds no dangling pointers, and
// the style outlives the button drawn with it.
AMidiLearnWindow::~AMidiLearnWindow()
{
    removeComponent(closeButton);
    removeComponent(panel);
    delete closeButton;
    delete panel;
    delete closeStyle;
}

// Without a control the window comes back neither placed nor shown.
AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, AAssignableComponent* control, int learnt,
                                         int minId, int maxId)
{
    auto* window = new AMidiLearnWindow(instrument, learnt, minId, maxId);
    if (control == nullptr)
        return window;
    // The absolute position picks the side, the control's own coordinates give the place. Past 500
    // the window goes to the left: a control at x 600 with a window 280 wide puts it at 320.
    const int x = control->getAbsolutePosX(true) <= 500 ? control->getX() + control->getWidth()
                                                       : control->getX() - window->getWidth();
    const int y = control->getAbsolutePosY(true) <= 160 ? control->getY() + control->getHeight()
                                                       : control->getY() - window->getHeight();
    window->setLocation(x, y);
    if (AContainer* container = control->getContainer())
        if (APanel* owner = container->getPanel())
            owner->showWindow(window);
    control->markMoved();
    return window;
}

AMidiLearnWindow* AMidiLearnWindow::open(InstrumentInterface* instrument, APanel* owner, CPoint where, int learnt,
                                         int minId, int maxId)
{
    auto* window = new AMidiLearnWindow(instrument, learnt, minId, maxId);
    window->setLocation(static_cast<int>(where.x), static_cast<int>(where.y));
    if (owner != nullptr)
        owner->showWindow(window);
    return window;
}

// Also works on a window that was never shown: there is no containing panel then, and only the
// learn is stopped.
void AMidiLearnWindow::close()
{
    if (APanel* owner = getContainingPanel())
        owner->hideWindow(this);
    if (panel != nullptr)
        panel->close();
}

void AMidiLearnWindow::paint(CDrawContext* context, int px, int py)
{
    const CRect whole(px, py, px + getWidth(), py + getHeight());
    CRect previous;
    context->getClipRect(previous);
    if (background != nullptr)
        background->drawTransparent(context, whole);
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontSmall, 12, -1);
    context->drawString("MIDI Control Setup", CRect(px, py, px + 132, py + 16), false, kCenterText);
    for (AComponent* c : getComponents())
    {
        // Each child draws inside its own rectangle (a panel leaves its clip behind).
        const int cx = px + c->getX();
        const int cy = py + c->getY();
        // Intersecting with the caller's clip keeps a child from drawing outside the area being
        // repainted; the caller's clip is put back after the loop.
        context->setClipRect(CRect(cx, cy, cx + c->getWidth(), cy + c->getHeight()) & previous);
        c->paint(context, cx, cy);
    }
    context->setClipRect(previous);
}

void AMidiLearnWindow::buttonPressed(AButton* button, int)
{
    // Only hidden here: the facade that owns the window deletes it later, never under its own
    // button's press.
    if (button == closeButton)
        close();
}
