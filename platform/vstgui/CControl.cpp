/*
 * Carries a control's value and its edit gesture. The editing flag pairs the notifications: a
 * repeated begin or a stray end reports nothing, the listener hears of a begin before the frame
 * and of an end after it.
 */
#include "CControl.h"

#include "CControlListener.h"
#include "CFrame.h"

#include <algorithm>

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    setBackground(background);
}

CControl::~CControl() = default;

void CControl::setValue(float newValue)
{
    value = newValue;
}

void CControl::bounceValue()
{
    // Works with swapped limits too: with min 1 and max 0, 1.5 becomes 1.
    value = std::clamp(value, std::min(vmin, vmax), std::max(vmin, vmax));
}

void CControl::valueChanged()
{
    if (listener)
        listener->valueChanged(this);
}

void CControl::beginEdit()
{
    if (editing)
        return;
    editing = true;
    if (listener)
        listener->controlBeginEdit(this);
    if (frame)
        frame->beginEdit(tag);
}

void CControl::endEdit()
{
    if (!editing)
        return;
    editing = false;
    if (frame)
        frame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

bool CControl::isDirty() const
{
    return oldValue != value || CView::isDirty();
}

void CControl::setDirty(const bool state)
{
    CView::setDirty(state);
    if (!state)
        oldValue = value;
}
