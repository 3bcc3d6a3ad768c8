/*
 * Flips a two-state value on a left press and draws the matching half of its bitmap. The whole
 * edit begins and ends within the press, so no move or release events are requested.
 */
#include "COnOffButton.h"

#include "CBitmap.h"
#include "CDrawContext.h"

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                           long style)
    : CControl(size, listener, tag, background), style(style)
{
}

COnOffButton::~COnOffButton() = default;

void COnOffButton::draw(CDrawContext* context)
{
    if (background)
    {
        const CCoord y = value >= vmax ? size.height() : 0;
        if (transparent)
            background->drawTransparent(context, size, CPoint(0, y));
        else
            background->draw(context, size, CPoint(0, y));
    }
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // A value below max counts as off: with a range of 0 to 1, a press at 0.5 goes to 1, and the
    // next one to 0.
    value = value >= vmax ? vmin : vmax;
    beginEdit();
    if (style & kPreListenerUpdate)
    {
        valueChanged();
        invalid();
    }
    else
    {
        invalid();
        valueChanged();
    }
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
