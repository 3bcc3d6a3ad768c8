/*
 * Maps a parameter's value to a cursor offset in pixels, and turns drags, clicks and wheel turns
 * into parameter writes. User input goes through setValue, which writes to the plug-in, updates
 * the popup and calls moveCursor; values coming from the plug-in enter through setParameter or
 * refresh and reach moveCursor without a write. cursorPosition is the offset that painting,
 * cursorRect and the click test share. A press that starts a drag opens an automation gesture and
 * sets dragging, and the release closes the gesture, so these two must stay paired.
 */
#include "ASlider.h"

#include "AControlPopup.h"
#include "APanel.h"
#include "ASliderStyle.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "IComponentOperationListener.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

#include <algorithm>
#include <cmath>

ASlider::ASlider(ASliderStyle* style, InstrumentInterface* instrumentInterface, int parameterId, bool assignable)
    : AValueControl(instrumentInterface, parameterId, assignable, "Unnamed slider"), style(style)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
        if (style->steps >= 1)
        {
            // A stepped slider moves one position per pixel of its height; a zero height would
            // make every drag a jump to an end.
            const float h = style->height > 0 ? static_cast<float>(style->height) : kNormalSensitivity;
            normalSensitivity = h;
            fineSensitivity = h;
        }
    }
    sensitivity = normalSensitivity;
    // Set directly and not through moveCursor, so that construction asks for no repaint.
    cursorPosition = value2CursorPos(getValue());
    registrations.add(parameterId);
    popup = new AControlPopup(instrumentInterface, parameterId, -1);
}

ASlider::~ASlider() = default;

// ---- values ---------------------------------------------------------------------------------------------

int ASlider::value2CursorPos(float value) const
{
    if (style == nullptr)
        return 0;
    const int travel = style->travel;
    // NaN is replaced before the clamp, since its comparisons are false and clamp would pass it on
    // to an integer cast with no defined result.
    const double v = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
    // Fewer than two steps must leave here, because the stepped formula divides by steps - 1.
    if (style->steps < 2)
        return static_cast<int>((1.0 - v) * travel);
    const int steps = style->steps;
    // With 3 steps and a travel of 100, value 0.5 gives index 1 and offset 50; value 1 gives 3,
    // limited to index 2, and offset 0.
    const int index = std::min(static_cast<int>(steps * v), steps - 1);
    return static_cast<int>((1.0 - index * (1.0 / (steps - 1))) * travel);
}

void ASlider::moveCursor(float value)
{
    const int position = value2CursorPos(value);
    // Compares pixels, not values, so a change too small to move the cursor costs no repaint.
    if (position != cursorPosition)
    {
        cursorPosition = position;
        repaint();
    }
}

float ASlider::getValue()
{
    return instrumentInterface != nullptr ? instrumentInterface->getParameter(parameterId) : 0.0f;
}

void ASlider::setValue(float value)
{
    // An equal value is not written again, but the popup and the cursor are still brought up to
    // date below.
    if (instrumentInterface != nullptr && instrumentInterface->getParameter(parameterId) != value)
        instrumentInterface->setParameter(parameterId, value);
    if (popup != nullptr)
        popup->valueChanged();
    moveCursor(value);
}

void ASlider::setParameter(int, float value)
{
    moveCursor(value);
}

void ASlider::refresh()
{
    float value = 0.0f;
    bool several = false;
    if (instrumentInterface != nullptr)
        instrumentInterface->getMultiParameter(parameterId, value, several);
    const bool wasMixed = mixed;
    mixed = several;
    setParameter(parameterId, value);
    // setParameter repaints only when the cursor moves, so a change of the mixed state alone needs
    // this repaint.
    if (mixed != wasMixed)
        repaint();
}

// ---- drawing ---------------------------------------------------------------------------------------------

CRect ASlider::cursorRect(int px, int py) const
{
    if (style == nullptr)
        return CRect(px, py, px, py);
    if (style->horizontal)
    {
        // cursorPosition counts from the end where the value is 1, so it is mirrored here: with a
        // travel of 100, value 0.75 has offset 25 and is drawn 75 pixels from the left. In this
        // layout cursorX1 and cursorY1 serve as the cursor's width and height.
        const int left = px + style->travel - cursorPosition;
        return CRect(left, py, left + style->cursorX1, py + style->cursorY1);
    }
    const int x1 = px + style->cursorX1;
    const int x2 = px + style->cursorX2;
    const int y1 = py + cursorPosition + style->cursorY1;
    const int y2 = py + cursorPosition + style->cursorY2;
    // The style may give the two corners in either order; sorting them keeps the rectangle from
    // being inverted.
    return CRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void ASlider::paint(CDrawContext* context, int px, int py)
{
    if (!visible || style == nullptr)
        return;
    APanel* panel = getContainingPanel();
    CRect whole(px, py, px + style->width, py + style->height);
    if (style->background != nullptr)
        style->background->draw(context, whole, CPoint(style->backgroundOffset, 0));
    else if (panel != nullptr)
        panel->paintBack(context, whole, CPoint(x, y), 255);

    CRect cursor = cursorRect(px, py);
    // Where the cursor's rectangle lies in the panel, for the background drawn under it.
    const CPoint inPanel(cursor.left - px + x, cursor.top - py + y);
    // The shadow goes over a full-strength background, then the background is laid over it again
    // at 128 of 255, which fades it to about half. The cursor of a mixed slider is drawn before
    // that second layer, so it fades too.
    if (style->shadow != nullptr && panel != nullptr)
    {
        panel->paintBack(context, cursor, inPanel, 255);
        style->shadow->drawTransparent(context, cursor, CPoint(0, 0));
        if (mixed && style->cursor != nullptr)
            style->cursor->drawTransparent(context, cursor, CPoint(0, 0));
        panel->paintBack(context, cursor, inPanel, 128);
    }
    if (!mixed && style->cursor != nullptr)
        style->cursor->drawTransparent(context, cursor, CPoint(0, 0));

    paintHighlight(context, px, py);
}

// ---- mouse ---------------------------------------------------------------------------------------------------

bool ASlider::mousePressed(int px, int py, int buttons)
{
    if (!enabled || instrumentInterface == nullptr)
        return false;
    dragged = false;
    hover.cancel();
    // Learning takes the press before any gesture is opened, so dragging stays false.
    if (assignable && instrumentInterface->isLearningControl())
    {
        instrumentInterface->openLearnWindow(this, parameterId);
        instrumentInterface->startLearningControl(parameterId);
        // No gesture is open: the release that follows does nothing.
        return true;
    }
    instrumentInterface->beginParameterAutomated(parameterId);
    // Chosen at the press and kept for the whole drag.
    sensitivity = LinearDrag::isFine(buttons) ? fineSensitivity : normalSensitivity;
    dragging = true;
    // Screen y grows downwards while the value grows upwards, hence -py. mouseDragged must pass
    // the same axis and sign, or the value would jump.
    drag.begin(getValue(), style != nullptr && style->horizontal ? px : -py);
    if (instrumentInterface->isPressPopupEnabled())
        showControlPopup();
    return true;
}

bool ASlider::mouseDragged(int px, int py)
{
    if (!enabled)
        return false;
    if (!dragging)
        return true;
    // The drag writes one definite value, so the cursor is drawn at full strength again.
    mixed = false;
    setValue(drag.valueAt(style != nullptr && style->horizontal ? px : -py, sensitivity));
    dragged = true;
    return true;
}

// Does not test enabled, so a slider disabled in the middle of a drag still closes its gesture.
bool ASlider::mouseReleased(int px, int py)
{
    // A release that follows no gesture (the press went to MIDI learn, or was refused) does nothing.
    if (!dragging)
        return true;
    const int steps = style != nullptr ? style->steps : 0;
    // A continuous slider has no step to click through.
    if (!dragged && style != nullptr && style->clickSteps && steps >= 1)
    {
        // A click on the lower side of the cursor steps down, elsewhere up.
        const bool belowCursor =
            style->horizontal ? px < style->travel - cursorPosition : cursorPosition < py;
        // With one or two steps the direction is always up and the wrap below does the rest: with
        // 2 steps, 0 goes to 0.5, and the next click reaches 1.0 and wraps to 0.
        const int direction = steps > 2 && belowCursor ? -1 : 1;
        float value = getValue() + static_cast<float>(direction) / static_cast<float>(steps);
        if (value >= 1.0f)
            value = 0.0f;
        else if (value < 0.0f || std::isnan(value))
            value = 1.0f;
        setValue(value);
    }
    // Comes after the click's write, so that the step lies inside the gesture.
    instrumentInterface->endParameterAutomated(parameterId);
    hideControlPopup();
    if (operationListener != nullptr)
        operationListener->mouseOperated(userId, parameterId);
    dragging = false;
    return true;
}

bool ASlider::onWheel(int, int, float distance)
{
    if (instrumentInterface == nullptr || std::isnan(distance))
        return true;
    const int steps = style != nullptr ? style->steps : 0;
    instrumentInterface->beginParameterAutomated(parameterId);
    const float current = getValue();
    // A distance of 1 moves a slider of 4 steps by 0.25.
    const double change = steps >= 1 ? static_cast<double>(distance) / steps : static_cast<double>(distance) * kWheelStep;
    setValue(limitToUnit(static_cast<double>(current) + change, current));
    instrumentInterface->endParameterAutomated(parameterId);
    return true;
}

// ---- popup ---------------------------------------------------------------------------------------------------

void ASlider::showControlPopup()
{
    APanel* panel = getContainingPanel();
    if (panel == nullptr || instrumentInterface == nullptr)
        return;
    const char* paramName = instrumentInterface->ParamName(parameterId);
    // Without a display name there is nothing to title the popup with, so none is shown.
    if (paramName == nullptr || paramName[0] == '\0')
        return;
    if (popup == nullptr)
        popup = new AControlPopup(instrumentInterface, parameterId, -1);
    popup->valueChanged();
    AHoverPopup::showBeside(this, popup, kPopupMaxX, kPopupMaxY);
}
