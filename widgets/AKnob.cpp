/*
 * Turns presses, drags, wheel moves and a timed spring into parameter writes, and shows the main
 * parameter as one frame of a strip. Writes go through setValue to the id in editedId, which a
 * press points at the main or the second parameter and a release points back at the main one. A
 * press opens an automation gesture and sets the dragging flag; mouseDragged needs that flag to
 * write, and mouseReleased needs it to close the gesture. Changes from outside come in through
 * setParameter and refresh, which move the frame without writing back. The spring advances only in
 * idle.
 */
#include "AKnob.h"

#include "AControlPopup.h"
#include "AKnobStyle.h"
#include "APanel.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "IComponentOperationListener.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

#include <cmath>

namespace
{
constexpr int kAltOrCtrl = 64 | 32;  // Alt or Ctrl: the other drag mode
constexpr float kTwoPi = 6.2831855f;
} // namespace

AKnob::AKnob(AKnobStyle* style, InstrumentInterface* instrumentInterface, int parameterId, int secondId,
             bool assignable)
    : AValueControl(instrumentInterface, parameterId, assignable, "Unnamed knob"), style(style),
      editedId(parameterId), secondId(secondId)
{
    // Without a style the two angles stay equal at 0, which getValueFromPosition treats as having
    // no range.
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
        springBack = style->springBack;
        startAngle = style->startAngle;
        endAngle = style->endAngle;
        centerX = style->centerX;
        centerY = style->centerY;
        circularAllowed = style->circularAllowed;
    }
    registrations.add(parameterId);
    // A negative secondId means there is no second parameter.
    if (secondId >= 0)
        registrations.add(secondId);
    if (instrumentInterface != nullptr)
    {
        frameIndex = computeFrame(instrumentInterface->getParameter(parameterId), style != nullptr ? style->frameCount : 0);
        midiControllable = instrumentInterface->isMidiControlable(parameterId);
    }
    popup = new AControlPopup(instrumentInterface, parameterId, secondId, relativeChoice1, relativeChoice2);
}

AKnob::~AKnob() = default;

bool AKnob::switchesDragMode(int buttons)
{
    return (buttons & kAltOrCtrl) != 0;
}

int AKnob::computeFrame(float value, int frameCount)
{
    if (frameCount < 1 || std::isnan(value))
        return 0;
    // The product is truncated: with 64 frames, 0.5 gives frame 32. A value of 1.0 gives 64, one
    // past the end, so it is held at 63.
    const double f = static_cast<double>(frameCount) * value;
    if (f >= frameCount)
        return frameCount - 1;
    if (f < 0.0)
        return 0;
    return static_cast<int>(f);
}

void AKnob::showFrame(float value)
{
    const int frame = computeFrame(value, style != nullptr ? style->frameCount : 0);
    // Many nearby values share a frame, so a repaint is asked for only when the picture really
    // changes.
    if (frame != frameIndex)
    {
        frameIndex = frame;
        repaint();
    }
}

// ---- values ----------------------------------------------------------------------------------------------

void AKnob::setValue(float value)
{
    if (instrumentInterface != nullptr)
        instrumentInterface->setParameter(editedId, value);
    // The strip shows the main parameter: a value of the second (the pulse width behind a
    // waveform knob) changes only the popup.
    if (editedId == parameterId)
        showFrame(value);
}

float AKnob::getValue()
{
    return instrumentInterface != nullptr ? instrumentInterface->getParameter(editedId) : 0.0f;
}

void AKnob::setParameter(int id, float value)
{
    if (popup != nullptr)
        popup->valueChanged();
    if (id == parameterId)
        showFrame(value);
}

void AKnob::setStyle(AKnobStyle* s)
{
    style = s;
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    // The new strip may have another number of frames, so the frame is worked out again from the
    // current value.
    setParameter(editedId, getValue());
}

void AKnob::changeParameterId(int id)
{
    // The old id has to be removed before parameterId is overwritten, as nothing else here
    // remembers it.
    registrations.remove(parameterId);
    parameterId = id;
    editedId = id;
    registrations.add(id);
}

void AKnob::refresh()
{
    float value = 0.0f;
    bool several = false;
    if (instrumentInterface != nullptr)
        instrumentInterface->getMultiParameter(editedId, value, several);
    const bool wasMixed = mixed;
    // Set before the frame is updated. The frame may stay the same while this flag changes, so a
    // change of the flag asks for its own repaint.
    mixed = several;
    setParameter(editedId, value);
    if (mixed != wasMixed)
        repaint();
}

void AKnob::setRelativeChoices(AChoice* c1, AChoice* c2)
{
    relativeChoice1 = c1;
    relativeChoice2 = c2;
    if (popup != nullptr)
        popup->setRelativeChoices(c1, c2);
}

float AKnob::getValueFromPosition(int px, int py, float current)
{
    const float dx = static_cast<float>(px - centerX);
    const float dy = static_cast<float>(py - centerY);
    // At the exact centre there is no angle, and d would be 0 in the divisions below.
    if (dx == 0.0f && dy == 0.0f)
        return current;
    const float d = std::sqrt(dx * dx + dy * dy);
    // y grows downwards, so acos gives 0 for a pointer straight below the centre and pi for one
    // straight above. It cannot tell left from right; the sign of dx does that.
    float angle = std::acos(dy / d);
    if (dx / d <= 0.0f)
        angle = kTwoPi - angle;
    while (angle < 0.0f)
        angle += kTwoPi;
    // Now clockwise from straight down: left of the centre is a quarter turn, above it a half
    // turn. With the default style angles (about 0.523 to 5.757), left gives about 0.2, above
    // about 0.5 and right about 0.8.
    float a = kTwoPi - angle;
    // An empty or reversed range keeps the value and avoids dividing by zero. Written as a
    // negation so that NaN angles end up here too.
    if (!(endAngle > startAngle))
        return current;
    a = a < startAngle ? startAngle : (a > endAngle ? endAngle : a);
    const float value = (a - startAngle) / (endAngle - startAngle);
    // The gap at the bottom: a pointer crossing it does not take the knob from one end to the other.
    if (style == nullptr || !style->stepped)
    {
        // For example, at 0.95 a pointer position worth 0.1 is ignored and 0.95 stays.
        if ((current > 0.9f && value < 0.3f) || (current < 0.1f && value > 0.7f))
            return current;
    }
    return value;
}

void AKnob::beginCircularDrag(int px, int py)
{
    circularDrag.begin(getValue(), static_cast<float>(px - centerX), static_cast<float>(py - centerY), endAngle - startAngle);
}

// ---- drawing ---------------------------------------------------------------------------------------------

void AKnob::paint(CDrawContext* context, int px, int py)
{
    if (!visible || style == nullptr)
        return;
    CRect rect(px, py, px + style->width, py + style->height);
    // Reversed, 64 frames and index 0 give frame 63. An index outside the strip, possible with a
    // count of 0, falls back to frame 0.
    int frame = style->reversed ? style->frameCount - 1 - frameIndex : frameIndex;
    if (frame < 0 || frame >= style->frameCount)
        frame = 0;
    const CPoint source(0, static_cast<CCoord>(frame) * style->height);
    APanel* panel = getContainingPanel();
    const CPoint here(x, y);
    if (panel != nullptr)
        panel->paintBack(context, rect, here, 255);
    if (style->underlay != nullptr && panel != nullptr)
    {
        // Half strength comes from painting the panel's background over the underlay at alpha 128.
        // With several values the strip goes beneath that layer too, so it looks dimmed, and the
        // full-strength drawing further down is skipped.
        style->underlay->drawTransparent(context, rect, source);
        if (mixed && style->strip != nullptr)
            style->strip->drawTransparent(context, rect, source);
        panel->paintBack(context, rect, here, 128);
    }
    if (!mixed && style->strip != nullptr)
    {
        if (style->transparent)
            style->strip->drawTransparent(context, rect, source);
        else
            style->strip->draw(context, rect, source);
    }
    paintHighlight(context, px, py);
}

// ---- mouse -------------------------------------------------------------------------------------------------

bool AKnob::mousePressed(int px, int py, int buttons)
{
    if (!enabled || instrumentInterface == nullptr)
        return false;
    dragged = false;
    hover.cancel();

    if (assignable && instrumentInterface->isLearningControl())
    {
        // The second parameter is learnt only when bit 16 is set in buttons, a second id exists
        // and the main parameter is MIDI controllable; otherwise the main one is.
        const int learnt = midiControllable && (buttons & 16) != 0 && secondId >= 0 ? secondId : parameterId;
        instrumentInterface->openLearnWindow(this, learnt);
        instrumentInterface->startLearningControl(learnt);
        // No gesture is open: the release that follows does nothing.
        return true;
    }

    const int doubleClickTime = style != nullptr ? style->doubleClickTime : 0;
    if (doubleClickTime > 0)
    {
        const long now = getTimeMillis();
        // clickedBefore keeps the very first press from being compared with the initial time of 0.
        // With a limit of 300 ms, presses at 1000 and 1250 count as a double click; presses at
        // 1000 and 1300 do not.
        if (clickedBefore && now - lastClickTime < doubleClickTime)
        {
            // The default is written in a begin/end pair of its own, closed before the press opens
            // its gesture below, so the two never nest.
            instrumentInterface->beginParameterAutomated(editedId);
            setValue(style->defaultValue);
            instrumentInterface->endParameterAutomated(editedId);
        }
        lastClickTime = now;
        clickedBefore = true;
        // Set on every press when the style has double clicks, so mouseReleased never takes such a
        // press for a step click.
        dragged = true;
    }

    const bool alt = switchesDragMode(buttons);
    // Knob mode 2 makes linear the normal drag and the modifier circular; in any other mode it is
    // the other way round. A knob that does not allow circular drags is linear in both cases.
    const bool circular = instrumentInterface->getKnobMode() == 2 ? alt : !alt;
    dragMode = circular && circularAllowed ? kCircular : kLinear;

    sensitivity = normalSensitivity;
    if (secondId >= 0)
    {
        // With a second parameter the fine modifier selects it, so fine sensitivity is available
        // only on knobs without one.
        editedId = LinearDrag::isFine(buttons) ? secondId : parameterId;
    }
    else
    {
        editedId = parameterId;
        if (LinearDrag::isFine(buttons))
            sensitivity = fineSensitivity;
    }
    // y is negated so that moving the pointer up increases the position. mouseDragged must negate
    // it too.
    drag.begin(instrumentInterface->getParameter(editedId), -py);

    // editedId has to be settled by now: the drag writes to it and the release ends the gesture
    // for the same id.
    instrumentInterface->beginParameterAutomated(editedId);
    // A spring still running from the last release would otherwise overwrite the dragged value at
    // each idle.
    springActive = false;
    dragging = true;

    // The press keeps the value (a double click's default too); the drag turns it from there.
    if (dragMode == kCircular)
        beginCircularDrag(px, py);
    if (instrumentInterface->isPressPopupEnabled())
        showControlPopup();
    return true;
}

bool AKnob::mouseDragged(int px, int py)
{
    if (!enabled)
        return false;
    if (!dragging)
        return true;
    // A drag writes one value, so the mixed look ends here.
    mixed = false;
    float value;
    if (dragMode == kLinear)
        value = drag.valueAt(-py, sensitivity);
    else
        value = circularDrag.valueAt(static_cast<float>(px - centerX), static_cast<float>(py - centerY));
    setValue(value);
    dragged = true;
    return true;
}

bool AKnob::mouseReleased(int, int)
{
    // A release that follows no gesture (the press went to MIDI learn, or was refused) does nothing.
    if (!dragging)
        return true;
    const int frameCount = style != nullptr ? style->frameCount : 0;
    if (!dragged && style != nullptr && style->clickStep && frameCount > 0)
    {
        // One frame further: with 4 frames 0.25 becomes 0.5, while 0.75 reaches 1.0 and wraps to
        // 0. The step is written before the gesture is closed below.
        float value = getValue() + 1.0f / static_cast<float>(frameCount);
        if (!(value < 1.0f))
            value = 0.0f;
        setValue(value);
    }
    if (operationListener != nullptr)
        operationListener->mouseOperated(userId, editedId);
    hideControlPopup();
    if (instrumentInterface != nullptr)
        instrumentInterface->endParameterAutomated(editedId);
    dragging = false;
    if (springBack)
    {
        springActive = true;
        springStartTime = getTimeMillis();
        springStartValue = getValue();
    }
    // Comes after the gesture is closed, which still needs the id that was dragged. From here the
    // wheel and the spring act on the main parameter.
    editedId = parameterId;
    return true;
}

bool AKnob::onWheel(int, int, float distance)
{
    if (instrumentInterface == nullptr || std::isnan(distance))
        return true;
    // Each wheel event is a complete gesture of its own.
    instrumentInterface->beginParameterAutomated(editedId);
    const float current = getValue();
    setValue(limitToUnit(static_cast<double>(current) + static_cast<double>(distance) * kWheelStep, current));
    instrumentInterface->endParameterAutomated(editedId);
    return true;
}

// ---- hover, popup and spring ---------------------------------------------------------------------------------

void AKnob::idle()
{
    AValueControl::idle();
    const long now = getTimeMillis();
    if (springActive)
    {
        const long elapsed = now - springStartTime;
        // A negative time means the clock was set back; the spring then finishes at once instead
        // of running on from a wrong start.
        if (elapsed > springDuration || elapsed < 0)
        {
            springActive = false;
            setValue(springTarget);
        }
        else
        {
            const float f = static_cast<float>(elapsed) / static_cast<float>(springDuration);
            // Moves in a straight line over the duration: from 1.0 towards 0.5, after 50 of 200
            // ms, f is 0.25 and the value 0.875.
            setValue(f >= 1.0f ? springTarget : springStartValue + (springTarget - springStartValue) * f);
        }
    }
}

void AKnob::showControlPopup()
{
    APanel* panel = getContainingPanel();
    if (panel == nullptr)
        return;
    if (popup == nullptr)
        popup = new AControlPopup(instrumentInterface, parameterId, secondId, relativeChoice1, relativeChoice2);
    popup->valueChanged();
    AHoverPopup::showBeside(this, popup, kPopupMaxX, kPopupMaxY);
}
