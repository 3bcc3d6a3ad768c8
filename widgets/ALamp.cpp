/*
 * Shows a state as one frame of a strip and stretches short pulses so they can be seen. Values
 * enter through setValue, from the owner or from the polling in idle; a zero that comes too early
 * is only noted, and a later idle carries it out.
 */
#include "ALamp.h"

#include "ASwitchStyle.h"
#include "CBitmap.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

#include <algorithm>

ALamp::ALamp(ASwitchStyle* style, InstrumentInterface* instrumentInterface, int lampIndex)
    : style(style), instrumentInterface(instrumentInterface), lampIndex(lampIndex)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
}

ALamp::ALamp(ASwitchStyle* style) : ALamp(style, nullptr, 0) {}

void ALamp::setStyle(ASwitchStyle* s)
{
    style = s;
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    repaint();
}

void ALamp::switchOff()
{
    offPending = false;
    state = 0;
    repaint();
}

void ALamp::setValue(int value)
{
    const long now = getTimeMillis();
    if (value != 0)
    {
        offPending = false;
        // Renewed by every non-zero value, even an unchanged one, which is why this precedes the
        // comparison with state. Lit at 1000, the lamp holds until 1100; a zero at 1040 waits, and
        // the first idle after 1100 switches it off.
        holdUntil = now + kHoldTime;
    }
    if (value == state)
        return;
    if (value != 0)
    {
        state = value;
        repaint();
    }
    else if (now > holdUntil)
        switchOff();
    else
        offPending = true;
}

void ALamp::idle()
{
    if (instrumentInterface != nullptr)
        setValue(instrumentInterface->getEtatLed(lampIndex));
    else if (offPending && getTimeMillis() > holdUntil)
        switchOff();
}

int ALamp::getDrawnFrame() const
{
    if (style == nullptr || style->positions < 1)
        return 0;
    const int frame = style->reversed ? style->positions - 1 - state : state;
    // A state beyond the strip shows an end frame: with 2 positions, state 5 draws frame 1, or
    // frame 0 when reversed.
    return std::clamp(frame, 0, style->positions - 1);
}

void ALamp::paint(CDrawContext* context, int px, int py)
{
    if (style == nullptr || style->strip == nullptr)
        return;
    CRect rect(px, py, px + style->width, py + style->height);
    const CPoint source(0, static_cast<CCoord>(getDrawnFrame()) * style->height);
    if (style->transparent)
        style->strip->drawTransparent(context, rect, source);
    else
        style->strip->draw(context, rect, source);
}
