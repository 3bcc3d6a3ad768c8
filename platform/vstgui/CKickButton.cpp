/*
 * Turns a mouse gesture into a value that is at max while the left button is held over the view.
 * The press opens an edit, moves follow the pointer across the view's edge, and the release
 * restores min and closes the edit. The move and release handlers ignore events while no edit is
 * open. Drawing depends on the value alone, so each change also asks for a redraw.
 */
#include "CKickButton.h"

#include "CBitmap.h"
#include "CDrawContext.h"

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         const CPoint& offset)
    : CKickButton(size, listener, tag, size.height(), background, offset)
{
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), heightOfOneImage(heightOfOneImage)
{
}

CKickButton::~CKickButton() = default;

void CKickButton::draw(CDrawContext* context)
{
    if (background)
    {
        const CCoord y = value >= vmax ? heightOfOneImage : 0;
        if (transparent)
            background->drawTransparent(context, size, CPoint(offset.x, offset.y + y));
        else
            background->draw(context, size, CPoint(offset.x, offset.y + y));
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    valueAtPress = value;
    value = vmax;
    // A value already at max is not announced again, but the edit stays open so that moves and the
    // release still count.
    if (value != valueAtPress)
    {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton) || !isEditing())
        return kMouseEventNotHandled;
    // Pressed while the pointer is on the button, released while it is off it.
    const float v = size.pointInside(where) ? vmax : vmin;
    if (v != value)
    {
        value = v;
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons)
{
    if (!isEditing())
        return kMouseEventNotHandled;
    // If the pointer left the button before the release, the move handler has already set min, and
    // just the edit is left to close.
    if (value != vmin)
    {
        value = vmin;
        valueChanged();
        invalid();
    }
    endEdit();
    return kMouseEventHandled;
}
