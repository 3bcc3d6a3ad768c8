#include "KleoVarnVOpenControlPanel.h"

#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"

#include <algorithm>

KleoVarnVOpenControlPanel::KleoVarnVOpenControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui)
{
}

KleoVarnVOpenControlPanel::~KleoVarnVOpenControlPanel()
{
    removeAllComponents();
}

void KleoVarnVOpenControlPanel::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha)
{
    // rect is in context coordinates, offset its corner in this panel.
    auto forward = [&](CRect part) {
        if (part.isEmpty())
            return;
        const CPoint at(offset.x + (part.left - rect.left), offset.y + (part.top - rect.top));
        APanel::paintBack(context, part, at, alpha);
    };
    const CCoord panelLeft = rect.left - offset.x;
    const CCoord panelTop = rect.top - offset.y;
    // Above the strip: all of it.
    CRect above = rect;
    above.bottom = std::min(rect.bottom, panelTop + kStripTop);
    if (above.bottom > above.top)
        forward(above);
    if (rect.bottom <= panelTop + kStripTop)
        return;
    // Over the strip: only where a control of this page lies.
    for (AComponent* c : components)
    {
        if (!c->isVisible())
            continue;
        CRect box(panelLeft + c->getX(), panelTop + c->getY(), panelLeft + c->getX() + c->getWidth(),
                  panelTop + c->getY() + c->getHeight());
        box.top = std::max(box.top, panelTop + kStripTop);
        box.left = std::max(box.left, rect.left);
        box.right = std::min(box.right, rect.right);
        box.top = std::max(box.top, rect.top);
        box.bottom = std::min(box.bottom, rect.bottom);
        if (box.right > box.left && box.bottom > box.top)
            forward(box);
    }
}

void KleoVarnVOpenControlPanel::closeCurveWindow()
{
    // The curve editor window comes with the open page's motion-recorder section.
}
