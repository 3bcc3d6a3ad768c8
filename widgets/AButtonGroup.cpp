/*
 * Keeps a set of buttons in which a plain press leaves one on and a Shift press toggles one.
 * addButton makes the group the button's listener, so presses arrive in buttonPressed, which
 * passes them to select or addSelect. These change the statuses first and then tell the group's
 * own listener.
 */
#include "AButtonGroup.h"

namespace
{
constexpr int kShiftBit = 16;
} // namespace

void AButtonGroup::addButton(AButton* button, int id)
{
    if (button == nullptr)
        return;
    if (id != -1)
        button->setUserId(id);
    buttons.push_back(button);
    button->setListener(this);
}

void AButtonGroup::select(AButton* button)
{
    for (AButton* b : buttons)
        b->setStatus(0);
    // A null button leaves the whole group off, and the listener is then called with null.
    if (button != nullptr)
        button->setStatus(1);
    if (listener != nullptr)
        listener->groupSelection(this, button);
}

void AButtonGroup::selectButton(int index, bool notify)
{
    for (AButton* b : buttons)
        b->setStatus(0);
    if (index < 0 || index >= static_cast<int>(buttons.size()))
        return;
    AButton* button = buttons[static_cast<size_t>(index)];
    button->setStatus(1);
    if (notify && listener != nullptr)
        listener->groupSelection(this, button);
}

void AButtonGroup::selectButtonId(int id)
{
    for (AButton* b : buttons)
        b->setStatus(b->getUserId() == id ? 1 : 0);
}

void AButtonGroup::addSelect(AButton* button)
{
    if (button == nullptr)
        return;
    if (button->getStatus() == 0)
        button->setStatus(1);
    else
    {
        // Counting stops at two, which is enough to know that another button stays on when this
        // one goes off.
        int selected = 0;
        for (AButton* b : buttons)
            if (b->getStatus() == 1 && ++selected == 2)
                break;
        // The only selected button stays selected.
        if (selected < 2)
            return;
        button->setStatus(0);
    }
    if (listener != nullptr)
        listener->groupSelectionChanged(this, button);
}

void AButtonGroup::buttonPressed(AButton* button, int mouseButtons)
{
    if (multiSelect && (mouseButtons & kShiftBit) != 0)
        addSelect(button);
    else
        select(button);
}
