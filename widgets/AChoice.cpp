/*
 * Shows a style's items as a pop-up menu and keeps the index of the selected one. mousePressed
 * hands the menu to the frame host, and the pick comes back through valueChanged, which stores the
 * index before it passes the change on. Values from the parameter's side arrive in setParameter
 * and go through the style's lookup. The member value is an index while the parameter holds an
 * item value, and the two differ wherever items carry values of their own.
 */
#include "AChoice.h"

#include "AChoiceStyle.h"
#include "AFrame.h"
#include "APanel.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "IComponentOperationListener.h"
#include "InstrumentInterface.h"

#include <cmath>
#include <limits>

namespace
{
GuiInterface* guiOf(InstrumentInterface* facade)
{
    return facade != nullptr ? facade->getGuiInterface() : nullptr;
}

// A parameter value as an item value: truncated, NaN as 0, huge values held within int.
int toItemValue(float v)
{
    if (std::isnan(v))
        return 0;
    // Casting a float outside int's range is undefined, so both ends are tested first. The largest
    // int rounds up to 2147483648 as a float, hence >= and not >.
    if (v >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
} // namespace

AChoice::AChoice(AChoiceStyle* style, AChoiceListener* listener)
    : listener(listener), style(style), registrations(nullptr, this)
{
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
    // Needs the menu made above, which it empties and fills.
    styleChanged();
    menu->setNbItemsPerColumn(kItemsPerColumn);
    changeParameterIndex();
}

AChoice::AChoice(AChoiceStyle* style, InstrumentInterface* instrumentInterface, int parameterId)
    : instrumentInterface(instrumentInterface), parameterId(parameterId), style(style),
      registrations(guiOf(instrumentInterface), this)
{
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
    styleChanged();
    menu->setNbItemsPerColumn(kItemsPerColumn);
    changeParameterIndex();
}

AChoice::~AChoice()
{
    registrations.removeAll();
    // A menu still in the frame (its list dismissed, or the choice going while it is up) leaves
    // it first, so that neither the frame nor the frame host keeps it after the choice.
    if (menu->isAttached())
    {
        // The host is asked only while it shows this very menu, as it may have another choice's
        // menu up by then.
        if (menuHost != nullptr && menuHost->getShownMenu() == menu)
            menuHost->hideMenu(false);
        else if (CFrame* f = menu->getFrame())
            f->removeView(menu, false);
    }
    // The menu is reference counted, so the choice gives up its reference instead of deleting it.
    menu->forget();
}

int AChoice::itemCount() const
{
    return style != nullptr ? style->getNbChoice() : 0;
}

int AChoice::limitIndex(int v) const
{
    const int n = itemCount();
    if (n <= 0 || v < 0)
        return 0;
    return v >= n ? n - 1 : v;
}

const char* AChoice::getStringValue() const
{
    return style != nullptr ? style->getChoice(value) : "";
}

void AChoice::setValue(int v)
{
    if (style == nullptr)
        return;
    const int index = style->lookupChoiceValue(v);
    if (index == value)
        return;
    // An item value that is not found comes back as -1 and selects item 0. A style in array mode
    // returns v itself, so 9 among 5 items selects index 4.
    value = limitIndex(index);
    repaint();
}

void AChoice::setParameter(int, float v)
{
    setValue(toItemValue(v));
}

void AChoice::refresh()
{
    if (instrumentInterface != nullptr)
        setValue(toItemValue(instrumentInterface->getParameter(parameterId)));
}

void AChoice::changeParameterIndex()
{
    if (instrumentInterface == nullptr)
        return;
    registrations.add(parameterId);
    const int current = toItemValue(instrumentInterface->getParameter(parameterId));
    value = limitIndex(style != nullptr ? style->lookupChoiceValue(current) : 0);
}

void AChoice::setParameterIndex(int id)
{
    if (instrumentInterface == nullptr)
        return;
    // The old registration goes by the old id, so it must be removed before parameterId changes.
    registrations.remove(parameterId);
    parameterId = id;
    changeParameterIndex();
    repaint();
}

void AChoice::setStyle(AChoiceStyle* s)
{
    style = s;
    styleChanged();
    // The new style may have fewer items: index 7 becomes 3 when there are 4.
    value = limitIndex(value);
    repaint();
}

void AChoice::styleChanged()
{
    menu->removeAllEntry();
    const int n = itemCount();
    // Entries are added in item order, so valueChanged can take the menu's value as an index.
    for (int i = 0; i < n; ++i)
        menu->addEntry(style->getChoice(i));
}

bool AChoice::mousePressed(int, int, int)
{
    if (!enabled)
        return true;
    AFrame* host = getFrame();
    if (host == nullptr)
        return true;
    const int ax = getAbsolutePosX(false);
    const int ay = getAbsolutePosY(false);
    // An empty rectangle at the choice's absolute position tells the menu where to open.
    menu->setViewSize(CRect(ax, ay, ax, ay), false);
    // Kept for the destructor, which takes a menu still shown down through this host.
    menuHost = host;
    host->showMenu(menu);
    return true;
}

void AChoice::valueChanged(CControl* control)
{
    AFrame* host = getFrame();
    // Without a control there is no pick: the menu is hidden and the selection stays.
    if (control == nullptr)
    {
        if (host != nullptr)
            host->hideMenu(false);
        return;
    }
    const float picked = menu->getValue();
    // NaN becomes -1, which fails the range test below, so nothing is selected.
    const int index = std::isnan(picked) ? -1 : static_cast<int>(picked);
    if (host != nullptr)
        host->hideMenu(false);
    if (index >= 0 && index < itemCount())
    {
        // Stored before anyone is told, so getValue is current in choiceChanged. If the parameter
        // write comes back through setParameter, and item values are distinct, setValue finds the
        // same index and stops there.
        value = index;
        if (listener != nullptr)
            listener->choiceChanged(this, index);
        if (instrumentInterface != nullptr)
            instrumentInterface->setParameter(parameterId, static_cast<float>(style->getChoiceValue(index)));
        repaint();
        if (operationListener != nullptr)
            operationListener->mouseOperated(userId, parameterId);
    }
    menu->doIdleStuff();
    menu->setDirty(false);
}

void AChoice::paint(CDrawContext* context, int px, int py)
{
    CRect area(px, py, px + width - 1, py + height - 1);
    paint(context, px, py, area);
}

void AChoice::paint(CDrawContext* context, int px, int py, CRect& area)
{
    if (!visible)
        return;
    upToDate = true;
    const CRect box(px, py, px + width - 1, py + height - 1);
    // The source point is the area's offset within the choice: area.left 30 with px 20 reads from
    // column 10. The panel's background is addressed in the panel's coordinates, so x and y are
    // added there.
    if (style != nullptr && style->background != nullptr)
        style->background->draw(context, area, CPoint(area.left - px, area.top - py));
    else if (APanel* panel = getContainingPanel())
        panel->paintBack(context, area, CPoint(x + area.left - px, y + area.top - py), 255);
    else
    {
        context->setFrameColor(kBlackCColor);
        context->drawRect(box, kDrawStroked);
    }
    if (style == nullptr || itemCount() == 0)
        return;
    context->setFontColor(enabled ? style->textColor : style->disabledTextColor);
    context->setFrameColor(kBlackCColor);
    context->setFont(style->font != nullptr ? style->font : kNormalFontSmall, style->fontSize, style->fontStyle);
    context->drawString(getStringValue(), box, false, kCenterText);
}
