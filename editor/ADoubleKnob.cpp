/*
 * Lets one knob edit two parameters, with a popup that shows both values. A press picks the
 * parameter by its buttons and pins it in pressedId, which activeId prefers, so getValue, setValue
 * and incoming changes stay on it until the release. Outside a gesture activeParameter decides,
 * and it follows whichever of the two changed last. Each edit is bracketed by
 * beginParameterAutomated and endParameterAutomated.
 */
#include "ADoubleKnob.h"

#include "AControlPopup.h"

#include "AKnobStyle.h"
#include "APanel.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kShiftOrRight = 8 | 16;
constexpr CColor kPopupFill{224, 208, 160, 255};

// Cuts text that does not fit and still terminates it; null becomes an empty string.
void copyBounded(char* to, std::size_t size, const char* from)
{
    if (size == 0)
        return;
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}
}  // namespace

// ---- popup --------------------------------------------------------------------------------------------

AOscFreqPopup::AOscFreqPopup(const char* name, InstrumentInterface* instrumentInterface, int mainId, int secondId)
    : name(name), facade(instrumentInterface), mainId(mainId), secondId(secondId), text(new char[kTextSize])
{
    text[0] = '\0';
    width = kWidth;
    height = kHeight;
}

AOscFreqPopup::~AOscFreqPopup()
{
    delete[] text;
}

const char* AOscFreqPopup::getLine(int i) const
{
    return i >= 0 && i < 3 ? lines[i] : "";
}

// The main parameter is the fine tune and the second one the coarse tune, which agrees with the
// Shift choice in mousePressed. Without a facade the values are left blank.
void AOscFreqPopup::compose()
{
    copyBounded(lines[0], kTextSize, name);
    // The plug-in's value texts live in a buffer its next call overwrites: each is formatted at once.
    const char* coarse = facade != nullptr ? facade->ParamToValue(secondId) : nullptr;
    std::snprintf(text, kTextSize, "Coarse tune: %s (shift + click)", coarse != nullptr ? coarse : "");
    copyBounded(lines[1], kTextSize, text);
    const char* fine = facade != nullptr ? facade->ParamToValue(mainId) : nullptr;
    std::snprintf(text, kTextSize, "Fine tune: %s", fine != nullptr ? fine : "");
    copyBounded(lines[2], kTextSize, text);
}

void AOscFreqPopup::valueChanged()
{
    // The lines must be current before fitWidth is given them.
    compose();
    const char* const shown[] = {lines[0], lines[1], lines[2]};
    AControlPopup::fitWidth(this, shown, 3, kWidth);
    repaint();
}

void AOscFreqPopup::paint(CDrawContext* context, int px, int py)
{
    // Composed again so that the values drawn are those of this moment, even if no valueChanged
    // came before.
    compose();
    context->setFillColor(kPopupFill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, AControlPopup::kFontSize, kBoldFace);
    context->drawString(lines[0], CRect(px + 4, py + 2, px + width - 8, py + 15), false, kLeftText);
    context->setFont(kNormalFontSmall, AControlPopup::kFontSize, 0);
    context->drawString(lines[1], CRect(px + 4, py + 15, px + width - 8, py + 28), false, kLeftText);
    context->drawString(lines[2], CRect(px + 4, py + 28, px + width - 8, py + 41), false, kLeftText);
    upToDate = true;
}

// ---- knob ----------------------------------------------------------------------------------------------

ADoubleKnob::ADoubleKnob(AKnobStyle* style, InstrumentInterface* instrumentInterface, int mainId, int secondId,
                         bool assignable)
    : AKnob(style, instrumentInterface, mainId, -1, assignable), doubleSecondId(secondId)
{
    // The base constructor is given only mainId, so the second parameter is added here.
    registrations.add(secondId);
    // The popup keeps the pointer to doubleName, not a copy, so the name filled in below reaches
    // it, and the buffer must live as long as the popup does.
    freqPopup = new AOscFreqPopup(doubleName, instrumentInterface, mainId, secondId);
    if (instrumentInterface != nullptr)
    {
        const char* n = instrumentInterface->ParamName(mainId);
        if (n != nullptr)
            copyBounded(doubleName, sizeof doubleName, n);
        frameIndex = frameOf(instrumentInterface->getParameter(mainId));
    }
}

ADoubleKnob::~ADoubleKnob()
{
    registrations.removeAll();
    // Done while the popup still exists; it is deleted only afterwards.
    AHoverPopup::forget(freqPopup);
    delete freqPopup;
}

// A pressedId of -1 means no gesture is under way.
int ADoubleKnob::activeId() const
{
    if (pressedId >= 0)
        return pressedId;
    return activeParameter == 2 ? doubleSecondId : parameterId;
}

int ADoubleKnob::frameOf(float value) const
{
    const int frames = style != nullptr ? style->frameCount : 0;
    // The NaN test also protects the conversion to int, which is undefined for NaN.
    if (frames < 2 || std::isnan(value))
        return 0;
    const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Rounds down, so the last frame is kept for the full value: with 61 frames, 0.5 gives frame
    // 30, 0.99 gives 59 and only 1 gives 60.
    return static_cast<int>(static_cast<float>(frames - 1) * v);
}

bool ADoubleKnob::isFreqPopupShown() const
{
    return AHoverPopup::isShown(freqPopup);
}

float ADoubleKnob::getValue()
{
    return instrumentInterface != nullptr ? instrumentInterface->getParameter(activeId()) : 0.0f;
}

void ADoubleKnob::setValue(float value)
{
    if (std::isnan(value))
        return;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    const int frames = style != nullptr ? style->frameCount : 0;
    // A stepped knob snaps down to the value of a frame: with 5 frames, 0.6 becomes floor(2.4) / 4
    // = 0.5.
    if (style != nullptr && style->stepped && frames > 1)
        value = std::floor(static_cast<float>(frames - 1) * value) / static_cast<float>(frames - 1);
    if (instrumentInterface != nullptr)
        instrumentInterface->setParameter(activeId(), value);
    // After setParameter, since the popup asks the instrument for its texts.
    if (freqPopup != nullptr)
        freqPopup->valueChanged();
    const int frame = frameOf(value);
    if (frame != frameIndex)
    {
        frameIndex = frame;
        repaint();
    }
}

// Takes a change of either parameter into the display without writing it back to the instrument.
void ADoubleKnob::setParameter(int id, float value)
{
    if (id != parameterId && id != doubleSecondId)
        return;
    // Refreshed before the gesture test because the popup shows both values, including the one not
    // being dragged.
    if (freqPopup != nullptr)
        freqPopup->valueChanged();
    // During a gesture the knob stays on the parameter the press picked.
    if (pressedId >= 0 && id != pressedId)
        return;
    const int frame = frameOf(value);
    if (frame != frameIndex)
    {
        frameIndex = frame;
        repaint();
    }
    activeParameter = id == parameterId ? 1 : 2;
}

bool ADoubleKnob::mousePressed(int px, int py, int buttons)
{
    if (!enabled || instrumentInterface == nullptr)
        return false;
    hover.cancel();
    const bool shift = (buttons & kShiftOrRight) != 0;
    const bool alt = switchesDragMode(buttons);

    // While a control is being learned, the press only chooses what to learn and starts no
    // gesture, so no automation is begun.
    if (assignable && instrumentInterface->isLearningControl())
    {
        const int target = midiControllable && shift && doubleSecondId >= 0 ? doubleSecondId : parameterId;
        instrumentInterface->openLearnWindow(this, target);
        instrumentInterface->startLearningControl(target);
        return true;
    }

    const int doubleClickTime = style != nullptr ? style->doubleClickTime : 0;
    if (doubleClickTime > 0)
    {
        const long now = getTimeMillis();
        // clickedBefore keeps the first press from being compared with a time that no press has
        // set.
        if (clickedBefore && now - lastClickTime < doubleClickTime)
        {
            instrumentInterface->beginParameterAutomated(parameterId);
            instrumentInterface->beginParameterAutomated(doubleSecondId);
            // setValue writes to the parameter activeId names, so activeParameter is switched to
            // reset each in turn. Both automation brackets are closed before the press goes on to
            // open its own.
            activeParameter = 1;
            setValue(style->defaultValue);
            activeParameter = 2;
            setValue(style->defaultValue);
            instrumentInterface->endParameterAutomated(parameterId);
            instrumentInterface->endParameterAutomated(doubleSecondId);
        }
        lastClickTime = now;
        clickedBefore = true;
    }

    const int knobMode = instrumentInterface->getKnobMode();
    // Knob mode 2 means linear and the others circular; the modifier swaps the two for this press,
    // and circularAllowed being false forces linear either way.
    const bool linear = (knobMode == 2 && !alt) || (knobMode != 2 && alt) || !circularAllowed;
    dragMode = linear ? kLinear : kCircular;

    activeParameter = shift ? 2 : 1;
    // Set before the drag begins, because getValue reads the parameter named here.
    pressedId = shift ? doubleSecondId : parameterId;
    editedId = pressedId;
    instrumentInterface->beginParameterAutomated(pressedId);

    // The press keeps the value; a circular drag turns it from there.
    if (dragMode == kCircular)
        beginCircularDrag(px, py);

    // A double knob's linear drag is always the standard one: Shift picks the second parameter.
    sensitivity = normalSensitivity;
    springActive = false;
    dragging = true;
    dragged = false;
    // Pixel y grows downwards, so it is negated to make an upward drag raise the value.
    drag.begin(getValue(), -py);
    if (instrumentInterface->isPressPopupEnabled())
        showControlPopup();
    // The two parameters can stand at different values, so the picture jumps to that of the picked
    // one.
    frameIndex = frameOf(getValue());
    repaint();
    return true;
}

bool ADoubleKnob::mouseReleased(int, int)
{
    if (!dragging)
        return true;
    // Kept aside because pressedId is cleared before the automation ends, which frees setParameter
    // from the pinned parameter first.
    const int id = pressedId;
    dragging = false;
    pressedId = -1;
    // The knob goes on showing the parameter just edited, while editedId returns to the main one.
    activeParameter = id == doubleSecondId ? 2 : 1;
    editedId = parameterId;
    if (instrumentInterface != nullptr && id >= 0)
        instrumentInterface->endParameterAutomated(id);
    hideControlPopup();
    return true;
}

void ADoubleKnob::showControlPopup()
{
    APanel* panel = getContainingPanel();
    if (panel == nullptr)
        return;
    if (freqPopup == nullptr)
        freqPopup = new AOscFreqPopup(doubleName, instrumentInterface, parameterId, doubleSecondId);
    // Texts and width are brought up to date before the popup is placed beside the knob.
    freqPopup->valueChanged();
    AHoverPopup::showBeside(this, freqPopup, kPopupMaxX, kPopupMaxY);
}

void ADoubleKnob::hideControlPopup()
{
    // A pending hover is cancelled too, not just the popup on show.
    hover.cancel();
    AHoverPopup::hide(this, freqPopup);
}
