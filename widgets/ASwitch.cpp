/*
 * Draws a switch as one frame of a vertical bitmap strip and writes a new value when it is
 * clicked. The value is not cached: paint asks getDrawnFrame, which reads the parameter and lets
 * positionFrame turn it into a frame, so a change from outside needs just a repaint. A press goes
 * to learnPress before it may write. The kick button shares paintFrame and learnPress but picks
 * its frame from its own pressed flag.
 */
#include "ASwitch.h"

#include "APanel.h"
#include "ASwitchStyle.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "GuiInterface.h"
#include "IComponentOperationListener.h"
#include "InstrumentInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
GuiInterface* guiOf(InstrumentInterface* facade)
{
    return facade != nullptr ? facade->getGuiInterface() : nullptr;
}
} // namespace

ASwitch::ASwitch(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int parameterId, bool assignable)
    : AAssignableComponent(assignable), style(style), instrumentInterface(instrumentInterface),
      registrations(guiOf(instrumentInterface), this), parameterId(parameterId)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    registrations.add(parameterId);
}

ASwitch::~ASwitch()
{
    // The registration refers to this object, so it goes before the members and bases do.
    registrations.removeAll();
}

int ASwitch::positionFrame(float value, int positions, bool reversed)
{
    if (positions < 1)
        return 0;
    int frame = 0;
    if (!std::isnan(value))
    {
        const double f = static_cast<double>(positions) * value;
        // With 4 positions, 0.5 gives frame 2 (1 when reversed), and 1.0 gives 4, limited to 3.
        // The range is tested in double before the cast, so a huge value cannot overflow the int.
        frame = f >= positions ? positions - 1 : (f < 0.0 ? 0 : static_cast<int>(f));
    }
    return reversed ? positions - 1 - frame : frame;
}

float ASwitch::getValue()
{
    return instrumentInterface != nullptr ? instrumentInterface->getParameter(parameterId) : 0.0f;
}

void ASwitch::setValue(float value)
{
    if (instrumentInterface != nullptr)
        instrumentInterface->setParameter(parameterId, value);
    repaint();
}

void ASwitch::setStyle(ASwitchStyle* s)
{
    style = s;
    // A null style keeps the old size, and paint then draws nothing.
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    repaint();
}

void ASwitch::setParameterIndex(int id)
{
    // The old id must be unregistered before parameterId is overwritten.
    registrations.remove(parameterId);
    parameterId = id;
    registrations.add(id);
    refresh();
}

void ASwitch::setParameter(int, float)
{
    repaint();
}

void ASwitch::refresh()
{
    setParameter(parameterId, getValue());
}

int ASwitch::getDrawnFrame()
{
    if (style == nullptr)
        return 0;
    // The disabled frame follows the last position, so its index equals positions; reversing does
    // not affect it.
    if (!enabled && style->hasDisabledFrame)
        return style->positions;
    return positionFrame(getValue(), style->positions, style->reversed);
}

// Needs a non-null style, which both paint methods check first.
void ASwitch::paintFrame(CDrawContext* context, int px, int py, int frame)
{
    CRect rect(px, py, px + style->width, py + style->height);
    // Frame 2 of a strip with frames 30 high starts at y 60.
    const CPoint source(0, static_cast<CCoord>(frame) * style->height);
    APanel* panel = getContainingPanel();
    const CPoint here(x, y);
    if (panel != nullptr)
    {
        panel->paintBack(context, rect, here, 255);
        if (style->shadow != nullptr)
        {
            // Drawn only with a panel, whose background at 128 of 255 then fades the shadow to
            // half.
            style->shadow->drawTransparent(context, rect, source);
            panel->paintBack(context, rect, here, 128);
        }
    }
    if (style->strip == nullptr)
        return;
    if (style->transparent)
        style->strip->drawTransparent(context, rect, source);
    else
        style->strip->draw(context, rect, source);
}

void ASwitch::paint(CDrawContext* context, int px, int py)
{
    if (!visible || style == nullptr)
        return;
    paintFrame(context, px, py, getDrawnFrame());
}

// Returns true when MIDI learn took the press; the caller must then write no value.
bool ASwitch::learnPress()
{
    if (!assignable || instrumentInterface == nullptr || !instrumentInterface->isLearningControl())
        return false;
    instrumentInterface->openLearnWindow(this, parameterId);
    instrumentInterface->startLearningControl(parameterId);
    return true;
}

bool ASwitch::mousePressed(int, int py, int)
{
    if (!enabled)
        return false;
    if (learnPress())
        return true;
    if (style != nullptr && instrumentInterface != nullptr)
    {
        const int positions = style->positions;
        if (style->clickMode == 0 && positions >= 1)
        {
            // Asks for the unreversed index, because the step follows the value and not the order
            // of the frames.
            const int index = positionFrame(getValue(), positions, false);
            // Writes the middle of the next position, clear of rounding at its borders: with 4
            // positions, 0.3 is index 1 and becomes 0.625, and index 3 wraps to 0.125.
            setValue(static_cast<float>((index + 1) % positions) / static_cast<float>(positions) +
                     0.5f / static_cast<float>(positions));
        }
        else if (style->clickMode == 1 && style->height > 0)
        {
            // The top gives 0 and the bottom 1: a click at 10 in a height of 40 writes 0.25.
            setValue(std::clamp(static_cast<float>(py) / static_cast<float>(style->height), 0.0f, 1.0f));
        }
    }
    if (operationListener != nullptr)
        operationListener->mouseOperated(userId, parameterId);
    return true;
}

// ---- kick button ------------------------------------------------------------------------------------------

AKickButton::AKickButton(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int parameterId)
    : ASwitch(style, instrumentInterface, parameterId, true)
{
}

void AKickButton::paint(CDrawContext* context, int px, int py)
{
    if (!visible || style == nullptr)
        return;
    int frame = pressed ? 0 : 1;
    if (style->reversed)
        frame = 1 - frame;
    paintFrame(context, px, py, frame);
}

bool AKickButton::mousePressed(int, int, int)
{
    if (learnPress())
        return true;  // pressed stays false: the release writes nothing
    // Set before setValue, whose repaint shows the frame that this flag picks.
    pressed = true;
    setValue(1.0f);
    return true;
}

bool AKickButton::mouseReleased(int, int)
{
    if (!pressed)
        return true;
    pressed = false;
    setValue(0.0f);
    if (operationListener != nullptr)
        operationListener->mouseOperated(userId, parameterId);
    return true;
}
