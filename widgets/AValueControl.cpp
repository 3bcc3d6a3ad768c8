/*
 * Carries the behaviour that value controls share: highlight outline, hover popup and cleanup.
 * Pointer moves feed the hover timer, idle asks it whether the popup is due, and leaving the
 * control cancels the wait and hides the popup. The highlight level is stored as a small integer
 * by setHighlight and turned into a coloured outline by paintHighlight.
 */
#include "AValueControl.h"

#include "AControlPopup.h"
#include "APanel.h"
#include "CDrawContext.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"

#include <cmath>

namespace
{
GuiInterface* guiOf(InstrumentInterface* facade)
{
    return facade != nullptr ? facade->getGuiInterface() : nullptr;
}

const CColor kHighlightColours[4] = {kRedCColor, kYellowCColor, kGreenCColor, kBlueCColor};
} // namespace

AValueControl::AValueControl(InstrumentInterface* instrumentInterface, int parameterId, bool assignable,
                             const char* name)
    : AAssignableComponent(assignable), instrumentInterface(instrumentInterface),
      registrations(guiOf(instrumentInterface), this), parameterId(parameterId), name(name)
{
}

// The registrations go first, so no value reaches a control that is half destroyed. The popup is
// owned here, and forget runs while it still exists, before the delete.
AValueControl::~AValueControl()
{
    registrations.removeAll();
    AHoverPopup::forget(popup);
    delete popup;
}

bool AValueControl::isPopupShown() const
{
    return AHoverPopup::isShown(popup);
}

void AValueControl::setHighlight(float level)
{
    // Levels are small integers; anything else (NaN, huge) means no outline.
    const int h = std::isfinite(level) && level > -2.0f && level < 1000.0f ? static_cast<int>(level) : -1;
    // A repeated level stops here without a repaint; 2.0 and 2.9 both truncate to 2, so they count
    // as the same.
    if (h == highlight)
        return;
    highlight = h;
    APanel* panel = getContainingPanel();
    // Going dark, the whole panel repaints so that the old outline is wiped.
    if (level < 0.0f && panel != nullptr)
        panel->repaint();
    else
        repaint();
}

void AValueControl::paintHighlight(CDrawContext* context, int px, int py) const
{
    // This range check also guards the index into the four colours.
    if (highlight >= 0 && highlight <= 3)
    {
        context->setFrameColor(kHighlightColours[highlight]);
        // The far edges are one pixel in: at px 10 with width 20 the outline runs from 10 to 29.
        context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawStroked);
    }
}

void AValueControl::idle()
{
    if (hover.due())
        showControlPopup();
}

bool AValueControl::mouseMoved(int, int)
{
    // A disabled control leaves the move unclaimed and starts no hover wait.
    if (!enabled)
        return false;
    hover.pointerMoved(instrumentInterface);
    return true;
}

bool AValueControl::mouseExited()
{
    hideControlPopup();
    return true;
}

void AValueControl::hideControlPopup()
{
    // Cancelling first keeps a pending hover from bringing the popup back at a later idle.
    hover.cancel();
    AHoverPopup::hide(this, popup);
}
