/*
 * Shows a bitmap that opens a pop-up menu and passes the pick to a listener. The factory fills the
 * menu at construction and on each updateMenu; openMenu hands it to the frame, and the menu
 * reports back through valueChanged. The menu is reference counted, so this component releases it
 * with forget and does not delete it.
 */
#include "ControlChoice.h"

#include "AFrame.h"
#include "APanel.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CMenuItem.h"
#include "COptionMenu.h"

#include <cmath>

ControlChoice::ControlChoice(ControlMenuFactory* menuFactory, ControlChoiceListener* choiceListener, CBitmap* first,
                             CBitmap* second, bool hover)
    : listener(choiceListener), factory(menuFactory), bitmap(first), secondBitmap(second), openOnHover(hover)
{
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
    updateMenu();
}

ControlChoice::~ControlChoice()
{
    // A menu still on screen is taken down before its reference is released, so the frame does not
    // go on showing it.
    if (AFrame* frame = getFrame(); frame != nullptr && frame->getShownMenu() == menu)
        frame->hideMenu(false);
    menu->forget();
}

void ControlChoice::updateMenu()
{
    menu->removeAllEntry();
    if (factory != nullptr)
        factory->fillMenu(menu);
}

void ControlChoice::openMenu()
{
    AFrame* frame = getFrame();
    if (frame == nullptr)
        return;
    setLocation(getAbsolutePosX(false), getAbsolutePosY(false));
    const CCoord menuWidth = menu->getViewSize().getWidth();
    const CCoord left = getX() - menuWidth;
    menu->setViewSize(CRect(left, getY(), left, getY()));
    frame->showMenu(menu);
}

void ControlChoice::paint(CDrawContext* context, int px, int py)
{
    upToDate = true;
    if (!visible)
        return;
    CRect rect(px, py, px + width, py + height);
    CBitmap* shown = bitmapSelector == 0 ? bitmap : secondBitmap;
    if (shown != nullptr)
    {
        shown->draw(context, rect);
        return;
    }
    if (APanel* panel = getContainingPanel())
    {
        panel->paintBack(context, rect, CPoint(x, y), 255);
        return;
    }
    context->setFrameColor(kBlackCColor);
    context->drawRect(rect);
}

bool ControlChoice::mousePressed(int, int, int)
{
    // The press counts as handled even in hover mode, where it opens nothing.
    if (!openOnHover)
        openMenu();
    return true;
}

bool ControlChoice::mouseMoved(int, int, int)
{
    if (openOnHover)
        openMenu();
    return true;
}

void ControlChoice::valueChanged(CControl* control)
{
    // A call without a control carries no pick: it only hides the menu, and the listener hears
    // nothing.
    if (control == nullptr)
    {
        if (AFrame* frame = getFrame())
            frame->hideMenu(false);
        return;
    }
    const float value = menu->getValue();
    // NaN or an infinity becomes -1 before the cast, which would be undefined for them. The
    // listener still gets the call, with an empty text when the index has no item.
    const int index = std::isfinite(value) ? static_cast<int>(value) : -1;
    if (listener != nullptr)
    {
        CMenuItem* item = menu->getItem(index);
        // The listener has the last word on which entry stays current. Without a listener, the
        // menu keeps the picked value.
        menu->setValue(listener->choiceSelected(this, index, item != nullptr ? item->getTitle() : ""));
    }
    menu->setDirty(false);
}
