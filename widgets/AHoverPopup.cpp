/*
 * Times the hover delay for a value popup and shows or hides that popup through the panel it sits
 * on. A control feeds pointer moves in, polls for the end of the delay, then asks for the popup to
 * be placed. Whether a popup is up is read from the panel each time, so no separate flag can go
 * stale.
 */
#include "AHoverPopup.h"

#include "APanel.h"
#include "AWindow.h"
#include "InstrumentInterface.h"
#include "WidgetUtilities.h"

void AHoverPopup::pointerMoved(InstrumentInterface* facade)
{
    // Moves during a running delay do not restart it: the popup falls due by the first move's
    // time, however the pointer wanders afterwards.
    if (pending || facade == nullptr || !facade->isHoverPopupEnabled())
        return;
    pending = true;
    start = getTimeMillis();
}

bool AHoverPopup::due()
{
    if (!pending || getTimeMillis() - start <= kHoverDelay)
        return false;
    cancel();
    return true;
}

namespace
{
APanel* panelOf(AComponent* c)
{
    return c != nullptr && c->getContainer() != nullptr ? c->getContainer()->getPanel() : nullptr;
}
} // namespace

bool AHoverPopup::isShown(AWindow* popup)
{
    APanel* shownOn = panelOf(popup);
    return shownOn != nullptr && shownOn->getWindow() == popup;
}

void AHoverPopup::showBeside(AComponent* control, AWindow* popup, int maxX, int maxY)
{
    APanel* panel = panelOf(control);
    if (panel == nullptr || popup == nullptr || isShown(popup))
        return;
    const int px = control->getAbsolutePosX(true) > maxX ? control->getX() - popup->getWidth()
                                                         : control->getX() + control->getWidth();
    const int py = control->getAbsolutePosY(true) > maxY ? control->getY() - popup->getHeight()
                                                         : control->getY() + control->getHeight();
    popup->setLocation(px, py);
    // The owner is set only when the panel reports that it showed the popup.
    if (panel->showWindow(popup))
        popup->setOwner(control);
}

void AHoverPopup::hide(AComponent*, AWindow* popup)
{
    // Through the panel that shows it: the control's own panel may have left the tree since.
    forget(popup);
}

void AHoverPopup::forget(AWindow* popup)
{
    if (isShown(popup))
        panelOf(popup)->hideWindow(popup);
}
