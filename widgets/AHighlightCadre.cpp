#include "AHighlightCadre.h"

#include "APanel.h"
#include "CDrawContext.h"

void AHighlightCadre::paint(CDrawContext* context, int px, int py)
{
    if (!hovered)
        return;
    context->setFrameColor(kWhiteCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawStroked);
}

bool AHighlightCadre::mouseMoved(int, int)
{
    if (!hovered)
    {
        hovered = true;
        repaint();
    }
    return true;
}

bool AHighlightCadre::mouseExited()
{
    hovered = false;
    // The outline lies over what the panel drew: the panel repaints to wipe it.
    if (APanel* panel = getContainingPanel())
        panel->repaint();
    else
        repaint();
    return true;
}
