#include "KleoVarnVpanel.h"

#include "CDrawContext.h"
#include "CFontDesc.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"

namespace
{
// The editor's plain background until the page artwork takes its place.
constexpr CColor kBackground{38, 41, 44, 255};
constexpr CColor kTitle{205, 210, 214, 255};
} // namespace

KleoVarnVpanel::KleoVarnVpanel(AFrame*, KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui)
{
}

KleoVarnVpanel::~KleoVarnVpanel()
{
    removeAllComponents();
}

void KleoVarnVpanel::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char)
{
    context->setFillColor(kBackground);
    context->fillRect(rect);
    // The name sits in the panel's middle; a partial repaint draws the part inside its area.
    const CCoord panelLeft = rect.left - offset.x;
    const CCoord panelTop = rect.top - offset.y;
    const CRect title(panelLeft, panelTop + height / 2 - 20, panelLeft + width, panelTop + height / 2 + 20);
    if (!title.rectOverlap(rect))
        return;
    context->setFont(kNormalFont, 24, kBoldFace);
    context->setFontColor(kTitle);
    context->drawString("Kleovarn V Trelline", title, false, kCenterText);
}

void KleoVarnVpanel::sendNoteOn(int note)
{
    lastNote = note;
    lastNoteOn = true;
}

void KleoVarnVpanel::sendNoteOff(int note)
{
    lastNote = note;
    lastNoteOn = false;
}

void KleoVarnVpanel::skinChanged()
{
    ++skinChanges;
    repaint();
}
