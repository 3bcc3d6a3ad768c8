/*
 * Supplies the default behaviour of a widget: geometry, the way up to its panel and frame host,
 * and the up-to-date flag that decides whether an update paints. State setters only clear that
 * flag; the drawing follows at the next update.
 */
#include "AComponent.h"

#include "APanel.h"

AComponent::~AComponent() = default;

void AComponent::setBounds(int nx, int ny, int w, int h)
{
    x = nx;
    y = ny;
    width = w;
    height = h;
}

void AComponent::setLocation(int nx, int ny)
{
    x = nx;
    y = ny;
}

bool AComponent::contains(int px, int py)
{
    // Right and bottom edges are exclusive: at x 10 with width 12, px 10 to 21 are inside and 22
    // is not.
    return px >= x && py >= y && px < x + width && py < y + height;
}

APanel* AComponent::getContainingPanel() const
{
    return container != nullptr ? container->getPanel() : nullptr;
}

AFrame* AComponent::getFrame()
{
    APanel* panel = getContainingPanel();
    return panel != nullptr ? panel->getFrame() : nullptr;
}

int AComponent::getAbsolutePosX(bool withFrame)
{
    APanel* panel = getContainingPanel();
    // Recurses through the panel; without a panel the answer is 0, whatever x is.
    return panel != nullptr ? panel->getAbsolutePosX(withFrame) + x : 0;
}

int AComponent::getAbsolutePosY(bool withFrame)
{
    APanel* panel = getContainingPanel();
    return panel != nullptr ? panel->getAbsolutePosY(withFrame) + y : 0;
}

void AComponent::paint(CDrawContext* context, int px, int py, CRect&)
{
    paint(context, px, py);
}

void AComponent::update(CDrawContext* context, int px, int py, CRect& dirty)
{
    if (upToDate)
    {
        dirty = CRect(-1, -1, -1, -1);
        return;
    }
    // Set before painting, so that a repaint requested during paint is not lost.
    upToDate = true;
    paint(context, px, py);
    dirty = CRect(px, py, px + width, py + height);
}

bool AComponent::isUpToDate()
{
    return upToDate;
}

void AComponent::focusGained()
{
    focus = true;
}

void AComponent::focusLost()
{
    focus = false;
}

void AComponent::setEnabled(bool value)
{
    if (enabled == value)
        return;
    enabled = value;
    upToDate = false;
}

void AComponent::setVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    upToDate = false;
}
